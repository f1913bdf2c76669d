#!/usr/bin/env bash
# Builds Tallowmere from scratch with warnings as errors and runs every test: the whole suite,
# then the core, CLI and fuzz-replay tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), and checks that every C++ file is formatted.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

build="$root/build-test"
rm -rf "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOWMERE_WERROR=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2

asan="$root/build-asan"
rm -rf "$asan"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALLOWMERE_WERROR=ON -DTALLOWMERE_SANITIZE=ON -DTALLOWMERE_GUI=OFF
cmake --build "$asan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$asan" --output-on-failure -j2

# Layout: every C++ file as the repository's .clang-format lays it out.
"$root/scripts/check-format.sh" "$root"
