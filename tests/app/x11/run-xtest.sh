#!/bin/sh
# Runs a test program of the X server's on a virtual X server, in folders of
# its own: with no window manager, or with "twm" a simple one (twm: it
# reparents windows and gives the keyboard to the window under the pointer,
# as many do). With "tray" a tray host (trayer) runs beside it; without
# trayer the tray test runs alone and skips, saying why.
# Usage: run-xtest.sh <build folder> <test program> [tray|twm] [server number]
set -eu
build=$(cd "${1:-build}" && pwd)
program="$build/tests/$2"
host=${3:-}
first=${4:-99}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/runtime" && chmod 700 "$tmp/runtime"
export ORVANTA_CONFIG_DIR="$tmp/config" ORVANTA_DATA_DIR="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime"
export ORVANTA_PROGRAM_DIR="$build/bin/" QT_QPA_PLATFORM=xcb
# No session bus: the tray icon goes to the XEmbed tray that trayer offers.
unset DBUS_SESSION_BUS_ADDRESS
export OV_XTEST_TWMRC="$(cd "$(dirname "$0")" && pwd)/twmrc"
# The tests run side by side: each asks for its own server from a number of
# its own on.
xvfb-run -n "$first" -a -s "-screen 0 1024x768x24" sh -c '
    helper=""
    if [ "$1" = tray ]; then
        if command -v trayer >/dev/null 2>&1; then
            trayer --edge top --align right --widthtype pixel --width 160 --height 32 --expand false &
            helper=$!
            sleep 1
        else
            echo "trayer is not installed: the tray test will skip" >&2
        fi
    elif [ "$1" = twm ]; then
        twm -f "$OV_XTEST_TWMRC" >/dev/null 2>&1 &
        helper=$!
        export ORVANTA_XTEST_WM=twm
        sleep 1
        kill -0 "$helper" || { echo "twm did not start" >&2; exit 1; }
    fi
    rc=0
    "$0" || rc=$?
    [ -n "$helper" ] && kill "$helper" 2>/dev/null
    exit $rc
' "$program" "$host"
