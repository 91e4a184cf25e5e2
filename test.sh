#!/usr/bin/env bash
# Builds VelStore with its tests in build-test/ and runs the whole suite.
#   ./test.sh --sanitize   the same with AddressSanitizer, LeakSanitizer and
#                          UBSan, in build-asan/
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
vel_install_deps

build=build-test
options=()
if [ "${1:-}" = --sanitize ]; then
    build=build-asan
    options=(-DVEL_SANITIZE=ON)
    # Any report fails its test; tests/lsan.supp names the leaks of system
    # libraries that are not ours.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${options[@]}"
cmake --build "$build" -j"$(nproc)"
repeat=()
# LeakSanitizer's own tracer now and then dies at a test's exit under load
# ("Tracer caught signal 11") after every case passed; a second run tells
# that apart from a real report, which fails both times.
[ "$build" = build-asan ] && repeat=(--repeat until-pass:2)
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "${repeat[@]}"
