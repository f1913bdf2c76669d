#!/usr/bin/env bash
# Proves that the game loads what export-wz writes. Installs Debian's warzone2100 (as root, or
# through sudo), builds WDG archives from maps of the game's own mp.wz (some whose objects are
# binary .bjo files already, some whose JSON objects are turned into .bjo files here, one holding
# the game's level file), exports each with tallowmere-cli, exports the demo archive's own map too,
# and loads every package in the game headless and without network: a load passes when the game
# exits 0, its gameinfo.json names the level, and its log holds no error, fatal or unexpected
# warning line. A mod made of models with PCX pages and a WAV sound must load with --mod in the
# same way.
#
# Maps are also compared with the game's own: archives of several maps without tag lists (three,
# and six), maps of 7, 9 and 10 players, and one-map archives whose level files name them with a
# name that starts with a digit, a name of 20 characters or more, one name for two maps, and the
# name of one of the game's own maps, are made from maps of mp.wz and exported, and each package
# is played beside the game's own load of the map it was made from. Both games are saved at their
# start and the saves must list the same objects (scripts/wz_saves.py). Every such case runs; the
# failed ones are named at the end.
#
#   scripts/check-wz-export.sh [--plant FAULT] [BUILD_DIR]
#
# --plant cut-map | upper-case | pcx-texture | moved-structure | changed-player damages the
# exported packages before the game loads them (a game.map cut short, an upper-case Game.map, a
# model's TEXTURE line naming a .pcx, a structure one tile away from its place, a structure handed
# to another player): the check must then fail, which shows that it can. The last two play only
# the one map they damage, beside the game's own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
plant=""
if [ "${1:-}" = "--plant" ]; then
    plant="$2"
    shift 2
    case "$plant" in
    cut-map | upper-case | pcx-texture | moved-structure | changed-player) ;;
    *) echo "unknown fault: $plant" >&2; exit 2 ;;
    esac
fi
# The faults in a map's objects, which only a comparison with the game's own load shows.
objectFault=""
case "$plant" in moved-structure | changed-player) objectFault=yes ;; esac
build="${1:-$root/build}"
cli="$build/bin/tallowmere-cli"
fail() {
    echo "check-wz-export: FAILED: $*" >&2
    exit 1
}
step() { echo "check-wz-export: $*"; }

