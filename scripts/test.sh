#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build with every test,
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_BENCH=OFF >/dev/null
cmake --build build-asan
(cd build-asan && ctest --output-on-failure -j "$jobs" -L unit --timeout 300)

if ls fuzz/*.cpp >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKX_FUZZ=ON >/dev/null
  cmake --build build-fuzz
  for f in build-fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    corpus="fuzz/corpus/$(basename "$f")"
    mkdir -p "build-fuzz/work-$(basename "$f")"
    args=()
    [ -d "$corpus" ] && args+=("$corpus")
    echo "fuzzing $(basename "$f") for 20 s"
    "$f" -max_total_time=20 -timeout=5 -rss_limit_mb=2048 \
        -artifact_prefix="build-fuzz/" "build-fuzz/work-$(basename "$f")" "${args[@]}" 2>&1 | tail -2
  done
fi
