#!/bin/sh
# Runs a test program of the X server's on a virtual X server with no window
# manager, in folders of its own. With "tray" a tray host (trayer) runs beside
# it; without trayer the tray test runs alone and skips, saying why.
# Usage: run-xtest.sh <build folder> <test program> [tray]
set -eu
build=$(cd "${1:-build}" && pwd)
program="$build/tests/$2"
host=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/runtime" && chmod 700 "$tmp/runtime"
export ORVANTA_CONFIG_DIR="$tmp/config" ORVANTA_DATA_DIR="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime"
export ORVANTA_PROGRAM_DIR="$build/bin/" QT_QPA_PLATFORM=xcb
# No session bus: the tray icon goes to the XEmbed tray that trayer offers.
unset DBUS_SESSION_BUS_ADDRESS
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    tray=""
    if [ "$1" = tray ]; then
        if command -v trayer >/dev/null 2>&1; then
            trayer --edge top --align right --widthtype pixel --width 160 --height 32 --expand false &
            tray=$!
            sleep 1
        else
            echo "trayer is not installed: the tray test will skip" >&2
        fi
    fi
    rc=0
    "$0" || rc=$?
    [ -n "$tray" ] && kill "$tray" 2>/dev/null
    exit $rc
' "$program" "$host"