[ -x "$cli" ] || fail "no $cli; build first"
if ! command -v /usr/games/warzone2100 >/dev/null || [ ! -f /usr/share/games/warzone2100/mp.wz ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    step "installing warzone2100"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        warzone2100 warzone2100-data unzip python3 >/dev/null
fi
game=/usr/games/warzone2100
version="$({ "$game" --version 2>/dev/null || true; } | sed -n 's/.*Version: \([0-9.]*\).*/\1/p' | head -n 1)"
[ -n "$version" ] || version=4.3.3

work="$(mktemp -d)"
# A game still playing in the background ends before its folder goes.
trap 'wait; rm -rf "$work"' EXIT
mkdir "$work/mp"
(cd "$work/mp" && unzip -q /usr/share/games/warzone2100/mp.wz 'multiplay/maps/*' addon.lev)
base=/usr/share/games/warzone2100/base.wz

# The archives: one per map, its files in a folder with a resource list, packed by tallowmere-cli.
# MAP FORM: bjo copies the game's own .bjo files; json turns its JSON objects into .bjo here;
# lev also puts the game's level file for the map into the archive (name and tileset from it).
maps=(
    "3c-Gamma bjo"
    "5c-bloat bjo"
    "4c-rush json"
    "2c-highground lev"
    "8c-gridlock json"
)
# The maps are 4c-rush (arizona), 2c-highground (rockies, with the game's level file) and
# 8c-gridlock (urban) with converted objects, 3c-Gamma (arizona) and 5c-bloat (urban) as they are.
python3 - "$work" "$root/scripts" "${maps[@]}" <<'PYTHON'
import os, re, sys

work, scripts, maps = sys.argv[1], sys.argv[2], sys.argv[3:]
sys.path.insert(0, scripts)
from wz_objects import binary_objects

levels = open(os.path.join(work, "mp", "addon.lev")).read()
for chosen in maps:
    name, form = chosen.split()
    source = os.path.join(work, "mp", "multiplay", "maps", name)
    players = int(name.split("c-")[0])
    # The archive is named after its folder: the map's name without its "4c-".
    folder = os.path.join(work, "src", name.split("c-", 1)[1].lower())
    target = os.path.join(folder, "multiplay", "maps", name.lower())
    os.makedirs(target)
    files = ["game.map", "ttypes.ttp", "struct.bjo", "feat.bjo", "dinit.bjo"]
    for part in ("game.map", "ttypes.ttp"):
        open(os.path.join(target, part), "wb").write(open(os.path.join(source, part), "rb").read())
    if form == "bjo":
        for part in ("struct.bjo", "feat.bjo", "dinit.bjo"):
            open(os.path.join(target, part), "wb").write(open(os.path.join(source, part), "rb").read())
    else:
        structures, features, droids = binary_objects(source, players)
        open(os.path.join(target, "struct.bjo"), "wb").write(structures)
        open(os.path.join(target, "feat.bjo"), "wb").write(features)
        open(os.path.join(target, "dinit.bjo"), "wb").write(droids)
    wrf = 'directory "multiplay/maps/%s"\n' % name.lower() + "".join('file MISCDATA "%s"\n' % f for f in files)
    if form == "lev":
        block = re.search(r'(level\s+\S+\s+players\s+\d+\s+type\s+\d+\s+dataset\s+\S+\s+game\s+"multiplay/maps/%s\.gam")'
                          % re.escape(name), levels).group(1)
        open(os.path.join(folder, "maps.lev"), "w").write(block + "\n")
        os.makedirs(os.path.join(folder, "multiplay", "maps"), exist_ok=True)
        open(os.path.join(folder, "multiplay", "maps", name + ".gam"), "wb").write(
            open(os.path.join(work, "mp", "multiplay", "maps", name + ".gam"), "rb").read())
        wrf += 'directory "."\nfile MISCDATA "maps.lev"\ndirectory "multiplay/maps"\nfile MISCDATA "%s.gam"\n' % name
    open(os.path.join(folder, "map.wrf"), "w").write(wrf)
PYTHON

# Archives of several maps, each map in its own folder with its own resource list and no
# TagList.tag, its objects turned into .bjo files: ARCHIVE then ORIGINAL:FOLDER for each map, the
# game's map ORIGINAL under the name FOLDER. "three" holds the maps of 7, 9 and 10 players; "six"
# six small maps. The archives keep no names, so only their resource lists (one a map) tell their
# maps apart.
several=(
    "three 7c-Thales:7c-seven 9c-WindFury:9c-nine 10c-Emergence:10c-ten"
    "six 2c-urbanchasm:2c-one 4c-urban-chaos:4c-two 2c-startup:2c-three 4c-mountain:4c-four
     4c-fishnet:4c-five 2c-highground:2c-six"
)
# Archives of one map whose level file names it: ARCHIVE FOLDER ORIGINAL:LEVEL, the game's map
# ORIGINAL as the level LEVEL, exported into wz/FOLDER. A name starting with a digit, one of 23
# characters, two maps that are both "Twin" (of 2 and of 4 players, exported into one folder and
# installed together, as a player would have them), and the game's 4c-fishnet as "Sk-Rush", a
# remake of its own Rush.
named=(
    "fast fast 2c-urbanchasm:2Fast"
    "long long 4c-urban-chaos:ALongMapNameOfTwentyOne"
    "twin2 twin 2c-startup:Sk-Twin"
    "twin4 twin 4c-mountain:Sk-Twin"
    "remake remake 4c-fishnet:Sk-Rush"
)
python3 - "$work" "$root/scripts" "${several[@]}" <<'PYTHON'
import os, sys

work, scripts, archives = sys.argv[1], sys.argv[2], sys.argv[3:]
sys.path.insert(0, scripts)
from wz_objects import binary_objects

for archive in archives:
    name, *maps = archive.split()
    for chosen in maps:
        original, folder = chosen.split(":")
        source = os.path.join(work, "mp", "multiplay", "maps", original)
        target = os.path.join(work, "src", name, "multiplay", "maps", folder)
        os.makedirs(target)
        for part in ("game.map", "ttypes.ttp"):
            open(os.path.join(target, part), "wb").write(open(os.path.join(source, part), "rb").read())
        objects = binary_objects(source, int(original.split("c-")[0]))
        for part, data in zip(("struct.bjo", "feat.bjo", "dinit.bjo"), objects):
            open(os.path.join(target, part), "wb").write(data)
        with open(os.path.join(work, "src", name, folder + ".wrf"), "w") as wrf:
            wrf.write('directory "multiplay/maps/%s"\n' % folder)
            for part in ("game.map", "ttypes.ttp", "struct.bjo", "feat.bjo", "dinit.bjo"):
                wrf.write('file MISCDATA "%s"\n' % part)
PYTHON

python3 - "$work" "$root/scripts" "${named[@]}" <<'PYTHON'
import os, re, sys

work, scripts, archives = sys.argv[1], sys.argv[2], sys.argv[3:]
sys.path.insert(0, scripts)
from wz_objects import binary_objects

levels = open(os.path.join(work, "mp", "addon.lev")).read()
for archive in archives:
    name, _, chosen = archive.split()
    original, level = chosen.split(":")
    source = os.path.join(work, "mp", "multiplay", "maps", original)
    folder = os.path.join(work, "src", name)
    target = os.path.join(folder, "multiplay", "maps", original.lower())
    os.makedirs(target)
    for part in ("game.map", "ttypes.ttp"):
        open(os.path.join(target, part), "wb").write(open(os.path.join(source, part), "rb").read())
    objects = binary_objects(source, int(original.split("c-")[0]))
    for part, data in zip(("struct.bjo", "feat.bjo", "dinit.bjo"), objects):
        open(os.path.join(target, part), "wb").write(data)
    # The game's own level block for the map, under the new name.
    block = re.search(r'level\s+\S+(\s+players\s+\d+\s+type\s+\d+\s+dataset\s+\S+\s+game\s+"multiplay/maps/%s\.gam")'
                      % re.escape(original), levels).group(1)
    open(os.path.join(folder, "maps.lev"), "w").write("level %s%s\n" % (level, block))
    open(os.path.join(folder, "multiplay", "maps", original + ".gam"), "wb").write(
        open(os.path.join(work, "mp", "multiplay", "maps", original + ".gam"), "rb").read())
    wrf = 'directory "multiplay/maps/%s"\n' % original.lower()
    wrf += "".join('file MISCDATA "%s"\n' % part for part in ("game.map", "ttypes.ttp", "struct.bjo", "feat.bjo", "dinit.bjo"))
    wrf += 'directory "."\nfile MISCDATA "maps.lev"\ndirectory "multiplay/maps"\nfile MISCDATA "%s.gam"\n' % original
    open(os.path.join(folder, "map.wrf"), "w").write(wrf)
PYTHON

# The mod: two of the game's models with their pages made PCX, and a WAV sound.
mkdir -p "$work/src/mod/components/bodies" "$work/src/mod/texpages" "$work/src/mod/audio/sfx/misc"
python3 - "$work/src/mod" "$base" <<'PYTHON'
import io, math, struct, sys, wave, zipfile, zlib

mod, base = sys.argv[1], sys.argv[2]
archive = zipfile.ZipFile(base)

def png_rgba(data):
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = {2: 3, 6: 4}[colour]
    raw, rows, previous, pos = zlib.decompress(idat), [], bytearray(width * channels), 0
    stride = width * channels
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows

def pcx24(width, height, channels, rows):
    """A 24-bit PCX (three planes, run-length encoded)."""
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, width - 1, height - 1, 72, 72)
    header += b"\0" * 48 + struct.pack("<BBHH", 0, 3, width, 1) + b"\0" * 58
    body = bytearray()
    for row in rows:
        for plane in range(3):
            line = row[plane::channels]
            i = 0
            while i < len(line):
                run = 1
                while i + run < len(line) and line[i + run] == line[i] and run < 63:
                    run += 1
                if run > 1 or line[i] >= 0xC0:
                    body += bytes((0xC0 | run, line[i]))
                else:
                    body.append(line[i])
                i += run
    return header + bytes(body)

