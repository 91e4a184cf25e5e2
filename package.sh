#!/usr/bin/env bash
# Builds the Debian packages in build-package/: velstore_<version>_<arch>.deb
# (the client) and velstore-server_<version>_<arch>.deb (the demo store).
# Install the client with
#   sudo apt-get install ./build-package/velstore_*.deb
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
vel_install_deps

build=build-package
# Warnings stay warnings here; the test build treats them as errors.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_BUILD_TESTS=OFF -DVEL_WERROR=OFF
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/velstore*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/velstore*.deb
