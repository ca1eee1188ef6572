#!/usr/bin/env bash
# Two answer files of the comparison, byte for byte: prints the number of
# answers and of differences, and the first differences.
#   same_answers.sh LINUX_ANSWERS WINDOWS_ANSWERS
set -euo pipefail
linux=$1 windows=$2
lines=$(wc -l < "$linux")
if cmp -s "$linux" "$windows"; then
  echo "$(basename "$windows"): $lines lines, 0 differences from $(basename "$linux")"
  exit 0
fi
differences=$(diff "$linux" "$windows" | grep -c '^<' || true)
echo "$(basename "$windows") differs from $(basename "$linux"): $differences lines of $lines differ; the first:"
diff "$linux" "$windows" | head -n 20
exit 1
