#!/usr/bin/env bash
# Plants small source trees and checks that the folder import gate (scripts/check-folder-imports.sh)
# fails on a loop, direct or through a third folder, and passes a chain, an import of the folder
# itself, and includes of a build folder's generated files.
set -uo pipefail
gate="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
n=0
# expect STATUS FILE=INCLUDE...: writes each file with `#include "INCLUDE"` into a fresh tree; an
# INCLUDE holding a "#" is written as the whole line.
expect() {
    local want="$1"
    shift
    n=$((n + 1))
    local tree="$work/$n"
    mkdir -p "$tree"
    for plant in "$@"; do
        mkdir -p "$tree/$(dirname "${plant%%=*}")"
        local line="#include \"${plant#*=}\""
        [[ "${plant#*=}" == *"#"* ]] && line="${plant#*=}"
        printf '#pragma once\n%s\n' "$line" >>"$tree/${plant%%=*}"
    done
    bash "$gate" "$tree" >"$work/out" 2>&1
    local got=$?
    if [ "$got" != "$want" ]; then
        echo "case $n ($*): exit $got, want $want" >&2
        cat "$work/out" >&2
        failures=$((failures + 1))
    fi
}

expect 0 a/A.h=b/B.h b/B.h=c/C.h c/C.h=std/none.h
expect 0 a/A.cpp=a/A.h a/sub/S.cpp=a/A.h a/A.h=b/B.h
expect 0 a/A.h=b/B.h build/CMakeCache.txt=a/A.h build/x/moc.cpp=a/A.h
expect 1 a/A.h=b/B.h b/B.h=a/A.h
expect 1 a/A.h=b/B.h b/B.h=c/C.h c/deep/C.cpp=a/A.h
expect 1 a/A.h=b/B.h "b/B.cpp=  #  include \"a/A.h\""
[ "$failures" -eq 0 ] && echo "folder import gate: $n cases as expected"
exit "$failures"
