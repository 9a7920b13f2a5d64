#!/bin/sh
# Runs the tray test on a virtual X server with a tray host (trayer) beside
# the program. Without trayer the test runs alone and skips, saying why.
# Usage: run-tray-xtest.sh <build folder>
set -eu
build=$(cd "${1:-build}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/runtime" && chmod 700 "$tmp/runtime"
export ORVANTA_CONFIG_DIR="$tmp/config" ORVANTA_DATA_DIR="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime"
export ORVANTA_PROGRAM_DIR="$build/bin/" QT_QPA_PLATFORM=xcb
# No session bus: the icon goes to the XEmbed tray that trayer offers.
unset DBUS_SESSION_BUS_ADDRESS
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    host=""
    if command -v trayer >/dev/null 2>&1; then
        trayer --edge top --align right --widthtype pixel --width 160 --height 32 --expand false &
        host=$!
        sleep 1
    else
        echo "trayer is not installed: the tray test will skip" >&2
    fi
    rc=0
    "$0" || rc=$?
    [ -n "$host" ] && kill "$host" 2>/dev/null
    exit $rc
' "$build/tests/xtest_tray_bin"
