#!/bin/sh
# Takes a picture of the Replace page of the search dialog over a marked hit,
# on a virtual X server. Usage: run-search-shot.sh <build folder> <picture file>
set -eu
build=$(cd "${1:-build}" && pwd)
out=${2:-$build/search.png}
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
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/xshot_search" "$tmp/sample.cpp"
echo "search dialog picture: $out"
