#!/usr/bin/env bash
# The demo truck converted to OBJ by tallowmere-cli, read by assimp (tests/check_obj_in_assimp.sh):
# it must pass as written, and fail with each fault planted in it: the model mirrored back (z as
# the game writes it), every face turned round, a face lost.
#
#     check_obj_in_assimp_test.sh CLI DEMO_ARCHIVE CHECK_SCRIPT
set -uo pipefail
cli="$1" demo="$2" check="$3"
command -v assimp >/dev/null || { echo "assimp is not installed (apt-get install assimp-utils)"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The demo truck: 384 triangles; the game writes its z from -93.9642 to 73.1689.
truck_row=22 faces=384 min_z=-73.168900 max_z=93.964203
"$cli" convert "$demo" "$truck_row" "$work/truck.obj" || exit 1

failures=0
expect() {
    local want="$1" what="$2" obj="$3"
    bash "$check" "$obj" "$faces" "$min_z" "$max_z" >"$work/out" 2>&1
    local got=$?
    if [ "$got" != "$want" ]; then
        echo "$what: exit $got, want $want" >&2
        cat "$work/out" >&2
        failures=$((failures + 1))
    fi
}

expect 0 "the truck as converted" "$work/truck.obj"
awk '$1 == "v" { $4 = -$4 } { print }' "$work/truck.obj" >"$work/mirrored.obj"
expect 1 "mirrored" "$work/mirrored.obj"
awk '$1 == "f" { line = "f"; for (i = NF; i >= 2; i--) line = line " " $i; $0 = line } { print }' \
    "$work/truck.obj" >"$work/inward.obj"
expect 1 "faces turned round" "$work/inward.obj"
awk '$1 == "f" && !dropped { dropped = 1; next } { print }' "$work/truck.obj" >"$work/short.obj"
expect 1 "a face lost" "$work/short.obj"
[ "$failures" -eq 0 ] && echo "OBJ read by assimp: the truck passes, 3 planted faults fail"
exit "$failures"
