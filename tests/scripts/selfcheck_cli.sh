#!/usr/bin/env bash
# The self-test's command line: which options run nothing, what goes to
# which stream, the exit status, and that --threads reaches the fills.  No
# full run here: the regression tests run the whole plan.
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# args | expected status | stdout: usage or empty | stderr: first line or empty
while IFS='|' read -r args status out err; do
  # shellcheck disable=SC2086
  "$program" $args >"$work/out" 2>"$work/err" </dev/null
  rc=$?
  [ "$rc" = "$status" ] || fail "'$args': exit status $rc, expected $status"
  case $out in
    usage) head -n 1 "$work/out" | grep -q '^usage: selfcheck' || fail "'$args': no usage on standard output" ;;
    empty) [ ! -s "$work/out" ] || fail "'$args': standard output should be empty" ;;
  esac
  if [ "$err" = empty ]; then
    [ ! -s "$work/err" ] || fail "'$args': standard error should be empty: $(cat "$work/err")"
  else
    [ "$(head -n 1 "$work/err")" = "$err" ] || fail "'$args': standard error starts '$(head -n 1 "$work/err")', expected '$err'"
    grep -q '^usage: selfcheck' "$work/err" || fail "'$args': no usage on standard error"
  fi
done <<'TABLE'
--help|0|usage|empty
-h|0|usage|empty
--threads 2 --help|0|usage|empty
--threads 0|2|empty|selfcheck: --threads takes a whole number from 1 to 1024, not '0'
--threads x|2|empty|selfcheck: --threads takes a whole number from 1 to 1024, not 'x'
--threads -3|2|empty|selfcheck: --threads takes a whole number from 1 to 1024, not '-3'
--threads|2|empty|selfcheck: --threads needs a value
--bogus|2|empty|selfcheck: unknown option '--bogus'
report.txt|2|empty|selfcheck: unknown option 'report.txt'
TABLE

# --threads N reaches the fills: while the run draws, the process never has
# more than N drawing threads, plus (for N above 1) the two that judge and
# print the report, and with N = 3 it reaches 3 + 2 (the one-million
# uniform checks draw on at most 2, the normal checks that follow on all 3).
most_threads() {  # N, the count expected, seconds to watch: prints the largest count seen
  "$program" --threads "$1" >/dev/null 2>&1 &
  local pid=$! most=0 n limit=$2
  local until=$((SECONDS + $3))
  while [ $SECONDS -lt "$until" ] && kill -0 "$pid" 2>/dev/null; do
    n=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ "${n:-0}" -gt "$most" ] && most=$n
    [ "$most" -gt "$limit" ] && break
    [ "$1" -gt 1 ] && [ "$most" = "$limit" ] && break
    sleep 0.01
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "$most"
}
# A count above the CPUs is treated as that many.
cpus=$(nproc)
for n in 1 3; do
  drawing=$((n < cpus ? n : cpus))
  expected=$((drawing > 1 ? drawing + 2 : 1))
  most=$(most_threads "$n" "$expected" $((n == 1 ? 3 : 20)))
  [ "$most" = "$expected" ] || fail "--threads $n: the run had up to $most threads (expected $expected)"
done

[ $failed = 0 ] && echo "selfcheck command line: ok"
exit $failed
