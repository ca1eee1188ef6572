#!/usr/bin/env python3
"""Runs a file of SQL cases in the embedded Firebird engine with zbUdf loaded.

Each run builds a private Firebird root (scripts/embedded-root.sh), copies the
module into its UDF directory, creates a fresh database, declares every
catalogue function from the output of zbudf-ddl, feeds all cases to one
isql-fb session and compares what it prints with what each case expects.

Case file format:
  # comment                   ignored, as are blank lines
  %charset NAME               database character set and connection charset
  %dialect N                  SQL dialect of the database and the connection
                              (3 by default); in dialect 1 the declaration
                              scripts leave out the quoted names ("TRIM") and
                              print a line for each, which is expected
  %connection NAME            connection charset other than the database's set
  %declare NAME               declare from `zbudf-ddl --charset NAME` (text in
                              that character set); `%declare plain`, the
                              default, declares from the plain script;
                              `%declare udr` and `%declare udr:NAME` the
                              same as external routines (--udr-module)
  %include FILE [CODEC]       the lines of FILE (beside this one) in place,
                              converted from UTF-8 to the Python codec CODEC
                              when one is given (cp1251, latin-1, ...)
  %max-rss-mb N               the isql process must peak below N MiB
  %legacy                     the cases declare and call legacy functions of
                              their own beside the external routines
  SELECT ... ;                a statement: lines up to one ending with ';'
  EXECUTE BLOCK ... ^         a block: lines up to one holding only '^'
  = text                      one expected output row, blanks stripped
  ! text                      the statement fails with an error containing text,
                              after printing the rows listed before it, if any
  !fbN text                   the text of that error from Firebird N on, where
                              the engine words it otherwise (Firebird 5 gives
                              the length of a text too long for its type in
                              characters, Firebird 3 in bytes); after rows and
                              no "! text", the statement answers those rows
                              before Firebird N and fails from N on
A statement with no expectation must succeed without printing anything.
"""

import argparse
import re
import resource
import subprocess
import sys
from pathlib import Path

from embedded import (DIALECT1_ON_FB6, EMBEDDED_ENGINES, LEGACY_ON_FB6, engine_command, private_root, select_engine,
                      work_directory)

MARK = "@@zbudf-case"


class Case:
    def __init__(self, where, sql):
        self.where = where
        self.sql = sql
        self.rows = []
        self.error = None
        # The error text from each release on (0: every release) where they differ.
        self.errors = {}


class Settings:
    def __init__(self):
        self.charset = None
        self.dialect = 3
        self.connection = None
        self.declare = None
        self.max_rss = None
        self.legacy = False


def read_lines(path, codec=None, depth=0):
    """The lines of a case file as (where, bytes), includes expanded."""
    if depth > 4:
        sys.exit(f"{path}: includes nested too deeply")
    data = Path(path).read_bytes()
    if codec:
        try:
            data = data.decode("utf-8").encode(codec)
        except (UnicodeError, LookupError) as e:
            sys.exit(f"{path}: cannot convert to {codec}: {e}")
    lines = []
    for number, raw in enumerate(data.split(b"\n"), 1):
        line = raw.rstrip(b"\r")
        if line.strip().startswith(b"%include "):
            words = line.split()
            if len(words) not in (2, 3):
                sys.exit(f"{path}:{number}: %include FILE [CODEC]")
            inner = Path(path).parent / words[1].decode()
            inner_codec = words[2].decode() if len(words) == 3 else None
            lines.extend(read_lines(inner, inner_codec, depth + 1))
            continue
        lines.append((f"{path}:{number}", line))
    return lines


