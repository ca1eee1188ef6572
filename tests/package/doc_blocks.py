#!/usr/bin/env python3
"""Writes the shell blocks of a Markdown page that an administrator types on
one Debian release, in the page's order, for tests/e2e_install_debian.sh.

    doc_blocks.py PAGE RELEASE OUT_DIR

A block is a fenced ```sh block. One whose first line is "# Debian N" is
typed on release N only, any other on both. Blocks under the headings of
SKIPPED are not for the packaged server (each names the test that runs
them instead). A ```text block that follows a block, with nothing but
blank lines between, is what that block prints.

For block number K (from 001) OUT_DIR gets K.sh (the commands as written),
K.expected (the text block, when there is one), K.where ("PAGE line L,
under HEADING") and K.kind: "build" for the block that builds the package
(it holds the line "cmake --build build --target package"), "admin" for
any other.
"""
import re
import sys
from pathlib import Path

# Sections whose commands are not the packaged server's, with where they run.
SKIPPED = {
    "Build and install from source": "tests/e2e_install.sh",
    "After an install from source": "tests/e2e_install.sh and tests/e2e_installed.sh",
    "For developers": "scripts/test.sh itself",
}
# The sections of another server than Debian 12's and 13's packaged ones.
SKIPPED_PREFIX = ("Firebird 5",)

BUILD_LINE = "cmake --build build --target package"


def skipped(headings):
    return any(h in SKIPPED or h.startswith(SKIPPED_PREFIX) for h in headings)


def blocks(page):
    """(line number, heading chain, info string, lines) of every fenced block."""
    headings = []
    fence = None
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        if fence is None:
            heading = re.match(r"(#{1,6}) +(.*?) *$", line)
            if heading:
                level = len(heading.group(1))
                headings = headings[: level - 1] + [""] * (level - 1 - len(headings)) + [heading.group(2)]
                continue
            opening = re.match(r"```(\w*)", line)
            if opening:
                fence = (number, list(headings), opening.group(1), [])
        elif line.startswith("```"):
            yield fence
            fence = None
        else:
            fence[3].append(line)
    if fence is not None:
        sys.exit(f"{page}: the block of line {fence[0]} is not closed")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: doc_blocks.py PAGE RELEASE OUT_DIR")
    page, release, out = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    found = list(blocks(page))
    count = 0
    for i, (number, headings, info, lines) in enumerate(found):
        if info != "sh" or skipped(headings):
            continue
        marker = re.fullmatch(r"# Debian (\d+)", lines[0]) if lines else None
        if marker and marker.group(1) != release:
            continue
        count += 1
        name = f"{count:03d}"
        (out / f"{name}.sh").write_text("\n".join(lines) + "\n", encoding="utf-8")
        heading = next((h for h in reversed(headings) if h), "")
        (out / f"{name}.where").write_text(f"{page.name} line {number}, under {heading}\n", encoding="utf-8")
        (out / f"{name}.kind").write_text("build\n" if BUILD_LINE in lines else "admin\n")
        # The answer shown after it: a text block with only blank lines between.
        if i + 1 < len(found) and found[i + 1][2] == "text":
            following, _, _, shown = found[i + 1]
            between = page.read_text(encoding="utf-8").splitlines()[number + len(lines) + 1 : following - 1]
            if all(not line.strip() for line in between):
                (out / f"{name}.expected").write_text("\n".join(shown) + "\n", encoding="utf-8")
    if count == 0:
        sys.exit(f"{page}: no shell block for Debian {release}")


if __name__ == "__main__":
    main()
