#!/usr/bin/env bash
# Builds the Debian package and proves it end to end on this machine (as root): validates the
# desktop entry, the AppStream metadata and the package, installs it with apt-get, uses the
# installed programs from another folder, as another user and with a user's own catalogue,
# checks the file type and its default application, starts the installed window offscreen, then
# removes the package and checks that nothing it installed is left behind.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
id=io.github.tallowmere.Tallowmere
mime=application/x-warzone2100-wdg

fail() {
    echo "check-package: FAILED: $*" >&2
    exit 1
}
step() { echo "check-package: $*"; }

[ "$(id -u)" -eq 0 ] || fail "needs root to install the package"
deb="$("$root/scripts/package.sh" | tail -n 1)"
step "built $deb"

step "validating"
desktop-file-validate "$root/packaging/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/packaging/$id.metainfo.xml" || fail "appstreamcli validate"
lintian --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"

if dpkg-query -W -f='${Status}' tallowmere 2>/dev/null | grep "installed" >/dev/null; then
    step "removing an earlier install"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tallowmere >/dev/null
fi

work="$(mktemp -d)"
window=""
installed=0
cleanup() {
    if [ -n "$window" ]; then kill "$window" 2>/dev/null || true; fi
    # A failed check doesn't leave the package installed.
    if [ "$installed" -eq 1 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tallowmere >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

step "installing"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get install"; }
installed=1
dpkg -L tallowmere | sort >"$work/files"
# What the package holds, and which of it are folders, recorded before it goes.
while read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then echo "$path"; fi
done <"$work/files" >"$work/folders"

data=/usr/share/tallowmere
demo="$data/samples/demo.wdg"
for file in /usr/bin/tallowmere /usr/bin/tallowmere-cli "$data/Files.txt" "$data/Types.txt" \
    "$data/Readme.htm" "$demo" "$data/samples/demo4.wdg" "/usr/share/applications/$id.desktop" \
    "/usr/share/mime/packages/$id.xml" "/usr/share/metainfo/$id.metainfo.xml" \
    "/usr/share/icons/hicolor/scalable/apps/$id.svg" "/usr/share/icons/hicolor/48x48/apps/$id.png" \
    /usr/share/man/man1/tallowmere.1.gz /usr/share/man/man1/tallowmere-cli.1.gz \
    /usr/share/doc/tallowmere/copyright; do
    grep -qxF "$file" "$work/files" || fail "the package lacks $file"
done
desktop-file-validate "/usr/share/applications/$id.desktop" || fail "installed desktop entry"

step "running the installed CLI from another folder, as another user"
mkdir -p "$work/empty-data" "$work/own/Tallowmere"
chmod 755 "$work" "$work/empty-data" "$work/own" "$work/own/Tallowmere"
as_nobody() {
    (cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/nonexistent "$@")
}
as_nobody env XDG_DATA_HOME="$work/empty-data" tallowmere-cli list "$demo" >"$work/list.out" 2>"$work/list.err" ||
    { cat "$work/list.err" >&2; fail "tallowmere-cli list of the installed demo archive"; }
[ ! -s "$work/list.err" ] || { cat "$work/list.err" >&2; fail "tallowmere-cli complained"; }
grep -q $'\ticevan.pie\tIMD\t' "$work/list.out" || fail "the installed catalogue did not name the demo's entries"
key="$(grep -m1 'icevan.pie' "$data/Files.txt" | cut -d, -f1)"
printf '%s,users-own-name.pie,IMD,mine\n' "$key" >"$work/own/Tallowmere/Files.txt"
chmod 644 "$work/own/Tallowmere/Files.txt"
as_nobody env XDG_DATA_HOME="$work/own" tallowmere-cli list "$demo" >"$work/own.out" ||
    fail "tallowmere-cli list with a user's own catalogue"
grep -q $'\tusers-own-name.pie\tIMD\tmine' "$work/own.out" || fail "the user's own Files.txt was not preferred"
tallowmere-cli header "$demo" >/dev/null || fail "tallowmere-cli header"

step "checking the file type"
filetype="$(xdg-mime query filetype "$demo")"
[ "$filetype" = "$mime" ] || fail "xdg-mime gives '$filetype' for $demo, not $mime"
head -c 4 "$data/samples/demo4.wdg" | grep WDG4 >/dev/null || fail "demo4.wdg is no WDG4 archive"
cp "$data/samples/demo4.wdg" "$work/no-extension"
filetype="$(xdg-mime query filetype "$work/no-extension")"
[ "$filetype" = "$mime" ] || fail "xdg-mime gives '$filetype' by magic, not $mime"
default="$(xdg-mime query default "$mime")"
[ "$default" = "$id.desktop" ] || fail "the default application for $mime is '$default'"
# Today's packages: a .wz is a zip by its data, and ours by its name.
printf 'PK\005\006%018d' 0 | tr 0 '\000' >"$work/empty.wz"
filetype="$(xdg-mime query filetype "$work/empty.wz")"
[ "$filetype" = "application/x-warzone2100-wz" ] || fail "xdg-mime gives '$filetype' for a .wz"
default="$(xdg-mime query default application/x-warzone2100-wz)"
[ "$default" = "$id.desktop" ] || fail "the default application for .wz packages is '$default'"
tallowmere-cli header "$work/empty.wz" | grep -F 'zip package' >/dev/null || fail "tallowmere-cli header on a .wz"

step "starting the installed window offscreen"
(cd / && exec env QT_QPA_PLATFORM=offscreen HOME="$work" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/empty-data" XDG_RUNTIME_DIR="$work" tallowmere "$demo") >"$work/window.log" 2>&1 &
window=$!
# The splash hands over after 2 s; the main window then loads the archive.
sleep 6
kill -0 "$window" 2>/dev/null || { cat "$work/window.log" >&2; fail "the installed window did not stay up"; }
kill "$window"
wait "$window" 2>/dev/null || true
window=""

step "removing"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tallowmere >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get purge"; }
installed=0
left=0
while read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ] && grep -qxF "$path" "$work/folders"; then
        # A folder the package shared with others stays; one of its own must go.
        if ! dpkg-query -S "$path" >/dev/null 2>&1; then
            echo "left behind: $path/ ($(ls -A "$path" | head -3 | tr '\n' ' '))" >&2
            left=1
        fi
    elif [ -e "$path" ] || [ -L "$path" ]; then
        echo "left behind: $path" >&2
        left=1
    fi
done <"$work/files"
[ "$left" -eq 0 ] || fail "files of the package are left after removing it"
filetype="$(xdg-mime query filetype "$work/no-extension")"
[ "$filetype" != "$mime" ] || fail "the file type is still known after removing the package"
step "passed"
