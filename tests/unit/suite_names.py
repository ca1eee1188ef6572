#!/usr/bin/env python3
"""Every unit test's suite begins with its file's name in CamelCase
(mask_test.cpp: MaskFormatFloat, MaskDifferential), and with no other
file's: so ctest -R '^Mask' and --gtest_filter='Mask*' run that file alone.

  suite_names.py UNIT_TEST_BINARY
"""

import json
import subprocess
import sys
import tempfile
from pathlib import Path


def prefix_of(path):
    """mask_test.cpp -> Mask, calendar_core_test.cpp -> CalendarCore."""
    stem = Path(path).name.removesuffix("_test.cpp")
    return "".join(word[:1].upper() + word[1:] for word in stem.split("_"))


def main():
    with tempfile.TemporaryDirectory() as work:
        listing = Path(work) / "tests.json"
        subprocess.run([sys.argv[1], "--gtest_list_tests", f"--gtest_output=json:{listing}"], check=True,
                       stdout=subprocess.DEVNULL)
        suites = json.loads(listing.read_text())["testsuites"]
    tests = [(suite["name"], test["name"], test["file"]) for suite in suites for test in suite["testsuite"]]
    prefixes = {prefix_of(file) for _, _, file in tests}
    failures = 0
    for suite, name, file in tests:
        own = prefix_of(file)
        others = [p for p in prefixes if p != own and suite.startswith(p)]
        if not suite.startswith(own) or others:
            failures += 1
            print(f"FAIL {suite}.{name} ({Path(file).name}): its suite should begin with {own}"
                  + (f", and not with {', '.join(others)}" if others else ""))
    print(f"{len(tests)} tests in {len(prefixes)} files: {failures} named otherwise")
    return 1 if failures or not tests else 0


if __name__ == "__main__":
    sys.exit(main())