lines = ['directory "components/bodies"\n']
pages = set()
for model in ("components/bodies/exjeep.pie", "components/bodies/exbuggy.pie"):
    text = archive.read(model).decode("latin-1")
    page = None
    out = []
    for line in text.splitlines():
        if line.startswith("TEXTURE"):
            parts = line.split()
            page = parts[2]
            parts[2] = page[:-4] + ".pcx"
            line = " ".join(parts)
        if line.startswith(("NORMALMAP", "SPECULARMAP")):
            continue
        out.append(line)
    name = model.split("/")[-1]
    open(f"{mod}/components/bodies/{name}", "w").write("\n".join(out) + "\n")
    lines.append(f'file IMD "{name}"\n')
    pages.add(page)
lines.append('directory "texpages"\n')
for page in sorted(pages):
    width, height, channels, rows = png_rgba(archive.read("texpages/" + page))
    open(f"{mod}/texpages/{page[:-4]}.pcx", "wb").write(pcx24(width, height, channels, rows))
    lines.append(f'file TEXPAGE "{page[:-4]}.pcx"\n')
with wave.open(f"{mod}/audio/sfx/misc/check-tone.wav", "wb") as sound:
    sound.setnchannels(1)
    sound.setsampwidth(2)
    sound.setframerate(22050)
    sound.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 8))) for i in range(11025)))
