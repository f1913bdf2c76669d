#!/usr/bin/env bash
# Builds Tallowmere and opens an archive in it: the one named, or the bundled demo archive.
# Without a display it lists the archive with tallowmere-cli instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what runs here: the window, the CLI and the demo archives (the catalogues and the readme
# are copied beside them when configuring). The test command builds the tests and benchmarks.
targets=(tallowmere-cli samples)
if ! grep -q '^TALLOWMERE_GUI:BOOL=OFF$' "$root/build/CMakeCache.txt"; then
    targets+=(tallowmere)
fi
cmake --build "$root/build" --target "${targets[@]}"

bin="$root/build/bin"
archive="${1:-$bin/samples/demo.wdg}"
if [ -x "$bin/tallowmere" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec "$bin/tallowmere" "$archive"
fi
if [ -x "$bin/tallowmere" ]; then
    echo "No display found (DISPLAY is not set): listing $archive with tallowmere-cli instead." >&2
fi
"$bin/tallowmere-cli" header "$archive"
echo
exec "$bin/tallowmere-cli" list "$archive"
