#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs them, each for
# the given number of seconds, on a copy of its seed corpus (the committed
# corpus stays as it is). Exits non-zero when any target finds a fault; the
# input that shows it is kept in build-fuzz/artifacts/.
#   ./fuzz.sh [target|all] [seconds]     e.g. ./fuzz.sh zipunpacker 300
# VEL_FUZZ_SEED=N repeats the same mutations on every machine (CI sets it, so
# that what it runs was run here first); without it each run explores anew.
set -euo pipefail
cd "$(dirname "$0")"
which_target=${1:-all}
seconds=${2:-60}
source tools/deps.sh
vel_install_deps

build=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
    -DVEL_FUZZ=ON -DVEL_BUILD_TESTS=OFF -DVEL_BUILD_SERVER=OFF -DVEL_WERROR=OFF >/dev/null

all_targets=()
for source in tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    all_targets+=("${name#fuzz_}")
done
if [ "$which_target" = all ]; then
    targets=("${all_targets[@]}")
else
    targets=("${which_target#fuzz_}")
    if [ ! -f "tests/fuzz/fuzz_${targets[0]}.cpp" ]; then
        echo "Unknown fuzz target '$which_target'; known: all ${all_targets[*]}" >&2
        exit 2
    fi
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

artifacts="$PWD/$build/artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
# intercept_tls_get_addr=0: see test.sh.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for target in "${targets[@]}"; do
    corpus="$work/$target"
    mkdir -p "$corpus"
    if [ -d "tests/fuzz/corpus/$target" ]; then
        cp -R "tests/fuzz/corpus/$target/." "$corpus/"
    fi
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/$target-")
    if [ -n "${VEL_FUZZ_SEED:-}" ]; then
        options+=(-seed="$VEL_FUZZ_SEED")
    fi
    if [ -f "tests/fuzz/$target.dict" ]; then
        options+=(-dict="tests/fuzz/$target.dict")
    fi
    echo "== fuzz_$target for ${seconds}s"
    if ! "$build/bin/fuzz_$target" "$corpus" "${options[@]}" >"$work/$target.log" 2>&1; then
        failed+=("$target")
        tail -n 60 "$work/$target.log"
        echo "fuzz_$target FAILED; the input is in $artifacts/" >&2
    else
        grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done )' \
            "$work/$target.log" || true
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzz targets that found faults: ${failed[*]}" >&2
    exit 1
fi
echo "All fuzz targets ran clean."
