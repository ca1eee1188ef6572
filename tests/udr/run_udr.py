#!/usr/bin/env python3
"""Tests of the external routines (libzbUdr.so) in the embedded Firebird engine.

Every run builds a private root (tests/support/embedded-root.sh) whose UDF folder
holds zbUdf.so and whose UDR folder holds libzbUdr.so, and fresh databases.
Run from the project's root as python3 -m tests.udr.run_udr OPTIONS MODE FILE:

  run_udr.py diff QUERIES.sql   runs the query file in a database declared from
                                zbudf-ddl (legacy UDFs) and in one declared from
                                zbudf-ddl --udr; both outputs must be the same;
                                with --dialect 1 also in two dialect-1
                                databases, all four the same (statements that
                                name a quoted identifier left out of each)
  run_udr.py cases FILE.cases   the case file (tests/support/cases.py format)
                                with the external routines declared, after a
                                NULL case for every argument of every routine
                                of the script: NULL in gives NULL out
  run_udr.py declarations FILE.cases
                                wrong declarations of every routine of the
                                script, each refused with the error that names
                                the routine and the declaration it takes, then
                                the case file (declarations the routines take)
  run_udr.py doubles FILE       the statements of FILE (statement, tab,
                                parameters, tab, expected answer) with double
                                parameters, inf and nan among them, through
                                --doubles-client in a database of each module:
                                each answer as expected, the same in both

The switch from the legacy UDFs (zbudf-ddl --udr --alter) and the drop
scripts are tested by tests/migrate/run_migrate.py.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

from tests.support import cases as case_files
from tests.support.embedded import (EMBEDDED_ENGINES, LEGACY_ON_FB6, engine_command, private_root, select_engine,
                                    work_directory)


# Functions whose NULL rule is not "any NULL argument gives NULL": their
# cases are written out in the case file.
OWN_NULL_RULE = {"IIFI", "IIFF", "IIFS"}
# A non-NULL value of each argument type for the generated NULL cases.
SAMPLE = {"INTEGER": "1", "DOUBLE PRECISION": "1.5"}


class Engine:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.env, self.module = private_root(work, args.module, udr_module=args.udr_module,
                                             tree=args.selected.tree)
        self.release = args.selected.release

    def ddl(self, *options):
        return subprocess.run([self.args.ddl_tool, *options, str(self.module)], check=True,
                              stdout=subprocess.PIPE).stdout

    def isql(self, script_bytes, name):
        script = self.work / f"{name}.sql"
        script.write_bytes(script_bytes)
        run = subprocess.run(self.command([self.args.isql, "-q", "-m", "-i", str(script)]), env=self.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=540)
        return run.returncode, run.stdout

    def command(self, argv):
        return engine_command(self.args.selected, self.env, argv)

    def create(self, name, dialect=3):
        # In a multi-byte default set the declared parameters' layout differs
        # from the routines' own messages, which a routine must not mix up.
        return case_files.create_database(self.work / (name + ".fdb"), self.args.charset, dialect)


def words(output):
    """The output as lines of blank-separated words: column widths may differ."""
    return [" ".join(l.split()) for l in output.decode("utf-8", "backslashreplace").split("\n")
            if l.strip()]


def run_diff(engine, queries):
    body = Path(queries).read_bytes()
    dialects = (3, 1) if engine.args.dialect == 1 else (3,)
    if 1 in dialects:
        # Dialect 1 reads a double-quoted name as a string.
        lines = body.split(b"\n")
        kept = [l for l in lines if b'"' not in l]
        print(f"{len(lines) - len(kept)} lines naming a quoted identifier left out")
        body = b"\n".join(kept)
    body = b"SET HEADING OFF;\n" + body
    outputs = {}
    for dialect in dialects:
        for module, options in (("legacy", ()), ("udr", ("--udr",))):
            name = module if dialect == 3 else f"{module} dialect 1"
            rc, out = engine.isql(engine.create(name.replace(" ", "_"), dialect)
                                  + engine.ddl(*options) + body, name.replace(" ", "_"))
            # Less the lines of the functions a dialect-1 script leaves out.
            outputs[name] = words(b"\n".join(case_files.set_up_output(out.split(b"\n"), dialect)))
            print(f"{name}: isql exit {rc}, {len(outputs[name])} lines")
    legacy = outputs["legacy"]
    failures = 0
    for n, line in enumerate(legacy):
        if "Statement failed" in line or "error" in line.lower():
            print(f"FAIL: legacy run reports an error: {line}")
            failures += 1
    for name, other in outputs.items():
        if other == legacy:
            continue
        failures += 1
        print(f"FAIL: the outputs differ (legacy <, {name} >):")
        shown = 0
        for n in range(max(len(legacy), len(other))):
            a = legacy[n] if n < len(legacy) else "(none)"
            b = other[n] if n < len(other) else "(none)"
            if a != b and shown < 40:
                print(f"  < {a}\n  > {b}")
                shown += 1
    labels = {l.split()[0] for l in legacy if l.split()}
    print(f"{Path(queries).name}: {len(legacy)} lines, {len(labels)} labels, "
          f"{'same' if failures == 0 else 'DIFFERENT'}")
    return failures


def null_cases(ddl):
    """One case per argument of every routine of the script: NULL there, sample
    values elsewhere, a NULL result."""
    cases = []
    text = ddl.decode()
    for m in re.finditer(r"^CREATE FUNCTION (\"?\w+\"?)(?: \((.*)\))?\n", text, re.M):
        name, params = m.group(1).strip('"'), m.group(2)
        if name in OWN_NULL_RULE or not params:
            continue
        # Quoted, the call reaches the routine in every release: Firebird 6
        # calls its own ROUND, ABS, SIGN, MOD for the bare names.
        name = f'"{name}"'
        types = [p.split(" ", 1)[1] for p in params.split(", ")]
        for i in range(len(types)):
            values = ["NULL" if j == i else SAMPLE.get(t, "'x'") for j, t in enumerate(types)]
            case = case_files.Case(0, f"SELECT IIF({name}({', '.join(values)}) IS NULL, "
                                     f"'null', 'value') FROM RDB$DATABASE".encode())
            case.rows = [b"null"]
            cases.append(case)
    return cases


# A type of the other kind for each kind of the script's types, and one of
# neither kind.
OTHER_KIND = {"number": "VARCHAR(20)", "text": "INTEGER"}
NEITHER_KIND = ("DATE", "BOOLEAN")


def kind(sql_type):
    return "text" if sql_type.startswith("VARCHAR") else "number"


def routines(ddl):
    """(entry point, argument types, result type) of each routine the script
    declares, once for each entry point."""
    found = {}
    # (A quoted name's statement is a string of its block: quotes doubled.)
    for m in re.finditer(r"^CREATE FUNCTION \"?\w+\"?(?: \((.*)\))?\n  RETURNS (.*)\n"
                         r"  EXTERNAL NAME '{1,2}zbUdr!(\w+)'{1,2} ENGINE UDR'?;$", ddl.decode(), re.M):
        params, result, entry = m.groups()
        types = [p.split(" ", 1)[1] for p in params.split(", ")] if params else []
        found.setdefault(entry, (entry, types, result))
    return list(found.values())


def signature(types, result):
    return (f" ({', '.join(types)})" if types else "") + f" RETURNS {result}"


def wrong_declarations(ddl):
    """For every routine of the script: no arguments, one fewer, one more,
    each argument and the result of the other kind, the first argument and
    the result of neither kind. Each CREATE FUNCTION fails with the error
    naming the routine, the declaration and the one the routine takes."""
    cases = []
    for entry, types, result in routines(ddl):
        variants = []
        if types:
            variants.append(([], result))
        if len(types) > 1:
            variants.append((types[:-1], result))
        variants.append((types + ["INTEGER"], result))
        for i, t in enumerate(types):
            variants.append((types[:i] + [OTHER_KIND[kind(t)]] + types[i + 1:], result))
        variants.append((types, OTHER_KIND[kind(result)]))
        if types:
            variants.append(([NEITHER_KIND[0]] + types[1:], result))
        variants.append((types, NEITHER_KIND[1]))
        for declared, declared_result in variants:
            name = f"WRONG_{len(cases)}"
            params = ", ".join(f"P{n} {t}" for n, t in enumerate(declared))
            case = case_files.Case(f"{entry}{signature(declared, declared_result)}",
                                  f"CREATE FUNCTION {name}{f' ({params})' if params else ''} "
                                  f"RETURNS {declared_result} "
                                  f"EXTERNAL NAME 'zbUdr!{entry}' ENGINE UDR".encode())
            case.error = (f"zbUdr!{entry} is declared {name}{signature(declared, declared_result)}"
                          f"; the routine takes {entry}{signature(types, result)}").encode()
            cases.append(case)
    # None of them was declared.
    count = case_files.Case("no wrong declaration stored",
                           b"SELECT COUNT(*) FROM RDB$FUNCTIONS "
                           b"WHERE RDB$FUNCTION_NAME STARTING WITH 'WRONG_'")
    count.rows = [b"0"]
    return cases + [count]


def script_of(engine, name, ddl, cases):
    """The database, its declarations, and the cases."""
    return case_files.case_script(engine.create(name), ddl, cases)


def check(cases, output, where):
    sections = case_files.split_output(output)
    failures = 0
    preamble = [l for l in sections.get("preamble", []) if l.strip()]
    if preamble:
        failures += 1
        print("FAIL: set-up or declarations printed:")
        for l in preamble[:40]:
            print("   ", case_files.show(l))
    for i, case in enumerate(cases):
        got = [l.strip() for l in sections.get(str(i), [b"(no section)"]) if l.strip()]
        if case.error is not None:
            message = b"\n".join(got)
            ok = b"Statement failed" in message and case.error in message
            expected = b"error containing: " + case.error
        else:
            ok = got == case.rows
            expected = b"\n".join(case.rows) if case.rows else b"(no output)"
        if not ok:
            failures += 1
            print(f"FAIL {case.where}\n  query:    {case_files.show(case.sql)}")
            print("  expected: " + case_files.show(expected))
            print("  actual:   " + case_files.show(b"\n".join(got) if got else b"(no output)"))
    if "end" not in sections:
        failures += 1
        print("FAIL: isql did not reach the end of the script")
    print(f"{Path(where).name}: {len(cases) - min(failures, len(cases))} passed, "
          f"{failures} failed")
    return failures


def run_case_file(engine, path):
    _, cases = case_files.parse_cases(path, engine.release)
    ddl = engine.ddl("--udr")
    generated = null_cases(ddl)
    print(f"{len(generated)} generated NULL cases, {len(cases)} from {Path(path).name}")
    every = generated + cases
    _, out = engine.isql(script_of(engine, "cases", ddl, every), "cases")
    return check(every, out, path)


def run_declarations(engine, path):
    _, cases = case_files.parse_cases(path, engine.release)
    ddl = engine.ddl("--udr")
    generated = wrong_declarations(ddl)
    print(f"{len(generated) - 1} generated wrong declarations over {len(routines(ddl))} routines, "
          f"{len(cases)} cases from {Path(path).name}")
    every = generated + cases
    _, out = engine.isql(script_of(engine, "declarations", ddl, every), "declarations")
    return check(every, out, path)


def run_doubles(engine, path):
    rows = []
    for number, line in enumerate(Path(path).read_text().split("\n"), 1):
        if line.strip() and not line.startswith("#"):
            sql, params, expected = line.split("\t")
            rows.append((number, sql, params, expected))
    statements = "".join(f"{sql}\t{params}\n" for _, sql, params, _ in rows)
    answers = {}
    for name, options in (("legacy", ()), ("udr", ("--udr",))):
        database = engine.work / f"doubles_{name}.fdb"
        rc, out = engine.isql(engine.create(f"doubles_{name}") + engine.ddl(*options),
                              f"doubles_{name}")
        if rc != 0 or out.strip():
            print(f"FAIL: declaring the {name} database printed:\n{out.decode()}")
            return 1
        run = subprocess.run(engine.command([engine.args.doubles_client, str(database)]), env=engine.env,
                             input=statements.encode(), stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=300)
        answers[name] = run.stdout.decode("utf-8", "backslashreplace").split("\n")[:-1]
        if run.returncode != 0 or len(answers[name]) != len(rows):
            print(f"FAIL: the {name} run exited {run.returncode} after "
                  f"{len(answers[name])} of {len(rows)} statements:")
            print("\n".join(answers[name][-10:]))
            return 1
    failures = 0
    for (number, sql, params, expected), legacy, udr in zip(rows, answers["legacy"],
                                                             answers["udr"]):
        for name, got in (("legacy", legacy), ("udr", udr)):
            if got != expected:
                failures += 1
                print(f"FAIL {path}:{number} {name}: {sql} with ({params})\n"
                      f"  expected: {expected}\n  actual:   {got}")
    print(f"{Path(path).name}: {len(rows)} statements in both modules, {failures} failed")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True, help="zbUdf.so")
    parser.add_argument("--udr-module", required=True, help="libzbUdr.so")
    parser.add_argument("--ddl-tool", required=True)
    parser.add_argument("--engine", choices=EMBEDDED_ENGINES, default="fb3")
    parser.add_argument("--isql", help="the engine's isql (default: that of --engine)")
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    parser.add_argument("--charset", help="default character set of the databases")
    parser.add_argument("--dialect", type=int, choices=(1, 3), default=3,
                        help="diff: with 1, dialect-1 databases as well")
    parser.add_argument("--doubles-client", help="call_with_doubles, for the doubles mode")
    parser.add_argument("mode", choices=["diff", "cases", "declarations", "doubles"])
    parser.add_argument("file")
    args = parser.parse_args()
    args.selected = select_engine(args.engine)
    args.isql = args.isql or args.selected.isql
    if args.selected.release >= 6 and args.mode in ("diff", "doubles"):
        # Both compare the routines with the legacy functions.
        print(LEGACY_ON_FB6)
        return 77

    with work_directory("zbudr-engine-", args.keep) as work:
        engine = Engine(args, work)
        run = {"diff": run_diff, "cases": run_case_file, "declarations": run_declarations,
               "doubles": run_doubles}[args.mode]
        return 1 if run(engine, args.file) else 0


if __name__ == "__main__":
    sys.exit(main())