lines.append('directory "audio/sfx/misc"\nfile WAV "check-tone.wav"\n')
open(f"{mod}/mod.wrf", "w").write("".join(lines))
PYTHON

# Names for the mod's entries, so the list gives their folders.
mkdir -p "$work/catalogues"
cp "$build/bin/Types.txt" "$work/catalogues/"
: >"$work/catalogues/Files.txt"
while read -r line; do
    case "$line" in
    directory*) directory="$(echo "$line" | sed 's/.*"\(.*\)".*/\1/; s#/#\\#g')" ;;
    file*)
        set -- $line
        name="$(echo "$3" | tr -d '"')"
        hash="$("$cli" hash "$name" | cut -f 1)"
        echo "$hash,$name,$2,$directory" >>"$work/catalogues/Files.txt"
        ;;
    esac
done <"$work/src/mod/mod.wrf"

mkdir -p "$work/wz"
folderOf() { echo "$1" | sed 's/^[0-9]*c-//' | tr 'A-Z' 'a-z'; }
for map in "${maps[@]}"; do
    set -- $map
    "$cli" pack "$work/src/$(folderOf "$1")" "$work/$1.wdg" >/dev/null
    "$cli" export-wz --json "$work/$1.wdg" "$work/wz/$1" >"$work/$1.json" || fail "export of $1"
done
# The several-map archives: a map the export refuses fails its own case below, and the others are
# still played.
for archive in "${several[@]}"; do
    set -- $archive
    "$cli" pack --no-remember "$work/src/$1" "$work/$1.wdg" >/dev/null
    "$cli" export-wz --json "$work/$1.wdg" "$work/wz/$1" >"$work/$1.json" 2>"$work/$1.err" || true
done
for archive in "${named[@]}"; do
    set -- $archive
    "$cli" pack --no-remember "$work/src/$1" "$work/$1.wdg" >/dev/null
    "$cli" export-wz --json "$work/$1.wdg" "$work/wz/$2" >"$work/$1.json" 2>"$work/$1.err" || true
done
# One map also with its objects in the JSON form.
"$cli" export-wz --json --objects json --name rushjson "$work/4c-rush.wdg" "$work/wz/json" >"$work/json.json" ||
    fail "export of 4c-rush with JSON objects"
"$cli" pack "$work/src/mod" "$work/mod.wdg" >/dev/null
"$cli" --catalogues "$work/catalogues" export-wz --mod checkmod "$work/mod.wdg" "$work/wz/mod" >"$work/mod.txt" 2>&1 ||
    grep -q "checkmod.wz: written" "$work/mod.txt" || { cat "$work/mod.txt"; fail "export of the mod"; }
# The demo archive's own map, the game's 4c-urban-chaos as an old archive holds it (its other map
# is damaged on purpose: the export reports it, writes nothing for it and exits 1).
"$cli" export-wz --json "$build/bin/samples/demo.wdg" "$work/wz/demo" >"$work/demo.json" 2>/dev/null || true
demo="$(python3 -c 'import json, sys
written = [m for m in json.load(open(sys.argv[1])) if m["written"]]
print(" ".join(str(written[0][k]) for k in ("level", "players", "package")) if len(written) == 1 else "")' \
    "$work/demo.json")"
