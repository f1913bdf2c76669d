#!/usr/bin/env bash
# Judges what a libFuzzer run left in its findings folder.
#
#   check-fuzz-findings.sh TARGET DIR TIMEOUT [TARGET-OPTION...]
#
# Every file in DIR is a finding: crash-, leak-, oom-, slow-unit-, timeout- or any other artifact
# libFuzzer writes. A timeout- input is run again alone through TARGET with the same -timeout
# (and the other options given): slow again, or failing in any other way, it is a real finding;
# quick this time, it was the machine, not the input, and it is reported but does not fail.
#
# Exit status: 0 no findings, 1 at least one real finding, 3 only one-off timeouts.
set -uo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 TARGET DIR TIMEOUT [TARGET-OPTION...]" >&2
    exit 2
fi
target="$1"
dir="$2"
timeout="$3"
shift 3

[ -d "$dir" ] || exit 0
real=0
oneoff=0
shopt -s nullglob dotglob
for finding in "$dir"/*; do
    [ -f "$finding" ] || continue
    name="${finding##*/}"
    case "$name" in
    timeout-*)
        log="$(mktemp)"
        if "$target" -timeout="$timeout" "$@" "$finding" >"$log" 2>&1; then
            echo "one-off timeout: $name ran in time when run again alone (a busy machine?)"
            oneoff=1
        else
            echo "FINDING: $name is slow again when run alone (over ${timeout} s):"
            grep -E '^(==[0-9]+== ERROR|SUMMARY|ALARM)' "$log" | head -5 | sed 's/^/    /'
            real=1
        fi
        rm -f "$log"
        ;;
    *)
        echo "FINDING: $name"
        real=1
        ;;
    esac
done
if [ $real -ne 0 ]; then
    exit 1
fi
if [ $oneoff -ne 0 ]; then
    exit 3
fi
exit 0
