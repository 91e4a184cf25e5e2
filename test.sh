#!/usr/bin/env bash
# Builds VelStore with its tests in build-test/ and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
vel_install_deps

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
