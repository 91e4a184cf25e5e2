#!/usr/bin/env bash
# Installs the Debian packages VelStore needs to build, run and test, and
# only those that are missing. Sourced by run.sh, test.sh, package.sh and
# .ci/run.

VEL_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache clang-format
    qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-websockets-dev
    libqt6sql6-sqlite libqt6sql6-psql postgresql nginx-light
    libarchive-dev libarchive-tools libssl-dev libgl-dev libfontconfig-dev libpng-dev
    xvfb xauth fonts-wine fonts-liberation2 fonts-dejavu-core
    clang-14 libclang-rt-14-dev
    dpkg-dev file desktop-file-utils appstream
)

vel_missing_packages() {
    local package
    for package in "${VEL_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
            echo "$package"
        fi
    done
}

vel_install_deps() {
    local missing
    missing=$(vel_missing_packages)
    [ -z "$missing" ] && return 0
    echo "Installing missing packages:" $missing
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    # shellcheck disable=SC2086
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}
