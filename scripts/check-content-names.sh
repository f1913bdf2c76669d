#!/usr/bin/env bash
# Checks that the file names harvested from the game's own texts never give a file a wrong name:
# every text file of the Debian package warzone2100-data (downloaded, not installed, as
# scripts/make-catalogues.sh does) is read for file names, and each name whose hash matches one
# of the data's files, or a line of the catalogue, must be that file's name. Prints the figures
# the README quotes and the CPU time of the scan on an archive built from the same files.
#
#   scripts/check-content-names.sh [--data FOLDER] [--catalogues DIR]
#
# --data takes a folder already holding the unpacked .wz files instead of downloading them;
# --catalogues a folder of Files.txt and Types.txt (default: data/). Needs a build of
# build/tools/tallowmere-bench (cmake --build build --target tallowmere-bench), and apt-get,
# dpkg-deb and unzip when it downloads. Exits with 1 when any name would be wrong.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bench="$root/build/tools/tallowmere-bench"
catalogues="$root/data"
data=""
while [ $# -gt 0 ]; do
    case "$1" in
    --data) data="$2"; shift 2 ;;
    --catalogues) catalogues="$2"; shift 2 ;;
    *) echo "usage: $0 [--data FOLDER] [--catalogues DIR]" >&2; exit 2 ;;
    esac
done
if [ ! -x "$bench" ]; then
    echo "check-content-names: no tallowmere-bench at $bench; build it first" >&2
    exit 1
fi

if [ -z "$data" ]; then
    for tool in apt-get dpkg-deb unzip; do
        command -v "$tool" >/dev/null || { echo "check-content-names: missing $tool" >&2; exit 1; }
    done
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
        chown _apt "$work"
    fi
    (cd "$work" && apt-get download -q warzone2100-data >/dev/null)
    deb=("$work"/warzone2100-data_*.deb)
    echo "warzone2100-data $(dpkg-deb -f "${deb[0]}" Version)"
    dpkg-deb -x "${deb[0]}" "$work/package"
    data="$work/wz"
    mkdir -p "$data"
    while IFS= read -r -d '' wz; do
        unzip -q -o "$wz" -d "$data/$(basename "$wz" .wz)"
    done < <(find "$work/package" -name '*.wz' -print0 | sort -z)
fi

TALLOWMERE_GAME_DATA="$data" TALLOWMERE_CATALOGUES="$catalogues" "$bench" gamedata
