#!/usr/bin/env bash
# Checks the code's format, then builds everything twice, once plainly
# (Release, the type users and the benchmarks build) and once with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test in
# both builds; warnings are errors in both. Then builds the fuzz targets with
# clang and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The code is in the project's format (.clang-format; tables are fenced off
# with "clang-format off" where their columns carry meaning).
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
# VDRA_JOBS limits the parallel jobs on a shared machine.
jobs=${VDRA_JOBS:-$(nproc)}

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release -DVDRA_WERROR=ON >/dev/null
cmake --build build/test --parallel "$jobs"
ctest --test-dir build/test --output-on-failure --parallel "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVDRA_SANITIZE=ON -DVDRA_WERROR=ON >/dev/null
cmake --build build/sanitize --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize --output-on-failure --parallel "$jobs"

# The libFuzzer targets of tests/fuzz, built with clang, each run for a
# bounded time from its seeds (a corpus of its own beside the build). A
# crash, a sanitizer report, a hang or an input past the memory limit fails
# the run; the input that did it is kept in build/fuzz/artifacts/.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVDRA_FUZZ=ON -DVDRA_WERROR=ON -DVDRA_BUILD_TESTS=OFF -DVDRA_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz --target fuzz --parallel "$jobs"
fuzz_seconds=${VDRA_FUZZ_SECONDS:-30}
mkdir -p build/fuzz/artifacts build/fuzz/logs
pids=()
names=()
while read -r name seeds; do
    mkdir -p "build/fuzz/corpus/$name"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build/fuzz/fuzz/$name" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="build/fuzz/artifacts/$name-" "build/fuzz/corpus/$name" "$seeds" \
        >"build/fuzz/logs/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done <build/fuzz/fuzz/targets.txt
failed=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz: ${names[$i]} ran ${fuzz_seconds} s without a fault"
    else
        echo "fuzz: ${names[$i]} failed:" >&2
        tail -n 40 "build/fuzz/logs/${names[$i]}.log" >&2
        failed=1
    fi
done
if [ "$failed" -ne 0 ]; then
    exit 1
fi
