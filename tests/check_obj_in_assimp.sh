#!/usr/bin/env bash
# Reads an OBJ with a real OBJ reader (assimp, from Debian's assimp-utils) and checks what it
# found against what the model holds:
#
#     check_obj_in_assimp.sh OBJ FACES MIN_Z MAX_Z
#
# FACES faces, z from MIN_Z to MAX_Z (as assimp prints them, six decimals), and faces that point
# outward by OBJ's rule: the surface assimp read (and writes back as OBJ) encloses a positive
# volume by the right-hand rule. Exits 0 when all holds, 1 with the reasons when not, 77 when
# assimp is not installed.
set -uo pipefail
obj="$1" faces="$2" min_z="$3" max_z="$4"
command -v assimp >/dev/null || { echo "assimp is not installed (apt-get install assimp-utils)"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ! assimp info "$obj" >"$work/info" 2>&1; then
    echo "assimp cannot read $obj:"
    cat "$work/info"
    exit 1
fi
failures=0
field() { sed -n "s/^$1 *//p" "$work/info" | head -n 1; }
point() { field "$1" | tr -d '()' | awk '{print $3}'; }

got="$(field 'Faces:')"
[ "$got" = "$faces" ] || { echo "faces: $got, want $faces"; failures=$((failures + 1)); }
got="$(point 'Minimum point')"
[ "$got" = "$min_z" ] || { echo "lowest z: $got, want $min_z"; failures=$((failures + 1)); }
got="$(point 'Maximum point')"
[ "$got" = "$max_z" ] || { echo "highest z: $got, want $max_z"; failures=$((failures + 1)); }

# What assimp read, written back as OBJ: its points and faces in its own order.
if ! assimp export "$obj" "$work/read.obj" >"$work/export" 2>&1; then
    echo "assimp cannot write back what it read:"
    cat "$work/export"
    exit 1
fi
volume="$(awk '
    $1 == "v" { n++; x[n] = $2; y[n] = $3; z[n] = $4 }
    $1 == "f" {
        for (i = 2; i <= NF; i++) { split($i, c, "/"); k[i] = c[1] }
        for (i = 3; i < NF; i++) {
            a = k[2]; b = k[i]; d = k[i + 1]
            v += x[a] * (y[b] * z[d] - z[b] * y[d]) - y[a] * (x[b] * z[d] - z[b] * x[d]) + z[a] * (x[b] * y[d] - y[b] * x[d])
        }
    }
    END { printf "%.3f\n", v / 6 }' "$work/read.obj")"
if ! awk -v v="$volume" 'BEGIN { exit !(v > 0) }'; then
    echo "the faces point inward: the surface encloses a volume of $volume"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "assimp reads $obj: $faces faces, z $min_z to $max_z, volume $volume, faces outward"
[ "$failures" -eq 0 ]
