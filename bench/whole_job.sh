#!/usr/bin/env bash
# Times vdraprint printing one 600-dpi Letter page from a 24-bit PPM against
# Ghostscript's ljet4 rendering the same page from PostScript, as whole
# processes in one run, in a Release build of its own. Usage:
#   bash bench/whole_job.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target bench_whole_job --parallel "${VDRA_BUILD_JOBS:-6}" >/dev/null
build/release/bin/bench_whole_job "${1:-5}"
