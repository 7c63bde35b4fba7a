#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build with every test,
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

./scripts/check-layers.sh
./scripts/check-code-maps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)

# The unit tests once more in one process per folder, in a shuffled order:
# a test that leans on what an earlier one left behind fails here. The
# seed is printed so that a failing order can be replayed
# (KX_SHUFFLE_SEED=N).
seed=${KX_SHUFFLE_SEED:-$(( $(date +%s) % 100000 ))}
echo "unit tests shuffled with --gtest_random_seed=$seed"
for dir in platform settings serial term ui config xfer dial script host edit app; do
  t=build/tests/test_$dir
  [ -x "$t" ] || continue
  "$t" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >"$t.shuffled.log" 2>&1 ||
    { echo "$(basename "$t") failed shuffled (seed $seed):"; tail -40 "$t.shuffled.log"; exit 1; }
done

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_BENCH=OFF >/dev/null
cmake --build build-asan
(cd build-asan && ctest --output-on-failure -j "$jobs" -L unit --timeout 300)

if ls fuzz/*.cpp >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKX_FUZZ=ON >/dev/null
  cmake --build build-fuzz
  # Each target runs for a short while; a crash or a leak fails the suite.
  targets=(build-fuzz/fuzz/fuzz_*)
  pids=()
  for f in "${targets[@]}"; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    mkdir -p "build-fuzz/work-$name"
    args=()
    [ -d "fuzz/corpus/$name" ] && args+=("fuzz/corpus/$name")
    "$f" -max_total_time="${KX_FUZZ_SECONDS:-20}" -timeout=5 -rss_limit_mb=2048 \
        -artifact_prefix="build-fuzz/$name-" "build-fuzz/work-$name" "${args[@]}" \
        > "build-fuzz/$name.log" 2>&1 &
    pids+=("$!:$name")
  done
  failed=0
  for entry in "${pids[@]}"; do
    pid=${entry%%:*}
    name=${entry#*:}
    if wait "$pid"; then
      echo "fuzz $name: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "build-fuzz/$name.log" | tail -1)"
    else
      echo "fuzz $name FAILED:"; tail -30 "build-fuzz/$name.log"; failed=1
    fi
  done
  [ "$failed" -eq 0 ] || exit 1
fi
