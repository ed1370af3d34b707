#!/usr/bin/env bash
# A whole run with standard error on a pseudo-terminal (script from
# util-linux) and standard output in a file: the report must be the expected
# bytes, and the terminal must show the progress line and the summary, and
# nothing of the report.
set -euo pipefail
program=$1 expected=$2 work=$3
mkdir -p "$work"
# A machine that cannot give a pseudo-terminal skips the test (status 77).
script -q -e -c true /dev/null >/dev/null 2>&1 || { echo "no pseudo-terminal here: skipped"; exit 77; }
out="$work/report.txt" tty="$work/terminal.txt"
script -q -e -c "'$program' > '$out'" "$tty" >/dev/null
cmp "$out" "$expected" || { echo "FAIL: the report differs from $expected" >&2; exit 1; }
screen=$(tr '\r' '\n' <"$tty")
grep -q 'selfcheck \[1/11\] Testing unit uniform' <<<"$screen" || { echo "FAIL: no progress line" >&2; exit 1; }
grep -q 'selfcheck \[11/11\] Testing larger beta distributions' <<<"$screen" ||
  { echo "FAIL: the progress line never reached the last group" >&2; exit 1; }
grep -Eq 'selfcheck: 2584 lines, 130 NOT passed, [0-9]+\.[0-9] s, [0-9]+ threads?$' <<<"$screen" ||
  { echo "FAIL: no summary line" >&2; exit 1; }
if grep -q 'PASSED' <<<"$screen"; then echo "FAIL: the report reached the terminal" >&2; exit 1; fi
echo "selfcheck on a terminal: same report, progress and summary shown"
