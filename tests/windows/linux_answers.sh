#!/usr/bin/env bash
# The Linux side of the comparison of the Windows modules with the Linux
# ones: draws the inputs (make_inputs) and writes the Linux modules' answers
# to them, through the same callers built for Linux.
#   linux_answers.sh HOST_TOOLS_DIR HOST_BUILD_DIR WORK_DIR
set -euo pipefail
tools=$1 host=$2 work=$3
for f in "$tools/zbudf_win_make_inputs" "$tools/zbudf_win_udf_caller" "$tools/zbudf_win_udr_engine" \
         "$host/zbUdf.so" "$host/libzbUdr.so"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "$f is missing: build the host build's zbudf_windows_host target"; exit 1; }
done
mkdir -p "$work"
"$tools/zbudf_win_make_inputs" "$work/inputs.bin"
"$tools/zbudf_win_udf_caller" "$host/zbUdf.so" "$work/inputs.bin" "$work/udf-linux.txt"
"$tools/zbudf_win_udr_engine" "$host/libzbUdr.so" "$work/inputs.bin" "$work/udr-linux.txt"
