#!/usr/bin/env bash
# Times vdraprint printing a page of 60 lines of 80 characters in DejaVu Sans
# 10 pt against Ghostscript's ljet4 printing the same text in the same font
# file from PostScript, as whole processes in one run, in a Release build of
# its own. Usage:
#   bash bench/text_page.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target bench_text_page --parallel "${VDRA_BUILD_JOBS:-6}" >/dev/null
build/release/bin/bench_text_page "${1:-5}"
