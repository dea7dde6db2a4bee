#!/usr/bin/env bash
# tessary-dir, the library's network client on the command line, against
# tessary-dirserver: each request kind, an error, key pinning and a refusal.
# Usage: tessary_dirserver_client_test.sh PATH-TO-tessary-dirserver PATH-TO-tessary-dir
set -uo pipefail
server=$1
client=$2
. "$(dirname "$0")/dirserver_process.sh"

# expect NAME STATUS STDOUT-PATTERN STDERR-PATTERN -- ARGS...: tessary-dir
# with the session and ARGS; the outputs must contain the extended regular
# expressions (empty: the stream must be empty).
expect() {
  local name=$1 status=$2 out=$3 err=$4
  shift 5
  "$client" --server "127.0.0.1:$port" --cert "$work/alice.crt" --key "$work/alice.key" \
    --timeout 10 "$@" >"$work/cout" 2>"$work/cerr" </dev/null
  local got=$?
  [ "$got" -eq "$status" ] || fail "$name: status $got, not $status ($(cat "$work/cerr"))"
  if [ -z "$out" ]; then
    [ -s "$work/cout" ] && fail "$name: stdout not empty"
  else
    grep -Eq -- "$out" "$work/cout" || fail "$name: stdout lacks /$out/: $(cat "$work/cout")"
  fi
  if [ -z "$err" ]; then
    [ -s "$work/cerr" ] && fail "$name: stderr not empty: $(cat "$work/cerr")"
  else
    grep -Eq -- "$err" "$work/cerr" || fail "$name: stderr lacks /$err/: $(cat "$work/cerr")"
  fi
}

"$server" --pki "$work/pki" --issue-session alice --domain tessary --out "$work/alice" \
  || fail "--issue-session status $?"
ca=(--ca "$work/pki/ca.crt")

if start; then
  expect "get" 0 '"os" : "Linux"' "" -- "${ca[@]}" get '/ou:name=hosts/host:name=web1'
  expect "acl" 0 'everyone@builtin' "" -- "${ca[@]}" acl '/ou:name=hosts'
  expect "list" 0 '\["host", "printer"\]' "" -- "${ca[@]}" list '/ou:name=hosts'
  expect "search" 0 'web2' "" -- "${ca[@]}" search '/ou:name=hosts' 'host:os=<Lin.*>'
  expect "an asset's record" 0 '"hostname" : "127.0.0.1"' "" -- "${ca[@]}" get '/asset:id=a1'
  expect "a missing name" 1 "" 'Object Not Found' -- "${ca[@]}" get '/ou:name=nothere'
  expect "the key pinned" 0 '"description" : "Hosts"' "" -- \
    --server-key "$work/pki/server.pub" --domain tessary get '/ou:name=hosts'
  stop
fi

if start --refuse; then
  expect "refused" 1 "" 'Authentication' -- "${ca[@]}" get '/ou:name=hosts'
  stop
fi

finish
