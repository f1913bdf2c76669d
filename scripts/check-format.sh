#!/usr/bin/env bash
# Fails when a C++ file tracked by git is not as the repository's .clang-format lays it out, and
# names each such file. clang-format 14 (Debian 12's) is the formatter: other versions break
# lines differently.
#
#     scripts/check-format.sh [ROOT]     (ROOT defaults to the repository)
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"
format="$(command -v clang-format-14 || true)"
[ -n "$format" ] || { echo "check-format: clang-format-14 is not installed" >&2; exit 2; }

# One run over every file; its complaints begin "FILE:LINE:COLUMN: error:". A failure that names
# no file (a broken .clang-format, a crash) is a failure too, never "formatted".
status=0
report="$(git ls-files -z -- '*.cpp' '*.h' | xargs -0 "$format" --dry-run --Werror 2>&1)" || status=$?
unformatted="$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)"
if [ -n "$unformatted" ]; then
    printf '%s\n' "$unformatted" | sed 's/^/check-format: not formatted: /' >&2
    echo "check-format: run clang-format-14 -i on them" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    printf '%s\n' "$report" | tail -n 5 >&2
    echo "check-format: clang-format failed (exit $status)" >&2
    exit 1
fi
echo "check-format: every C++ file is formatted"
