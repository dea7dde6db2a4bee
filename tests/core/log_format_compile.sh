#!/usr/bin/env bash
# Log formats are checked when the caller is compiled: case 0 must build,
# every other case of log_format_compile.cc must be refused.
set -u
compiler=$1 include=$2 source=$3
fail=0
for c in 0 1 2 3 4 5 6 7; do
  if "$compiler" -std=c++20 -fsyntax-only -I"$include" -DFORMAT_CASE=$c "$source" >/dev/null 2>&1; then built=1; else built=0; fi
  if [ $c -eq 0 ] && [ $built -eq 0 ]; then echo "case 0 (valid formats) did not build"; fail=1; fi
  if [ $c -ne 0 ] && [ $built -eq 1 ]; then echo "case $c (a wrong format) built"; fail=1; fi
done
[ $fail -eq 0 ] && echo "1 passed, 0 failed"
exit $fail
