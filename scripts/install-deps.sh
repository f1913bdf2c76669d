#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need; does nothing when they
# are all present. Runs apt-get as root, or through sudo. With --package, also what building,
# validating and trying out the Debian package needs (scripts/package.sh, scripts/check-package.sh).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libzip-dev libsndfile1-dev zlib1g-dev
    libgtest-dev
    libxxhash-dev
    clang-14 libclang-rt-14-dev clang-format-14
    xvfb xauth xxd
    assimp-utils
)
if [ "${1:-}" = "--package" ]; then
    packages+=(
        dpkg-dev file lintian desktop-file-utils appstream shared-mime-info
        xdg-utils libfile-mimeinfo-perl
    )
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep "install ok installed" >/dev/null; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
