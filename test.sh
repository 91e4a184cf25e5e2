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
    # intercept_tls_get_addr=0: this runtime guesses the size of a library's
    # thread-local block from the 16 bytes before it when the block starts 16
    # bytes into a page; for a block from its own heap that is a chunk header,
    # and the leak check at exit then dies ("Tracer caught signal 11") on
    # whichever test's heap happens to line up. Blocks that the loader
    # allocated are scanned as reachable anyway.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${options[@]}"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