[ -n "$demo" ] || { cat "$work/demo.json"; fail "the demo archive's map was not exported"; }
grep -q "ogg: Ogg Vorbis" "$work/mod.txt" || { cat "$work/mod.txt"; fail "the mod's sound was not converted"; }
grep -q "png: PNG from" "$work/mod.txt" || { cat "$work/mod.txt"; fail "the mod's pages were not converted"; }

# A planted fault, for showing that the check fails.
damage() {
    python3 - "$1" "$plant" <<'PYTHON'
import json, struct, sys, zipfile
path, fault = sys.argv[1], sys.argv[2]
old = zipfile.ZipFile(path)
items = [(info.filename, old.read(info.filename)) for info in old.infolist()]
old.close()

# A structure record of struct.bjo: after the 12-byte header, 40 bytes of name, then the id, x, y,
# z, direction and player as little-endian u32s.
X_OFFSET, PLAYER_OFFSET = 12 + 44, 12 + 60
TILE = 128

def other(player):
    return 1 if player == 0 else 0

out = []
for name, data in items:
    if fault == "cut-map" and name.endswith("/game.map"):
        data = data[: len(data) // 2]
    if fault == "upper-case" and name.endswith("/game.map"):
        name = name[: -len("game.map")] + "Game.map"
    if fault == "pcx-texture" and name.endswith(".pie"):
        data = data.replace(b".png", b".pcx")
    if fault in ("moved-structure", "changed-player") and name.endswith("/struct.bjo"):
        data = bytearray(data)
        offset = X_OFFSET if fault == "moved-structure" else PLAYER_OFFSET
        value = struct.unpack_from("<I", data, offset)[0]
        struct.pack_into("<I", data, offset, value + TILE if fault == "moved-structure" else other(value))
        data = bytes(data)
    if fault in ("moved-structure", "changed-player") and name.endswith("/struct.json"):
        objects = json.loads(data)
        first = objects[sorted(objects)[0]]
        if fault == "moved-structure":
            first["position"][0] += TILE
        else:
            key = "startpos" if "startpos" in first else "player"
            first[key] = other(first[key] if isinstance(first[key], int) else 0)
        data = json.dumps(objects, indent=4).encode()
    out.append((name, data))
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as new:
    for name, data in out:
        new.writestr(name, data)
PYTHON
}

# Plays LEVEL for PLAYERS headless and without network with what CFG holds (packages in maps/, a
# mod in mods/), the mod MOD loaded when given, and saves the game at its start in CFG/check/run.
# CFG/outcome is left empty when the game exited 0, loaded the level and saved its objects, else
# holds what went wrong; CFG/problems lists the log's error and unexpected warning lines.
play() {
    local cfg="$1" level="$2" players="$3" mod="${4:-}"
    mkdir -p "$cfg/maps" "$cfg/tests"
    local option=()
    [ -z "$mod" ] || option=("--mod=$mod")
    {
        printf '{"challenge": {"map": "%s", "maxPlayers": %s, "scavengers": true, "bases": 3, "version": 2,' \
            "$level" "$players"
        printf ' "name": "check", "powerLevel": 1, "techLevel": 1}, "player_0": {"team": 0}'
        for ((i = 1; i < players; i++)); do
            printf ', "player_%s": {"team": %s, "ai": "multiplay/skirmish/nb_generic.js", "difficulty": "Medium"}' "$i" "$i"
        done
        printf '}\n'
    } >"$cfg/tests/check.json"
    local status=0
    unshare -rn env ALSOFT_DRIVERS=null timeout 180 "$game" --configdir="$cfg" --headless --autogame --sound \
        --debug=warning --skirmish=check.json --saveandquit=/check/run.gam "${option[@]}" >"$cfg/log" 2>&1 || status=$?
    # The update check fails without network; music, key maps, the missing window, the player
    # numbers of features and features off the tile grid (which the game's own maps carry, its
    # Mountain among them) are no fault of a package.
    grep -iE '^(error|fatal)|^warning' "$cfg/log" |
        grep -vE 'Update check request failed|failed update check|No music configured|wzSetWindowIsResizable|Loading key map failed|Ignoring player\([0-9]+\) for feature|Feature not aligned' >"$cfg/problems" || true
    if [ "$status" -ne 0 ]; then
        echo "the game exited with $status" >"$cfg/outcome"
    elif ! grep -q "\"level/map\": \"$level\"" "$cfg/check/run/gameinfo.json" 2>/dev/null; then
        echo "the game did not load the level (gameinfo.json)" >"$cfg/outcome"
    elif [ ! -f "$cfg/check/run/struct.json" ]; then
        echo "the game saved no objects" >"$cfg/outcome"
    else
        : >"$cfg/outcome"
    fi
}

# Loads one package: LEVEL PLAYERS PACKAGE [MOD]; the first fault ends the check.
load() {
    local level="$1" players="$2" package="$3" mod="${4:-}"
    local cfg="$work/cfg-$level"
    rm -rf "$cfg"
    mkdir -p "$cfg/maps" "$cfg/mods/$version/global"
    cp "$package" "$cfg/maps/"
    [ -z "$mod" ] || cp "$mod" "$cfg/mods/$version/global/"
    play "$cfg" "$level" "$players" "$([ -n "$mod" ] && basename "$mod")"
    if [ -s "$cfg/outcome" ]; then
        tail -n 20 "$cfg/log" >&2
        fail "$level: $(cat "$cfg/outcome")"
    fi
    [ ! -s "$cfg/problems" ] || { head -n 20 "$cfg/problems" >&2; fail "$level: the log has error or warning lines"; }
    step "$level loads$([ -n "$mod" ] && echo " with the mod $(basename "$mod")")"
}

# The game's own load of one of its maps: LEVEL PLAYERS, saved in $work/original-LEVEL.
original() {
    [ -d "$work/original-$1" ] || play "$work/original-$1" "$1" "$2"
}

# The cases compared with the game's own load go on after a failure; each is named here and the
# check fails at its end.
failures=()
caseFailed() {
    echo "check-wz-export: FAILED: $1: $2" >&2
    failures+=("$1")
}

# Compares the save of LABEL's package (in CFG) with the game's own load of ORIGINAL_LEVEL.
compareSaves() {
    local label="$1" cfg="$2" originalLevel="$3" result
    local source="$work/original-$originalLevel"
    if [ -s "$source/outcome" ]; then
        tail -n 20 "$source/log" >&2
        caseFailed "$label" "the game's own $originalLevel: $(cat "$source/outcome")"
        return
    fi
    if result="$(python3 "$root/scripts/wz_saves.py" "$source/check/run" "$cfg/check/run")"; then
        step "$label: the game's objects are $originalLevel's: $result"
    else
        echo "$result" >&2
        caseFailed "$label" "the objects differ from the game's own load of $originalLevel"
    fi
}

# The game's own 4c-rush, to compare the export of its converted objects with, plays while the
# packages below load.
rushOriginal=Sk-Rush
rushLevel=""
if [ -z "$plant" ] || [ -n "$objectFault" ]; then
    original "$rushOriginal" 4 &
fi
for map in "${maps[@]}"; do
    set -- $map
    # A planted fault in the mod needs only the mod's load to show, one in the objects only rush's.
    [ "$plant" = "pcx-texture" ] && break
    [ -n "$objectFault" ] && [ "$1" != 4c-rush ] && continue
    package="$(ls "$work/wz/$1"/*.wz)"
    level="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["level"])' "$work/$1.json")"
    players="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["players"])' "$work/$1.json")"
    [ "$plant" = "cut-map" ] || [ "$plant" = "upper-case" ] || [ -n "$objectFault" ] && damage "$package"
    load "$level" "$players" "$package"
    if [ "$1" = 4c-rush ]; then rushLevel="$level"; fi
done
wait
[ -z "$rushLevel" ] || compareSaves 4c-rush "$work/cfg-$rushLevel" "$rushOriginal"
if [ "$plant" != "pcx-texture" ] && [ -z "$objectFault" ]; then
    package="$(ls "$work/wz/json"/*.wz)"
    unzip -Z1 "$package" | grep -x "[^ ]*struct.json" >/dev/null || fail "the JSON export holds no struct.json"
    [ "$plant" = "cut-map" ] || [ "$plant" = "upper-case" ] && damage "$package"
    load rushjson-T1 4 "$package"
    set -- $demo
    package="$work/wz/demo/$3"
    [ "$plant" = "cut-map" ] || [ "$plant" = "upper-case" ] && damage "$package"
    load "$1" "$2" "$package"
fi
if [ -z "$objectFault" ]; then
    mod="$work/wz/mod/checkmod.wz"
    [ "$plant" = "pcx-texture" ] && damage "$mod"
    set -- ${maps[0]}
    load "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["level"])' "$work/$1.json")" \
        "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["players"])' "$work/$1.json")" \
        "$(ls "$work/wz/$1"/*.wz)" "$mod"
fi

# The maps of the several-map archives, each beside the game's own map it was made from: LABEL,
# the original's LEVEL and PLAYERS, then the export's LEVEL PLAYERS PACKAGE, or "-" and the
# reason there is no package. A map's package is the one that holds its game.map: the archive
# keeps no folder names, and a package with one map's terrain and another's objects must fail
# the comparison with the map its terrain came from.
cases="$(python3 - "$work" "${several[@]}" "${named[@]}" <<'PYTHON'
import json, os, re, sys, zipfile

work, archives = sys.argv[1], sys.argv[2:]
levels = open(os.path.join(work, "mp", "addon.lev")).read()

def original(source):
    found = re.search(r'level\s+(\S+)\s+players\s+(\d+)\s+type\s+\d+\s+dataset\s+\S+\s+game\s+'
                      r'"multiplay/maps/%s\.gam"' % re.escape(source), levels)
    return found.group(1), found.group(2)

def terrain(path):
    with zipfile.ZipFile(path) as package:
        return [package.read(name) for name in package.namelist() if name.lower().endswith("/game.map")]

for archive in archives:
    # A several-map archive is exported into its own folder, a named one into the folder it names.
    name, *maps = archive.split()
    place = name
    if len(maps) == 2 and ":" not in maps[0]:
        place, maps = maps[0], maps[1:]
    try:
        reports = json.load(open(os.path.join(work, name + ".json")))
    except ValueError:
        reports = []
    written = [report for report in reports if report["written"]]
    holds = {report["package"]: terrain(os.path.join(work, "wz", place, report["package"])) for report in written}
    errors = "; ".join("%s: %s" % (report["from"], report.get("error", "?")) for report in reports if not report["written"])
    for chosen in maps:
        source, folder = chosen.split(":")
        level, players = original(source)
        mine = open(os.path.join(work, "mp", "multiplay", "maps", source, "game.map"), "rb").read()
        found = [report for report in written if mine in holds[report["package"]]]
        head = "%s/%s %s %s" % (name, folder, level, players)
        if len(found) == 1:
            print(head, found[0]["level"], found[0]["players"], os.path.join(work, "wz", place, found[0]["package"]))
        else:
            print(head, "-", "%d packages hold its game.map (of %d written; the export's errors: %s)"
                  % (len(found), len(written), errors or "none"))
PYTHON
)"
if [ -z "$plant" ]; then
    while read -r label originalLevel originalPlayers level players package; do
        if [ "$level" = "-" ]; then
            caseFailed "$label" "$players $package"
            continue
        fi
        [ "$players" = "$originalPlayers" ] ||
            caseFailed "$label" "the package is for $players players, the game's map for $originalPlayers"
        # The package is played with the other packages of its export folder beside it, as a
        # player who installed them all would have them.
        cfg="$work/case-${label//\//-}"
        rm -rf "$cfg"
        mkdir -p "$cfg/maps"
        cp "$(dirname "$package")"/*.wz "$cfg/maps/"
        original "$originalLevel" "$originalPlayers" &
        play "$cfg" "$level" "$players"
        wait
        if [ -s "$cfg/outcome" ]; then
            tail -n 20 "$cfg/log" >&2
            caseFailed "$label" "$level: $(cat "$cfg/outcome")"
            continue
        fi
        [ ! -s "$cfg/problems" ] ||
            { head -n 20 "$cfg/problems" >&2; caseFailed "$label" "$level: the log has error or warning lines"; }
        compareSaves "$label" "$cfg" "$originalLevel"
    done <<<"$cases"
fi
if [ ${#failures[@]} -gt 0 ]; then
    failed="$(printf '%s\n' "${failures[@]}" | sort -u)"
    fail "$(echo "$failed" | wc -l) maps differ from the game's own: $(echo $failed)"
fi
step "every package loads in Warzone 2100 $version"
