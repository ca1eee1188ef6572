#!/usr/bin/env python3
"""Checks what README.md and docs/*.md point at, so that they cannot drift
from the tree:
- every relative Markdown link: the target file exists and its #anchor
  matches a heading of that file (GitHub's slugs: lower case, punctuation
  dropped, blanks as hyphens, -1, -2 ... for repeats);
- every repository path in backticks (`src/udr/`, `tests/engine/run_cases.py`,
  the first word of a command): it exists, or as a pattern with * matches a
  file;
- every runner named in backticks with a mode (`run_udr.py cases udr.cases`):
  the script exists in the tree, the mode is one of the choices of its
  "mode" argument, and a file named after the mode lies beside the script;
- every runner started as a module of the tests package
  (`python3 -m tests.udr.run_udr ... cases tests/udr/udr.cases`): its file
  exists, and where it has modes the command names one of them.

  check_links.py SOURCE_DIR
"""
import pathlib
import re
import sys

HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
LINK = re.compile(r"\]\(([^)\s]+)\)")
FENCE = re.compile(r"```.*?```", re.S)
CODE = re.compile(r"`([^`\n]+)`")
RUNNER = re.compile(r"^(?:\S*/)?(\w+\.py) (\w+)(?: (\S+))?$")
MODES = re.compile(r"add_argument\(\s*\"mode\",\s*choices=\[([^\]]*)\]")
MODULE = re.compile(r"(?:^|\s)-m\s+(tests(?:\.\w+)+)(.*)$")


def slugs(path):
    found, seen, fenced = set(), {}, False
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            fenced = not fenced
            continue
        m = None if fenced else HEADING.match(line)
        if not m:
            continue
        slug = re.sub(r"[^\w\- ]", "", m.group(2).strip().lower()).replace(" ", "-")
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        found.add(slug if n == 0 else f"{slug}-{n}")
    return found


def source_tops(root):
    """The top-level folders of the source tree (build trees left out)."""
    return {p.name for p in root.iterdir()
            if p.is_dir() and not p.name.startswith(".") and not (p / "CMakeCache.txt").exists()}


def repository_path(tops, word):
    """The repository path a word of code names, or None."""
    path = word.rstrip(".,;:)")
    return path if "/" in path and path.split("/")[0] in tops else None


def exists(root, path):
    return any(root.glob(path)) if "*" in path else (root / path).exists()


def missing_module(root, span):
    """What is missing of the runner a span starts as a module, else None."""
    m = MODULE.search(span)
    if not m:
        return None
    module, rest = m.groups()
    script = root / (module.replace(".", "/") + ".py")
    if not script.exists():
        return f"no runner {module} ({script.relative_to(root)})"
    choices = MODES.search(script.read_text(encoding="utf-8"))
    if choices and not any(f'"{word}"' in choices.group(1) for word in rest.split()):
        return f"{module} is given none of its modes"
    return None


def missing_runner(root, tops, span):
    """What is missing of the runner a span names with a mode, else None."""
    m = RUNNER.match(span)
    if not m:
        return None
    name, mode, argument = m.groups()
    scripts = [p for top in sorted(tops) for p in (root / top).rglob(name)]
    if not scripts:
        return f"no runner {name}"
    script = scripts[0]
    choices = MODES.search(script.read_text(encoding="utf-8"))
    if not choices:
        return None
    if f'"{mode}"' not in choices.group(1):
        return f"{name} has no mode {mode}"
    if argument and not (script.parent / argument).exists():
        return f"no {argument} beside {script.relative_to(root)}"
    return None


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    tops = source_tops(root)
    pages = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    broken = count = named = 0
    for page in pages:
        text = FENCE.sub("", page.read_text(encoding="utf-8"))
        where = page.relative_to(root)
        for span in CODE.findall(text):
            for path in filter(None, (repository_path(tops, w) for w in span.split())):
                named += 1
                if not exists(root, path):
                    print(f"{where}: no path {path}")
                    broken += 1
            gone = missing_runner(root, tops, span) or missing_module(root, span)
            if gone:
                print(f"{where}: `{span}`: {gone}")
                broken += 1
        for target in LINK.findall(text):
            if re.match(r"[a-z]+:", target):
                continue
            count += 1
            path, _, anchor = target.partition("#")
            dest = (page.parent / path).resolve() if path else page
            if not dest.exists():
                print(f"{where}: no file {target}")
                broken += 1
            elif anchor and (dest.suffix != ".md" or anchor not in slugs(dest)):
                print(f"{where}: no heading for {target}")
                broken += 1
    print(f"{count} links, {named} repository paths, {broken} broken")
    return 1 if broken or count == 0 or named == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
