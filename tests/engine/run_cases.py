#!/usr/bin/env python3
"""Runs a file of SQL cases in the embedded Firebird engine with zbUdf loaded.

Each run builds a private Firebird root (tests/support/embedded-root.sh), copies the
module into its UDF directory, creates a fresh database, declares every
catalogue function from the output of zbudf-ddl, feeds all cases to one
isql-fb session and compares what it prints with what each case expects.

  python3 -m tests.engine.run_cases --module zbUdf.so --ddl-tool zbudf-ddl
      [--udr-module libzbUdr.so] [--engine fb3 | fb5 | fb6] [--keep] FILE.cases

from the project's root. The case file format is that of
tests/support/cases.py.
"""

import argparse
import resource
import subprocess
import sys
from pathlib import Path

from tests.support.cases import build_script, parse_cases, set_up_output, show, split_output
from tests.support.embedded import (DIALECT1_ON_FB6, EMBEDDED_ENGINES, LEGACY_ON_FB6, engine_command, private_root,
                                    select_engine, work_directory)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True)
    parser.add_argument("--ddl-tool", required=True)
    parser.add_argument("--udr-module", help="libzbUdr.so, for files that %%declare udr")
    parser.add_argument("--engine", choices=EMBEDDED_ENGINES, default="fb3")
    parser.add_argument("--isql", help="the engine's isql (default: that of --engine)")
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    parser.add_argument("cases")
    args = parser.parse_args()
    engine = select_engine(args.engine)
    args.isql = args.isql or engine.isql

    settings, cases = parse_cases(args.cases, engine.release)
    charset, max_rss = settings.charset, settings.max_rss
    connection = settings.connection or charset
    if not cases:
        sys.exit(f"{args.cases}: no cases")
    if engine.release >= 6 and (settings.legacy or not (settings.declare or "").lower().startswith("udr")):
        print(LEGACY_ON_FB6)
        return 77
    if engine.release >= 6 and settings.dialect == 1:
        print(DIALECT1_ON_FB6)
        return 77

    with work_directory("zbudf-engine-", args.keep) as work:
        ddl_options = []
        udr_module = None
        declare = settings.declare
        if declare and declare.lower().split(":")[0] == "udr":
            # The external routines: the module in a udr folder of the root.
            if not args.udr_module:
                sys.exit(f"{args.cases}: %declare udr needs --udr-module")
            udr_module = args.udr_module
            ddl_options.append("--udr")
            declare = declare.partition(":")[2] or None
        if declare:
            ddl_options += ["--charset", declare]
        env, module = private_root(work, args.module, udr_module=udr_module, tree=engine.tree)
        ddl = subprocess.run([args.ddl_tool, *ddl_options, str(module)], check=True,
                             stdout=subprocess.PIPE).stdout
        script = work / "cases.sql"
        script.write_bytes(build_script(work / "cases.fdb", ddl, charset, cases, settings.dialect))

        command = [args.isql, "-q", "-m", "-i", str(script)]
        if connection:
            command[1:1] = ["-ch", connection]
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        run = subprocess.run(engine_command(engine, env, command), env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=540)
        peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        sections = split_output(run.stdout)

        failures = 0
        preamble = set_up_output(sections.get("preamble", []), settings.dialect)
        if preamble:
            failures += 1
            print("FAIL: database set-up or declarations printed:")
            for l in preamble[:40]:
                print("   ", show(l))
        for i, case in enumerate(cases):
            where = case.where
            got = sections.get(str(i))
            if got is None:
                failures += 1
                print(f"FAIL {where}: no output section (isql stopped?)\n    {show(case.sql)}")
                continue
            got = [l.strip() for l in got if l.strip()]
            if case.error is not None:
                # Rows printed before the error must be the expected ones
                # (none, unless the case lists some).
                failed_at = next((n for n, l in enumerate(got)
                                  if l.startswith(b"Statement failed")), None)
                message = b"\n".join(got)
                ok = (failed_at is not None and case.error in message
                      and got[:failed_at] == case.rows)
                expected = b"\n".join(case.rows + [b"error containing: " + case.error])
            else:
                ok = got == case.rows
                expected = b"\n".join(case.rows) if case.rows else b"(no output)"
            if not ok:
                failures += 1
                print(f"FAIL {where}\n  query:    {show(case.sql)}")
                print("  expected: " + show(expected).replace("\n", "\n            "))
                actual = b"\n".join(got) if got else b"(no output)"
                print("  actual:   " + show(actual).replace("\n", "\n            "))
        if "end" not in sections:
            failures += 1
            print("FAIL: isql did not reach the end of the script")
        if max_rss is not None:
            peak_mib = max(peak_kib, before) / 1024
            print(f"isql peak memory: {peak_mib:.1f} MiB (limit {max_rss} MiB)")
            if peak_mib >= max_rss:
                failures += 1
                print("FAIL: isql peak memory at or above the limit")
        # isql exits with 1 after any failed statement, expected ones included.
        expects_errors = any(c.error is not None for c in cases)
        if run.returncode != 0 and failures == 0 and not (expects_errors and run.returncode == 1):
            failures += 1
            print(f"FAIL: isql exited with {run.returncode}")
        passed = len(cases) - min(failures, len(cases))
        print(f"{Path(args.cases).name}: {passed} passed, {failures} failed")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
