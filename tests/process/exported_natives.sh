#!/usr/bin/env bash
# Every symbol the library exports is a native declared by the Java classes
# (as javac -h names it), one of the library's C entry points, or an accessor
# of the host program.
set -u
lib=$1 headers=$2
allowed_c="findCommonClassesAndMethods registerNativeMethods tesJniAttach tesSetEnv tessary_init tessary_close perfData"

declared=$(grep -ho 'Java_com_vesk_tessary_[A-Za-z0-9_]*' "$headers"/*.h | sort -u)
exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TWDBRV]$/ {print $3}' | sort -u)

fail=0
count=0
for sym in $exported; do
  case "$sym" in
    Java_com_vesk_tessary_*)
      count=$((count + 1))
      if ! grep -qx "$sym" <<<"$declared"; then echo "exported native with no Java declaration: $sym"; fail=1; fi ;;
    _init|_fini) ;;
    _ZN7tessary*|_ZNK7tessary*)
      case "$(c++filt "$sym")" in
        tessary::s_*|tessary::Properties::*|tessary::Principal::*|tessary::Acl::*|tessary::HostDirectory::*) ;;
        tessary::flushCredsCache\(\)|tessary::timeoutCredsCache\(\)|tessary::credCleanup\(\)|tessary::testcred\(int,\ char\*\*\)) ;;
        *) echo "unexpected export: $(c++filt "$sym")"; fail=1 ;;
      esac ;;
    *)
      if ! grep -qw -- "$sym" <<<"$allowed_c"; then echo "unexpected export: $sym"; fail=1; fi ;;
  esac
done
[ "$count" -gt 0 ] || { echo "no natives exported"; fail=1; }
[ $fail -eq 0 ] && echo "1 passed, 0 failed ($count natives exported)"
exit $fail
