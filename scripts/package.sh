#!/usr/bin/env bash
# Builds the Debian package: a Release build of its own in build-package/, hardened with Debian's
# default compiler flags, packed by CPack's DEB generator with its dependencies found by
# dpkg-shlibdeps. Prints the package's path as the last line of its output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --package

build="$root/build-package"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" >/dev/null
# Only what the package holds: the tests and benchmarks are built and run by scripts/test.sh.
cmake --build "$build" --target tallowmere tallowmere-cli samples compressed_docs >&2

rm -f "$build"/tallowmere_*.deb
(cd "$build" && cpack -G DEB >&2)
shopt -s nullglob
debs=("$build"/tallowmere_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
    echo "package.sh: expected one package in $build, found ${#debs[@]}" >&2
    exit 1
fi
echo "${debs[0]}"
