#!/usr/bin/env bash
# Installs what is missing, builds the project and runs every test.
# Under CI (CI=true) the tests are built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency test also with ThreadSanitizer,
# and the fuzz targets run briefly over their seeds.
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
# Under CI the concurrency test also runs under ThreadSanitizer: a build of the core and that one program.
if [ "${CI:-}" = "true" ]; then
  tsan="$root/build-tsan"
  cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOSSBRIDGE_TSAN=ON \
    -DMOSSBRIDGE_BENCHMARKS=OFF -DMOSSBRIDGE_APP=OFF
  cmake --build "$tsan" -j "$jobs" --target ConcurrencyTests
  TZ=America/Los_Angeles LC_ALL=C.UTF-8 TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    "$tsan/Tests/ConcurrencyTests"
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# What the font, text and desktop libraries keep until the process ends is not a leak of ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/Tests/lsan.supp}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
