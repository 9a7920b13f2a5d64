#!/bin/sh
# Takes a picture of the main window with a document open, on a virtual X
# server. Usage: run-mainwindow-shot.sh <build folder> <picture file> [shot program]
# The shot program (default xshot_mainwindow, in the build's tests folder)
# opens the sample and arranges what the picture shows.
set -eu
build=$(cd "${1:-build}" && pwd)
out=${2:-$build/mainwindow.png}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/runtime" && chmod 700 "$tmp/runtime"
cat > "$tmp/sample.cpp" <<'TEXT'
// A small document to show in the main window.
#include <iostream>

int main()
{
    for (int i = 0; i < 3; ++i)
        std::cout << "line " << i << '\n';
    return 0;
}
TEXT
export ORVANTA_CONFIG_DIR="$tmp/config" ORVANTA_DATA_DIR="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime"
export ORVANTA_PROGRAM_DIR="$build/bin/" ORVANTA_SHOT_FILE="$out" QT_QPA_PLATFORM=xcb
shot=${3:-xshot_mainwindow}
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/$shot" "$tmp/sample.cpp"
echo "picture: $out"
