#!/usr/bin/env bash
# Drives the tessary-sel program: what it prints, on which stream, and its
# exit status, for each way of running it.
# Usage: tessary_sel_test.sh PATH-TO-tessary-sel
set -uo pipefail
sel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# expect NAME STATUS STDOUT STDERR-PATTERN -- ARGS...: runs the program with
# ARGS; STDOUT must match exactly, STDERR must contain the extended regular
# expression (empty: stderr must be empty).
expect() {
  local name=$1 status=$2 out=$3 err=$4
  shift 5
  "$sel" "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  local problem=""
  if [ "$got" -ne "$status" ]; then problem+=" status $got, not $status;"; fi
  if [ "$(cat "$work/out")" != "$out" ]; then problem+=" stdout differs;"; fi
  if [ -z "$err" ]; then
    if [ -s "$work/err" ]; then problem+=" stderr not empty;"; fi
  elif ! grep -Eq -- "$err" "$work/err"; then
    problem+=" stderr lacks /$err/;"
  fi
  if [ -n "$problem" ]; then
    failures=$((failures + 1))
    echo "FAIL $name:$problem"
    echo "  stdout: $(cat "$work/out")"
    echo "  stderr: $(cat "$work/err")"
  else
    passed=$((passed + 1))
  fi
}

nl=$'\n'

# Each kind of number keeps its kind, and --type names it.
expect "int" 0 "int${nl}3" "" -- --type -e '7 / 2'
expect "long" 0 "long${nl}8589934592" "" -- --type -e '1L << 33'
expect "float" 0 "float${nl}2.5" "" -- --type -e '2.5F'
expect "double" 0 "double${nl}3.5" "" -- --type -e '7 / 2.0'
expect "string" 0 "string${nl}a1" "" -- --type -e '"a" + 1'
expect "boolean" 0 "boolean${nl}true" "" -- --type -e '1 == 1.0'
expect "without --type" 0 "3" "" -- -e '1 + 2'

# Scripts: the value of the last return, nothing without one.
cat >"$work/twice.js" <<'JS'
var twice;
function twice(n) { return n * 2; };
return twice(21);
JS
expect "script with return" 0 "42" "" -- "$work/twice.js"
expect "script with return, typed" 0 "int${nl}42" "" -- --type "$work/twice.js"
printf 'var x = 1;\nx = x + 1;\n' >"$work/quiet.js"
expect "script without return" 0 "" "" -- "$work/quiet.js"
expect "repeated script" 0 "42" "" -- --repeat 5 "$work/twice.js"

# Templates: literal text and the blocks' output on stdout, each run.
printf 'Hi <?JS var n = 2; ?>n=<? n * 3 ?>!\n' >"$work/hi.tpl"
expect "template" 0 "Hi n=6!" "" -- -t "$work/hi.tpl"
expect "repeated template" 0 "Hi n=6!${nl}Hi n=6!${nl}Hi n=6!" "" -- --repeat 3 -t "$work/hi.tpl"

# Errors: the error and its traceback on stderr, status 1.
expect "syntax error" 1 "" "^SyntaxError" -- -e '1 +'
printf 'var x;\nx = (;\n' >"$work/bad.js"
expect "syntax error in a file" 1 "" "^SyntaxError" -- "$work/bad.js"
expect "syntax error's place" 1 "" "bad\.js:2:" -- "$work/bad.js"
cat >"$work/deep.js" <<'JS'
var inner; var outer;
function inner() { return missing + 1; };
function outer() { return inner(); };
return outer();
JS
expect "run-time error" 1 "" "^ReferenceError" -- "$work/deep.js"
"$sel" "$work/deep.js" >/dev/null 2>"$work/err"
frames=$(grep -c 'at:' "$work/err")
if [ "$frames" -lt 3 ]; then
  failures=$((failures + 1))
  echo "FAIL traceback: $frames 'at:' lines, expected one per call level (3)"
  cat "$work/err"
else
  passed=$((passed + 1))
fi
expect "undeclared assignment" 1 "" "ReferenceError" -- -e 'y = 5'

# Usage errors: status 2 and a hint.
expect "missing file" 2 "" "cannot read" -- "$work/none.js"
expect "unknown option" 2 "" "unknown option" -- --bogus
expect "zero repeat" 2 "" "positive count" -- --repeat 0 -e 1
expect "two sources" 2 "" "only one of" -- -e 1 "$work/twice.js"
expect "-e without text" 2 "" "needs an argument" -- -e

# Help on stdout.
"$sel" --help >"$work/out" 2>&1
if [ $? -ne 0 ] || ! grep -q -- '--repeat' "$work/out"; then
  failures=$((failures + 1)); echo "FAIL --help"
else
  passed=$((passed + 1))
fi

# A script on standard input when it is no terminal.
out=$(printf 'return 6 * 7;\n' | "$sel")
if [ "$out" != "42" ]; then
  failures=$((failures + 1)); echo "FAIL stdin script: '$out'"
else
  passed=$((passed + 1))
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
