#!/usr/bin/env bash
# Drives the tessary-dirserver program as a user runs it: the listening line,
# the stop signals, the session certificates it issues, its refusals.
# Usage: tessary_dirserver_test.sh PATH-TO-tessary-dirserver
set -uo pipefail
server=$1
. "$(dirname "$0")/dirserver_process.sh"

# The help and the usage errors.
"$server" --help >"$work/help" || fail "--help status $?"
grep -q '^Usage: tessary-dirserver' "$work/help" || fail "--help text"
"$server" --listen 127.0.0.1:65536 2>/dev/null
[ $? -eq 2 ] || fail "a port above 65535 is a usage error"
"$server" --no-such-option 2>/dev/null
[ $? -eq 2 ] || fail "an unknown option is a usage error"

# A server on a free port of the loopback interface, whose certificate
# verifies against the CA it made; both stop signals end it with status 0.
if start --listen 127.0.0.1:0; then
  [ "$port" -gt 0 ] || fail "port $port"
  grep -qx "listening on 127.0.0.1:$port" "$work/out" || fail "listening line: $(cat "$work/out")"
  if command -v openssl >/dev/null; then
    openssl s_client -connect "127.0.0.1:$port" -CAfile "$work/pki/ca.crt" -verify_return_error \
      -verify_ip 127.0.0.1 </dev/null >/dev/null 2>&1 || fail "the server's certificate does not verify"
  fi
  stop TERM
fi
if start; then
  stop INT
fi
if start --silent-handshake; then
  stop TERM
fi
[ "$(stat -c %a "$work/pki")" = 700 ] || fail "the PKI directory is not private"
[ "$(stat -c %a "$work/pki/ca.key")" = 600 ] || fail "the CA key is not private"
if command -v openssl >/dev/null; then
  [ "$(openssl x509 -in "$work/pki/server.crt" -noout -pubkey)" = "$(cat "$work/pki/server.pub")" ] \
    || fail "server.pub is not the server certificate's key"
fi

# A session certificate for a user of a domain: issued by that domain's CA.
"$server" --pki "$work/pki" --issue-session alice --domain lab --out "$work/alice" \
  || fail "--issue-session status $?"
[ "$(stat -c %a "$work/alice.key")" = 600 ] || fail "the session key is not private"
if command -v openssl >/dev/null; then
  openssl x509 -in "$work/alice.crt" -noout -issuer | grep -q 'CN *= *lab' || fail "issuer of the session"
  openssl verify -CAfile "$work/pki/ca.crt" -untrusted "$work/pki/domains/lab.crt" \
    "$work/alice.crt" >/dev/null || fail "the session certificate does not verify"
fi

# A tree from a file; a broken one is refused with its place.
printf '{"domain": "lab", "children": [{"entry": "host:name=h1"}]}' >"$work/tree.json"
if start --tree "$work/tree.json"; then
  grep -q 'domain lab' "$work/err" || fail "the tree's domain: $(cat "$work/err")"
  stop TERM
fi
printf '{"children": [{"entry": "host:name=h1"}, {"entry": "host:name=h1"}]}' >"$work/twice.json"
"$server" --pki "$work/pki" --tree "$work/twice.json" >/dev/null 2>"$work/err"
[ $? -eq 1 ] || fail "a broken tree is a failure"
grep -q 'is there twice' "$work/err" || fail "the broken tree's message: $(cat "$work/err")"

finish
