#!/usr/bin/env bash
# Fuzzes every target for SECONDS each (default 120), starting from the generated seed corpus
# and the kept regression inputs, under AddressSanitizer and UndefinedBehaviorSanitizer.
#
# Any input libFuzzer leaves behind fails the run: a crash, a leak, an out-of-memory, a slow unit
# or any other artifact, kept in build-fuzz/findings/<target>/. A timeout (over 1 s) is first run
# again alone with the same limits (scripts/check-fuzz-findings.sh): slow again, it fails the run;
# quick this time, it was the machine's noise, and it is reported, moved to
# build-fuzz/findings/<target>-one-off/, and fuzzing goes on for the time left.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-120}"
"$root/scripts/install-deps.sh"

build="$root/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALLOWMERE_FUZZ=ON -DTALLOWMERE_GUI=OFF >/dev/null
# Only the fuzz targets and the seed writer: the sanitized suite is scripts/test.sh's.
targets=(make-fuzz-seeds)
for source in "$root"/tests/fuzz/Fuzz*.cpp; do
    name="$(basename "$source" .cpp)"
    name="${name#Fuzz}"
    targets+=("fuzz-${name,,}")
done
cmake --build "$build" --target "${targets[@]}"

seeds="$build/seeds"
rm -rf "$seeds"
"$build/tools/make-fuzz-seeds" "$seeds"

timeout=1
# The limits apply to the fuzzing and to every re-run of a timed-out input alike.
limits=(-rss_limit_mb=2048 -malloc_limit_mb=2048)
export ASAN_OPTIONS=detect_leaks=1

status=0
for built in "${targets[@]:1}"; do
    target="$build/fuzz/$built"
    name="${built#fuzz-}"
    corpus="$build/corpus/$name"
    findings="$build/findings/$name"
    oneoffs="$build/findings/$name-one-off"
    log="$build/findings/$name.log"
    # Each run is judged on what it finds itself.
    rm -rf "$findings" "$oneoffs" "$log"
    mkdir -p "$corpus" "$findings"
    cp -n "$seeds"/* "$corpus"/
    # Kept regressions are hex text: turn them back into bytes for the corpus.
    for hex in "$root"/tests/fuzz/regressions/"$name"/*.hex; do
        [ -e "$hex" ] || continue
        xxd -r -p "$hex" > "$corpus/regression-$(basename "$hex" .hex)"
    done
    echo "== fuzzing $name for ${seconds}s"
    end=$((SECONDS + seconds))
    while :; do
        left=$((end - SECONDS))
        # -max_total_time=0 would mean no limit.
        [ "$left" -gt 0 ] || break
        ran=0
        "$target" -max_total_time="$left" -timeout="$timeout" "${limits[@]}" \
            -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" >"$log.run" 2>&1 || ran=$?
        cat "$log.run" >>"$log"
        grep -E '^(stat::|SUMMARY|==[0-9]+==ERROR|#[0-9]+ +DONE)' "$log.run" || true
        rm -f "$log.run"
        judged=0
        "$root/scripts/check-fuzz-findings.sh" "$target" "$findings" "$timeout" "${limits[@]}" || judged=$?
        if [ "$judged" -eq 3 ]; then
            mkdir -p "$oneoffs"
            mv "$findings"/timeout-* "$oneoffs"/
            echo "   (one-off timeout kept in $oneoffs; fuzzing $name on)"
            continue
        fi
        if [ "$judged" -ne 0 ]; then
            echo "FAILED: $name left inputs in $findings (log: $log)" >&2
            status=1
        elif [ "$ran" -ne 0 ]; then
            echo "FAILED: $name exited with status $ran and left no input (log: $log)" >&2
            status=1
        fi
        break
    done
done
rm -rf /dev/shm/tallowmere-fuzz-* /tmp/tallowmere-fuzz-* 2>/dev/null || true
exit $status
