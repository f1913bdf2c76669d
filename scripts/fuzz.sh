#!/usr/bin/env bash
# Fuzzes every target for SECONDS each (default 120), starting from the generated seed corpus
# and the kept regression inputs. A crash, leak, timeout (1 s) or out-of-memory fails the run
# and leaves the input in build-fuzz/findings/<target>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-120}"
"$root/scripts/install-deps.sh"

build="$root/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALLOWMERE_FUZZ=ON -DTALLOWMERE_GUI=OFF >/dev/null
cmake --build "$build"

seeds="$build/seeds"
rm -rf "$seeds"
"$build/tools/make-fuzz-seeds" "$seeds"

status=0
for target in "$build"/fuzz/fuzz-*; do
    name="${target##*/fuzz-}"
    corpus="$build/corpus/$name"
    findings="$build/findings/$name"
    mkdir -p "$corpus" "$findings"
    cp -n "$seeds"/* "$corpus"/
    # Kept regressions are hex text: turn them back into bytes for the corpus.
    for hex in "$root"/tests/fuzz/regressions/"$name"/*.hex; do
        [ -e "$hex" ] || continue
        xxd -r -p "$hex" > "$corpus/regression-$(basename "$hex" .hex)"
    done
    echo "== fuzzing $name for ${seconds}s"
    if ! (cd "$findings" && ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" -timeout=1 \
            -rss_limit_mb=2048 -malloc_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 \
            | grep -E '^(stat::|SUMMARY|==[0-9]+==ERROR|#[0-9]+ +DONE)'); then
        :
    fi
    if ls "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-* >/dev/null 2>&1; then
        echo "FAILED: $name left inputs in $findings" >&2
        status=1
    fi
done
rm -rf /dev/shm/tallowmere-fuzz-* /tmp/tallowmere-fuzz-* 2>/dev/null || true
exit $status
