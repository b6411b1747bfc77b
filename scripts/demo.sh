#!/usr/bin/env bash
# Builds the project and plays the built-in demo job through each driver,
# writing the print streams under out/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVDRA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --parallel

mkdir -p out
status=0
for driver in vdra5a vdraxa; do
    ./build/release/bin/vdraprint --driver "$driver" -o "out/demo-$driver.prn" "$@" || status=$?
done
exit $status
