#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one over its seed corpus,
# then for a short bounded time. A crash, a leak or a time-out fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOSSBRIDGE_BUILDS:-$(dirname "$root")/mossbridge-builds}/fuzz"
# A fixed seed and a fixed number of runs keep CI repeatable; the time cap only guards a slow machine.
runs="${FUZZ_RUNS:-20000}"
seed="${FUZZ_SEED:-1}"
seconds="${FUZZ_SECONDS:-90}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DMOSSBRIDGE_FUZZ=ON -DMOSSBRIDGE_TESTS=OFF -DMOSSBRIDGE_BENCHMARKS=OFF -DMOSSBRIDGE_APP=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
shopt -s nullglob
targets=("$root"/Fuzz/*Fuzz.cpp)
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets."
  exit 0
fi
passed=0
failed=0
for source in "${targets[@]}"; do
  name="$(basename "$source" .cpp)"
  corpus="$root/Fuzz/Corpus/$name"
  work="$(mktemp -d)"
  seeds=()
  [ -d "$corpus" ] && seeds=("$corpus")
  echo "== $name: $runs runs (seed $seed, at most ${seconds}s) over ${#seeds[@]} seed folder(s)"
  if "$build/Fuzz/$name" "$work" "${seeds[@]}" -seed="$seed" -runs="$runs" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 -artifact_prefix="$build/" >"$work.log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    tail -n 60 "$work.log"
    echo "(the failing input is kept in $build)"
  fi
  rm -rf "$work" "$work.log"
done
echo "Fuzz targets clean: $passed of $((passed + failed))"
[ "$failed" -eq 0 ]
