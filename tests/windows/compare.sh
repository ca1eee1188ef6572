#!/usr/bin/env bash
# Runs one of the Windows callers under Wine on the comparison's inputs and
# compares its answers with the Linux module's, byte for byte: zero
# differences, or the first ones with their line numbers (the inputs'
# calls, in order).
#   compare.sh WORK_DIR udf|udr WINE_RUN BITS PREFIX PROGRAM MODULE
set -euo pipefail
work=$1 kind=$2 run=$3 bits=$4 prefix=$5 program=$6 module=$7
answers=$work/$kind-win$bits.txt
rm -f "$answers"
status=0
"$run" "$bits" "$prefix" "$program" "$module" "$work/inputs.bin" "$answers" || status=$?
[ $status -eq 0 ] || exit $status
exec "$(dirname "$0")/same_answers.sh" "$work/$kind-linux.txt" "$answers"
