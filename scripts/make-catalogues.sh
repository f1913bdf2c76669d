#!/usr/bin/env bash
# Regenerates data/Files.txt and data/Types.txt, the catalogues beside the program, from the
# game's own resource lists: the Debian package warzone2100-data (GPL-2+) is downloaded, not
# installed, its .wz files (zip archives) are unpacked, and tallowmere-cli catalogue reads every
# .wrf in them. Building and testing never need this; it is only for regenerating the files.
#
#   scripts/make-catalogues.sh [TALLOWMERE-CLI]
#
# TALLOWMERE-CLI defaults to build/bin/tallowmere-cli. Needs apt-get, dpkg-deb and unzip.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/bin/tallowmere-cli}"

missing=()
for tool in apt-get dpkg-deb unzip; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "make-catalogues: missing ${missing[*]} (Debian packages apt, dpkg, unzip)" >&2
    exit 1
fi
if [ ! -x "$cli" ]; then
    echo "make-catalogues: no tallowmere-cli at $cli; build first (cmake --build build)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# apt-get download hands the file over to its own unprivileged user, where there is one.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chown _apt "$work"
fi

(cd "$work" && apt-get download -q warzone2100-data >/dev/null)
deb=("$work"/warzone2100-data_*.deb)
version="$(dpkg-deb -f "${deb[0]}" Version)"
dpkg-deb -x "${deb[0]}" "$work/package"

# Each .wz is unpacked into a folder of its own, so a list's catalogue folder is its folder inside
# the .wz ("wrf\cam1"). The folders are read in name order (base before mp): where both hold a
# list of the same name, the first one's lines win.
sources=()
mkdir -p "$work/wz"
while IFS= read -r -d '' wz; do
    name="$(basename "$wz" .wz)"
    unzip -q -C "$wz" '*.wrf' -d "$work/wz/$name" || [ $? -eq 11 ] # 11: the .wz holds no .wrf
    [ -d "$work/wz/$name" ] && sources+=("$work/wz/$name")
done < <(find "$work/package" -name '*.wz' -print0 | sort -z)
if [ ${#sources[@]} -eq 0 ]; then
    echo "make-catalogues: warzone2100-data $version holds no resource lists" >&2
    exit 1
fi

# Without --force the command fails rather than write lines past a catalogue's searchable rows
# (5000 names, 50 types); the game's lists fit in both.
"$cli" catalogue --output "$root/data/Files.txt" "${sources[@]}"
"$cli" catalogue --types --output "$root/data/Types.txt" "${sources[@]}"
lists="$(find "$work/wz" -iname '*.wrf' | wc -l)"
echo "warzone2100-data $version: $lists resource lists; $(wc -l <"$root/data/Files.txt") names," \
     "$(wc -l <"$root/data/Types.txt") types."
