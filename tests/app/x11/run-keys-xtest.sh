#!/bin/sh
# Runs the key tests on a virtual X server with no window manager, the keys
# typed by xdotool. Without xdotool the tests skip, saying why.
# Usage: run-keys-xtest.sh <build folder> [gtest arguments]
set -eu
build=$(cd "${1:-build}" && pwd)
shift || true
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/runtime" && chmod 700 "$tmp/runtime"
export ORVANTA_CONFIG_DIR="$tmp/config" ORVANTA_DATA_DIR="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime"
export ORVANTA_PROGRAM_DIR="$build/bin/" QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/xtest_keys_bin" "$@"
