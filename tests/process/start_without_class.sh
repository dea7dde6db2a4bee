#!/usr/bin/env bash
# A class path that lacks alert/AlertListener: the start must end the process
# with status 1 and say which class is missing, in the log and on stderr.
set -u
java=$1 libdir=$2 jar=$3 programs=$4 logging=$5 work=$6
rm -rf "$work" && mkdir -p "$work/classes"
(cd "$work/classes" && "$(dirname "$(readlink -f "$java")")/jar" xf "$jar") || exit 2
rm -f "$work/classes/com/vesk/tessary/alert/AlertListener.class"

"$java" -Xcheck:jni -Djava.library.path="$libdir" -cp "$programs:$work/classes:$logging" \
  com.vesk.tessary.checks.StartWithLog "$work/start.log" >"$work/stdout" 2>"$work/stderr"
status=$?
message="Unable to find Alert class.  Bad tessary.jar."
fail=0
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; fail=1; }
grep -qF "$message" "$work/start.log" || { echo "log lacks the message"; fail=1; }
grep -qF "$message" "$work/stderr" || { echo "stderr lacks the message"; fail=1; }
if grep -q "start returned" "$work/stdout"; then echo "start returned to Java"; fail=1; fi
if [ $fail -ne 0 ]; then
  echo "--- log"; cat "$work/start.log" 2>/dev/null
  echo "--- stderr"; cat "$work/stderr"
  exit 1
fi
echo "1 passed, 0 failed"
