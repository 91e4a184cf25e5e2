#!/usr/bin/env bash
# Builds VelStore and runs it from demo/, its working folder (VelStore.ini,
# store.xml and downloaded files live there).
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh

ROOT=$(pwd)
BUILD="$ROOT/build-run"
WORK="$ROOT/demo"

build() {
    # Warnings stay warnings here; the test build treats them as errors.
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_BUILD_TESTS=OFF -DVEL_WERROR=OFF
    cmake --build "$BUILD" -j"$(nproc)"
}

prepare_workdir() {
    mkdir -p "$WORK"
}

run_client() {
    cd "$WORK"
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "No display found: running on a virtual screen (nothing will be visible)." >&2
        exec xvfb-run -a -s "-screen 0 1024x768x24" "$BUILD/bin/VelStore"
    fi
    exec "$BUILD/bin/VelStore"
}

vel_install_deps
build
prepare_workdir
run_client
