# Sourced by the tests that run tessary-dirserver as a process, after they
# set `server` (the program): a scratch directory `work`, failures counted by
# fail() and reported by finish(), and the server started and stopped (a
# server still running at exit is killed).

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
  failures=$((failures + 1))
  echo "FAIL $*"
}

# finish: the test's verdict and exit status.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
  fi
  echo "all passed"
}

# start ARGS...: starts the server in the background with the PKI in
# $work/pki; sets pid and port once the "listening on" line is there (10 s at
# most).
start() {
  : >"$work/out"
  "$server" --pki "$work/pki" "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  port=
  for _ in $(seq 200); do
    if line=$(grep -m1 '^listening on ' "$work/out"); then
      port=${line##*:}
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  fail "no listening line for $*: $(cat "$work/err")"
  return 1
}

# stop [SIGNAL]: sends it (TERM by default) and checks the exit status is 0.
stop() {
  local signal=${1:-TERM}
  kill -"$signal" "$pid"
  wait "$pid"
  local status=$?
  pid=
  [ "$status" -eq 0 ] || fail "status $status after SIG$signal"
}
