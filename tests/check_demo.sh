#!/usr/bin/env bash
# scripts/demo.sh: every statement gets an answer beside it and none fails,
# the Cyrillic S_UPPER comes out upper-cased through the WIN1251 database,
# and the NULL section shows the zero-value answers.
set -euo pipefail
build_dir=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
fail() { echo "FAIL: $*"; cat "$out"; exit 1; }

ZBUDF_DEMO_BUILD_DIR=$build_dir bash "$source_dir/scripts/demo.sh" > "$out" 2>&1 || fail "demo failed"
statements=$(cat "$source_dir"/scripts/demo/*.sql | grep -c '^SELECT ')
answers=$(grep -c -- ' -> ' "$out")
[ "$answers" -eq "$statements" ] || fail "$answers answers for $statements statements"
! grep -q -- '-> error:' "$out" || fail "a demo statement failed"
for line in \
  "BIT_AND(12, 10) -> 8" \
  "S_UPPER('ёлка, щи, мир') -> ЁЛКА, ЩИ, МИР" \
  "S_UPPER('ґанок, їжак, єнот, іній') -> ҐАНОК, ЇЖАК, ЄНОТ, ІНІЙ" \
  "DATE_TO_STR(STR_TO_DATE('15.03')) -> 15.12.1899" \
  "BIT_AND(NULL, 10) -> 0" \
  "DATE_TO_STR(NULL) -> 30.12.1899"; do
  awk '{ $1 = $1; print }' "$out" | grep -xF -- "$line" > /dev/null || fail "no line '$line'"
done
echo "demo: ok ($answers statements answered)"
