#!/usr/bin/env bash
# Installs what is missing, builds the project and runs every test.
# Under CI (CI=true) the tests are built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets run briefly over their seeds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

jobs="$(nproc)"
# The fuzzers run first under CI, so that the test summary closes the output.
if [ "${CI:-}" = "true" ]; then
  "$root/scripts/fuzz.sh"
fi
if [ "${CI:-}" = "true" ]; then
  build="$root/build-ci"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DMOSSBRIDGE_SANITIZE=ON -DMOSSBRIDGE_BENCHMARKS=OFF
else
  build="$root/build-test"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
