#!/usr/bin/env python3
"""Runs the same SQL in Firebird 3 and in Firebird 4 (or 5) and compares the output.

Firebird 3 is this machine's own embedded engine in a private root
(tests/support/embedded.py); Firebird 4 runs in an overlay of the Debian 13
root of tests/support/debian-root.sh; with --engine fb5 Firebird 5 takes its
place, the embedded engine of the tree scripts/firebird-build.sh builds, in
a private root of its own. For each declaration script given, each
engine gets a fresh database declared from that script, then the query
files, all in one isql-fb session; the two outputs must be equal line for line (trailing
blanks aside), and neither may print anything while the database is created
and declared.

  python3 -m tests.fb4.compare_fb4 --udf build/zbUdf.so --ddl build/zbUdf.sql \
      [--udr build/libzbUdr.so --ddl build/zbUdr.sql] [--failed N]
      [--charset NAME] [--engine fb4 | fb5] QUERIES.sql...

Each output must hold exactly N failed statements (default 0), so that two
engines that fail alike do not pass as agreeing. With --charset the
databases have that default character set, and isql connects in it.

Exits 77 (skipped) when not run as root, which the chroot needs, or where the
root cannot be built here (no debootstrap, no Debian mirror in the apt
sources); for Firebird 5 where there is no source tarball to build.
"""

import argparse
import difflib
import os
import subprocess
import sys
from pathlib import Path

from tests.support.cases import create_database
from tests.support.embedded import DEBIAN_ROOT, private_root, select_engine, work_directory

MARK = "@@zbudf-fb4-queries"


def script_text(db, ddl, queries, charset):
    parts = [create_database(db, charset).rstrip(b"\n"), ddl, b"COMMIT;",
             b"SET HEADING OFF;", f"SELECT '{MARK}' FROM RDB$DATABASE;".encode(),
             b"SET HEADING ON;"]
    parts += queries
    return b"\n".join(parts) + b"\n"


def split_at_mark(output, script):
    # Error messages name the script's path, which differs between the runs.
    output = output.replace(str(script).encode(), b"SCRIPT")
    lines = [l.rstrip() for l in output.replace(b"\r", b"").split(b"\n")]
    # The rule under a column header is layout, not an answer: Firebird 3's
    # isql stops it at 79 characters, Firebird 4's draws the full width.
    lines = [l for l in lines if not (l.strip() and set(l) <= {ord("="), ord(" ")})]
    for i, line in enumerate(lines):
        if line.strip() == MARK.encode():
            return [l for l in lines[:i] if l.strip()], lines[i + 1:]
    return None, lines


def isql_options(charset):
    return ["-q", "-m"] + (["-ch", charset] if charset else [])


def run_embedded(engine, name, udf, udr, script, charset):
    with work_directory(f"zbudf-{name}-") as work:
        env, _ = private_root(work, udf, udr_module=udr, tree=engine.tree)
        path = work / f"{name}.sql"
        path.write_bytes(script_text(work / f"{name}.fdb", *script, charset))
        output = subprocess.run([engine.isql, *isql_options(charset), "-i", str(path)], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=300).stdout
        return output, path


def run_fb4(udf, udr, script, charset):
    with work_directory("zbudf-fb4-") as work:
        (work / "fb4.sql").write_bytes(script_text(work / "fb4.fdb", *script, charset))
        command = ["bash", str(DEBIAN_ROOT), "13", "exec", "--bind", str(work),
                   "--udf", str(udf)]
        if udr:
            command += ["--udr", str(udr)]
        command += ["--", "isql-fb", *isql_options(charset), "-i", str(work / "fb4.sql")]
        output = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=600).stdout
        return output, work / "fb4.sql"


def show(lines):
    return [l.decode("utf-8", "backslashreplace") for l in lines]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--udf", required=True, help="the legacy module, zbUdf.so")
    parser.add_argument("--udr", help="the external-routine module, libzbUdr.so")
    parser.add_argument("--ddl", action="append", required=True,
                        help="a declaration script; each gets its own pair of databases")
    parser.add_argument("--failed", type=int, default=0,
                        help="number of statements of the queries that fail by design")
    parser.add_argument("--charset", help="default character set of the databases and of isql")
    parser.add_argument("--show", action="store_true", help="print Firebird 3's output")
    parser.add_argument("--engine", choices=("fb4", "fb5"), default="fb4",
                        help="the release compared with Firebird 3")
    parser.add_argument("queries", nargs="+")
    args = parser.parse_args()

    fb3 = select_engine("fb3")
    if args.engine == "fb5":
        other_name = "Firebird 5"
        fb5 = select_engine("fb5")
        other = lambda udr, script: run_embedded(fb5, "fb5", args.udf, udr, script, args.charset)
    else:
        other_name = "Firebird 4"
        if os.geteuid() != 0:
            print("SKIP: the Debian 13 root needs root (chroot, mount)")
            return 77
        # Builds the root on first use (about a minute), reuses it later.
        ensure = subprocess.run(["bash", str(DEBIAN_ROOT), "13", "ensure"],
                                stdout=subprocess.DEVNULL)
        if ensure.returncode != 0:
            return ensure.returncode
        other = lambda udr, script: run_fb4(args.udf, udr, script, args.charset)
    queries = [Path(q).read_bytes() for q in args.queries]
    failures = 0
    for ddl_path in args.ddl:
        ddl = Path(ddl_path).read_bytes()
        name = Path(ddl_path).name
        udr = args.udr if b"ENGINE UDR" in ddl.upper() else None
        if b"ENGINE UDR" in ddl.upper() and not udr:
            print(f"FAIL {name}: declares external routines, but no --udr module given")
            failures += 1
            continue
        outputs = {}
        runs = (("Firebird 3", run_embedded(fb3, "fb3", args.udf, udr, (ddl, queries), args.charset)),
                (other_name, other(udr, (ddl, queries))))
        for engine, (output, script) in runs:
            preamble, rest = split_at_mark(output, script)
            if preamble is None:
                print(f"FAIL {name}: {engine} did not reach the queries:")
                for line in show(rest[:40]):
                    print("   ", line)
                failures += 1
            elif preamble:
                print(f"FAIL {name}: {engine} printed while declaring:")
                for line in show(preamble[:40]):
                    print("   ", line)
                failures += 1
            outputs[engine] = rest
            # Two engines failing alike (a module not loaded, a routine not
            # found) would agree: count the failures the queries mean to make.
            failed = sum(1 for l in rest if l.startswith(b"Statement failed"))
            if failed != args.failed:
                print(f"FAIL {name}: {failed} statements failed in {engine}, {args.failed} expected")
                for line in show([l for l in rest if l.startswith(b"Statement failed") or l.startswith(b"-")][:20]):
                    print("   ", line)
                failures += 1
        a, b = outputs["Firebird 3"], outputs[other_name]
        rows = sum(1 for l in a if l.strip())
        if a != b:
            print(f"FAIL {name}: {other_name} answers differ from Firebird 3:")
            diff = difflib.unified_diff(show(a), show(b), "Firebird 3", other_name, lineterm="", n=1)
            for line in list(diff)[:80]:
                print("   ", line)
            failures += 1
        elif rows == 0:
            print(f"FAIL {name}: the queries printed nothing")
            failures += 1
        else:
            print(f"{name}: Firebird 3 and {other_name} agree on {rows} output lines")
        if args.show:
            print("\n".join(show(a)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