def parse_cases(path, release=3):
    """The settings and cases of a file, with each error as Firebird RELEASE
    words it."""
    settings = Settings()
    cases = []
    pending = []
    pending_where = ""
    in_block = False
    for where, line in read_lines(path):
        text = line.strip()
        if pending:
            pending.append(line)
            if (in_block and text == b"^") or (not in_block and text.endswith(b";")):
                sql = b"\n".join(pending)
                if in_block:
                    sql = sql.rstrip()[:-1].rstrip()
                else:
                    sql = sql.rstrip()[:-1]
                cases.append(Case(pending_where, sql))
                pending = []
            continue
        if not text or text.startswith(b"#"):
            continue
        if text.startswith(b"%charset "):
            settings.charset = text.split()[1].decode()
        elif text.startswith(b"%dialect "):
            settings.dialect = int(text.split()[1])
            if settings.dialect not in (1, 3):
                sys.exit(f"{where}: %dialect 1 or 3")
        elif text.startswith(b"%connection "):
            settings.connection = text.split()[1].decode()
        elif text.startswith(b"%declare "):
            name = text.split()[1].decode()
            settings.declare = None if name.lower() == "plain" else name
        elif text == b"%legacy":
            settings.legacy = True
        elif text.startswith(b"%max-rss-mb "):
            settings.max_rss = int(text.split()[1])
        elif text.startswith(b"= ") or text == b"=":
            if not cases:
                sys.exit(f"{where}: expectation before any statement")
            cases[-1].rows.append(line.lstrip()[1:].strip())
        elif text.startswith(b"! ") or re.match(rb"^!fb\d+ ", text):
            if not cases:
                sys.exit(f"{where}: expectation before any statement")
            head, _, message = text.partition(b" ")
            since = int(head[3:]) if len(head) > 1 else 0
            cases[-1].errors[since] = message.strip()
            cases[-1].error = cases[-1].errors[max(r for r in cases[-1].errors if r <= release)] \
                if any(r <= release for r in cases[-1].errors) else None
        else:
            pending = [line]
            pending_where = where
            in_block = text.upper().startswith(b"EXECUTE BLOCK")
            if not in_block and text.endswith(b";"):
                cases.append(Case(where, line.rstrip()[:-1]))
                pending = []
    if pending:
        sys.exit(f"{pending_where}: statement without an end")
    for case in cases:
        if case.error is not None and 0 not in case.errors:
            case.rows = []
    return settings, cases


def build_script(db, ddl, charset, cases, dialect=3):
    out = [f"SET SQL DIALECT {dialect};".encode()]
    create = f"CREATE DATABASE '{db}' USER 'SYSDBA'"
    if charset:
        create += f" DEFAULT CHARACTER SET {charset}"
    out.append((create + ";").encode())
    out.append(ddl)
    out.append(b"SET HEADING OFF;")
    out.append(b"SET TERM ^ ;")
    for i, case in enumerate(cases):
        out.append(f"SELECT '{MARK} {i}' FROM RDB$DATABASE^".encode())
        out.append(case.sql + b"^")
    out.append(f"SELECT '{MARK} end' FROM RDB$DATABASE^".encode())
    out.append(b"SET TERM ; ^")
    return b"\n".join(out) + b"\n"


def split_output(output):
    """Maps case index to the lines printed after its marker."""
    sections = {}
    current = "preamble"
    sections[current] = []
    for raw in output.split(b"\n"):
        line = raw.rstrip(b"\r")
        stripped = line.strip()
        if stripped.startswith(MARK.encode()):
            current = stripped.split()[1].decode()
            sections[current] = []
            continue
        sections[current].append(line)
    return sections


# What a declaration script prints in a dialect-1 database for each function
# it leaves out there.
LEFT_OUT = re.compile(rb"^\S+ not declared: a dialect-1 database cannot name it; ")


def set_up_output(lines, dialect):
    """The lines printed while the database was created and declared, less
    those the dialect explains."""
    lines = [l for l in lines if l.strip()]
    if dialect == 1:
        lines = [l for l in lines if not LEFT_OUT.match(l.strip())]
    return lines


def show(b):
    return b.decode("utf-8", "backslashreplace")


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
