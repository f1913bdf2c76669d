#!/usr/bin/env bash
# Plants one finding of each kind libFuzzer leaves, each alone in a fresh findings folder, and
# checks that the fuzzing gate (scripts/check-fuzz-findings.sh) fails on every one, except a
# timeout that is quick when run again alone, which it reports without failing.
#
# The target the gate re-runs timeouts through is a stand-in with libFuzzer's command line: it
# takes -timeout=N and the input's path and exits 70, as libFuzzer does, when the input is "slow"
# (and 1 when it is "crash"); it refuses to run without the gate's -timeout=1.
set -uo pipefail
gate="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/target" <<'TARGET'
#!/usr/bin/env bash
[ "$1" = "-timeout=1" ] || { echo "wrong options: $*" >&2; exit 99; }
case "$(cat "${!#}")" in
slow) echo "ALARM: working on the last Unit for 2 seconds"; echo "SUMMARY: libFuzzer: timeout"; exit 70 ;;
crash) echo "SUMMARY: AddressSanitizer: SEGV"; exit 1 ;;
*) exit 0 ;;
esac
TARGET
chmod +x "$work/target"

failures=0
n=0
# expect STATUS FILE=CONTENT...: plants the files in a fresh folder and runs the gate on it.
expect() {
    local want="$1"
    shift
    n=$((n + 1))
    local dir="$work/findings-$n"
    mkdir -p "$dir"
    for planted in "$@"; do
        printf '%s' "${planted#*=}" >"$dir/${planted%%=*}"
    done
    local output
    output="$("$gate" "$work/target" "$dir" 1 -rss_limit_mb=2048 2>&1)"
    local got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL: {$*} gave $got, expected $want"
        echo "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok:   {$*} -> $got"
    fi
}

expect 0
expect 1 crash-3f2a=x
expect 1 leak-3f2a=x
expect 1 oom-3f2a=x
expect 1 slow-unit-3f2a=x
expect 1 timeout-3f2a=slow
expect 1 minimized-from-3f2a=x
expect 1 some-other-artifact=x
expect 3 timeout-3f2a=quick
expect 1 timeout-3f2a=crash
expect 1 timeout-1=quick crash-2=x
expect 1 timeout-1=quick timeout-2=slow
expect 3 timeout-1=quick timeout-2=quick

# A folder that was never made holds no findings.
if ! "$gate" "$work/target" "$work/never-made" 1 >/dev/null 2>&1; then
    echo "FAIL: a missing findings folder failed the gate"
    failures=$((failures + 1))
fi
# The one-off is named in the report.
mkdir -p "$work/report" && printf quick >"$work/report/timeout-77"
report="$("$gate" "$work/target" "$work/report" 1)"
if ! grep -q "one-off timeout: timeout-77" <<<"$report"; then
    echo "FAIL: the one-off timeout was not reported"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "all $n planted cases judged as expected"
exit $((failures != 0))
