#!/usr/bin/env bash
# Fails when the top-level source folders import each other in a loop, directly or through
# others. An import is an `#include "folder/..."` line in any source file below a folder; a
# folder importing itself is no import. Build folders (those holding a CMakeCache.txt) and
# hidden folders are not sources.
#
#     scripts/check-folder-imports.sh [ROOT]     (ROOT defaults to the repository)
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

declare -A known=() edges=() via=()
folders=()
for path in */; do
    folder="${path%/}"
    [ -e "$folder/CMakeCache.txt" ] && continue
    folders+=("$folder")
    known["$folder"]=1
done

for folder in "${folders[@]}"; do
    while IFS= read -r match; do
        file="${match%%:*}"
        target="${match#*:}"
        target="${target#*\"}"
        target="${target%%/*}"
        [ -n "${known[$target]:-}" ] && [ "$target" != "$folder" ] || continue
        case " ${edges[$folder]:-} " in
        *" $target "*) ;;
        *)
            edges["$folder"]="${edges[$folder]:-} $target"
            via["$folder>$target"]="$file"
            ;;
        esac
    done < <(grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' \
        --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' "$folder" || true)
done

# For each import a -> b: a loop exists when b reaches a again. The way back is found breadth
# first and printed with the file that makes each step.
loops=0
for from in "${folders[@]}"; do
    for to in ${edges[$from]:-}; do
        declare -A parent=()
        parent["$to"]=""
        queue=("$to")
        found=""
        while [ "${#queue[@]}" -gt 0 ] && [ -z "$found" ]; do
            current="${queue[0]}"
            queue=("${queue[@]:1}")
            for next in ${edges[$current]:-}; do
                [ -n "${parent[$next]+set}" ] && continue
                parent["$next"]="$current"
                if [ "$next" = "$from" ]; then
                    found=1
                    break
                fi
                queue+=("$next")
            done
        done
        if [ -n "$found" ]; then
            loops=$((loops + 1))
            steps=("$from")
            step="$from"
            while [ "$step" != "$to" ]; do
                step="${parent[$step]}"
                steps=("$step" "${steps[@]}")
            done
            chain="$from"
            for step in "${steps[@]}"; do
                chain+=" -> $step"
            done
            echo "Import loop: $chain" >&2
            previous="$from"
            for step in "${steps[@]}"; do
                echo "  $previous -> $step: ${via[$previous>$step]}" >&2
                previous="$step"
            done
        fi
        unset parent
    done
done

if [ "$loops" -gt 0 ]; then
    echo "$loops folder import(s) lie on a loop" >&2
    exit 1
fi
echo "No import loop between ${#folders[@]} folders"
