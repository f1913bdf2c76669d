#!/usr/bin/env bash
# Copies the demo archive's model and its texture page (tests/support/demo) again from the
# game's own data: Debian's warzone2100-data (GPL-2+) is downloaded, not installed, and the two
# files are unpacked unchanged from its base.wz. Building and testing never need this.
#
#   scripts/fetch-demo-model.sh
#
# Needs apt-get, dpkg-deb and unzip.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
demo="$root/tests/support/demo"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chown _apt "$work"
fi
(cd "$work" && apt-get download -q warzone2100-data >/dev/null)
deb=("$work"/warzone2100-data_*.deb)
dpkg-deb -x "${deb[0]}" "$work/package"
wz="$(find "$work/package" -name base.wz | head -n 1)"
unzip -q -C "$wz" components/bodies/scavtruck.pie texpages/page-2-crane.png -d "$work/files"
cp "$work/files/components/bodies/scavtruck.pie" "$demo/scavTruck.pie"
cp "$work/files/texpages/page-2-crane.png" "$demo/page-2-crane.png"
echo "warzone2100-data $(dpkg-deb -f "${deb[0]}" Version):"
(cd "$demo" && sha256sum scavTruck.pie page-2-crane.png)
