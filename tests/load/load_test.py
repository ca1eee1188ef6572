#!/usr/bin/env python3
"""A private Firebird SuperServer under load from 16 connections at once.

A database of ROWS rows (200,000 by default) is built in the embedded engine
and every catalogue function is declared in it from the module's declaration
script. Six query families together call every one of its functions (text
results included): each query sums, per function, a 32-bit hash of the function's
answer over one slice of the rows, so that one wrong answer anywhere changes
the sum of its function. A single embedded run of all the queries gives the
reference answers.

Then the project's own server (tests/support/fb-server.sh) opens the same database
and CONNECTIONS isql-fb processes run at once, each running every family on
slices of its own (see plan()): one round touches every row and calls every
function. Two identical rounds run; every answer must equal the reference,
the server must still be up and answering afterwards, and its resident
memory after the second round must be within MEMORY_SLACK of the first.

  python3 -m tests.load.load_test --module build/zbUdf.so --ddl build/zbUdf.sql
      [--rows N] [--connections N] [--full] [--udr-dir DIR --udr-ddl FILE]

With --udr-dir and --udr-ddl a second database, declared from the external
routines' script, runs the same rounds against the same reference.
"""

import argparse
import os
import re
import subprocess
import sys
import time
from pathlib import Path

from tests.support.embedded import FB_SERVER, private_root, work_directory

MEMORY_SLACK = 0.05

# Each family: (name, [(function, expression)]). The expressions read the
# columns of T; every function of the catalogue appears at least once.
FAMILIES = [
    ("compare", [
        ("CMPFLOAT", "CMPFLOAT(D1, D2, BIN_AND(I2, 7))"),
        ("CMPINT", "CMPINT(I1, I2, BIN_AND(ID, 7))"),
        ("CMPSTR", "CMPSTR(S1, S2, BIN_AND(I2, 7))"),
        ("IIFF", "IIFF(BIN_AND(I1, 1), D1, D2)"),
        ("IIFI", "IIFI(BIN_AND(I2, 3), I1, ID)"),
        ("IIFS", "IIFS(BIN_AND(ID, 1), S1, S2)"),
    ]),
    ("text", [
        ("S_UPPER", "S_UPPER(S1)"),
        ("SUBSTR", "SUBSTR(S1, I2, BIN_AND(ID, 15) - 2)"),
        ("INSTR", "INSTR(S1, SUBSTRING('ab0 ' FROM 1 + BIN_AND(ID, 3) FOR 1 + BIN_AND(I2, 1)))"),
        ("LEN", "LEN(S1)"),
        ("TRIM", '"TRIM"(S1)'),
        ("LTRIM", "LTRIM(S1)"),
        ("RTRIM", "RTRIM(S1)"),
        ("EXTERNAL_REF", "EXTERNAL_REF(S1)"),
    ]),
    ("dates", [
        ("ENCODE_DATE", "ENCODE_DATE(BIN_AND(I1, 16383), BIN_AND(I2, 15), BIN_AND(ID, 31))"),
        ("DAY_OF_WEEK", "DAY_OF_WEEK(D1)"),
        ("DAY_", "DAY_(D1)"),
        ("MONTH_", "MONTH_(D1)"),
        ("YEAR_", "YEAR_(D1)"),
        ("DATE_TO_STR", "DATE_TO_STR(D1)"),
        ("STR_TO_DATE", "STR_TO_DATE(S2)"),
        ("ENCODE_TIME", "ENCODE_TIME(BIN_AND(I1, 31), BIN_AND(I2, 63), BIN_AND(ID, 63))"),
    ]),
    ("periods", [
        ("BEGIN_OF_PERIOD", "BEGIN_OF_PERIOD(D1, SUBSTRING('DMQYWx-' FROM 1 + BIN_AND(ID, 7) FOR 1))"),
        ("END_OF_PERIOD", "END_OF_PERIOD(D1, SUBSTRING('DMQYWx-' FROM 1 + BIN_AND(I1, 7) FOR 1))"),
        ("RANGEBEGIN", "RANGEBEGIN(BIN_AND(I1, 4194303) - 700000, BIN_AND(I2, 15))"),
        ("RANGEEND", "RANGEEND(BIN_AND(I1, 4194303) - 700000, BIN_AND(ID, 15))"),
    ]),
    ("numbers", [
        ("ABS", "ABS(D2)"),
        ("SIGN", "SIGN(D2)"),
        ("MOD", "MOD(I1, I2)"),
        ("ROUND", "ROUND(D2, BIN_AND(I2, 15) - 4)"),
        ("RND", "RND(D1, BIN_AND(ID, 7))"),
        ("SAFEDIV", "SAFEDIV(D2, I2, -1)"),
        ("NUM_TO_STR", "NUM_TO_STR(D2)"),
        ("STR_TO_NUM", "STR_TO_NUM(S2)"),
        ("FORMAT", "FORMAT(D2, BIN_AND(I2, 7), BIN_AND(ID, 3))"),
        ("FORMATFLOAT", "FORMATFLOAT(M, D2)"),
    ]),
    ("bits", [
        ("BIT_AND", "BIT_AND(I1, ID)"),
        ("BIT_OR", "BIT_OR(I1, I2)"),
        ("BIT_XOR", "BIT_XOR(I1, ID)"),
        ("BIT_NOT", "BIT_NOT(I1)"),
        ("CHKBIT", "CHKBIT(I1, I2)"),
        # The clock cannot match another run's: it must read as a time of
        # this century, whole seconds for NOW.
        ("NOW", "IIF(NOW() BETWEEN 45000 AND 80000, 1, 0)"),
        ("GETTICKCOUNT", "IIF(GETTICKCOUNT() <> 0, 1, 0)"),
    ]),
]

MASKS = ["0.00", "#,##0.00", "0,00~,.", "0.##~,_", "0.0~__''none''", "0,", "", "0.000#"]

# Deterministic rows from a linear congruential generator, in one block.
POPULATE = """
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, I1 INTEGER, I2 INTEGER,
  D1 DOUBLE PRECISION, D2 DOUBLE PRECISION, S1 VARCHAR(120), S2 VARCHAR(12), M VARCHAR(20));
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE i INTEGER = 0;
  DECLARE x BIGINT = 20101;
  DECLARE y BIGINT;
BEGIN
  WHILE (i < {rows}) DO
  BEGIN
    x = BIN_AND(x * 1103515245 + 12345, 2147483647);
    y = BIN_AND(x * 69069 + 1, 2147483647);
    INSERT INTO T VALUES (:i,
      CASE WHEN BIN_AND(:i, 127) = 1 THEN 2147483647 WHEN BIN_AND(:i, 127) = 2 THEN -2147483648
           ELSE :x * 2 - 2147483647 END,
      BIN_AND(:y, 63) - 16,
      BIN_AND(:x, 4194303) - 700000 + BIN_AND(:y, 1023) / 1024.0,
      CASE WHEN BIN_AND(:i, 255) = 3 THEN 0 ELSE (:y - 1073741824) / 7.0 / (1 + BIN_AND(:x, 65535)) END,
      LPAD('', BIN_AND(:x, 3), ' ') || IIF(BIN_AND(:y, 7) = 0, '00', '') || 'ab' ||
        ASCII_CHAR(224 + BIN_AND(:y / 8, 31)) || ' ' || :x || RPAD('', BIN_AND(:y / 64, 3), ' '),
      BIN_AND(:x / 8, 31) || '.' || BIN_AND(:y / 16, 15) || '.' || (1 + BIN_AND(:x / 256, 8191)),
      DECODE(BIN_AND(:i, 7), {masks}));
    i = i + 1;
  END
END^
SET TERM ;^
COMMIT;
"""

REF = re.compile(r"^(F\d+S\d+)\|(.*)$")


def family_query(f, lo, hi):
    name, calls = FAMILIES[f]
    sums = " || '|' || ".join(
        f"SUM(BIN_AND(HASH(COALESCE(CAST({expr} AS VARCHAR(64)), '~')), 4294967295))" for _, expr in calls)
    return (f"SELECT 'F{f}S{{s}}|' || COUNT(*) || '|' || {sums} FROM T WHERE ID BETWEEN {lo} AND {hi};")


def slice_bounds(rows, slices, s):
    per = (rows + slices - 1) // slices
    return s * per, min(rows, (s + 1) * per) - 1


def plan(connections, full):
    """(connection, family, slice) triples and the number of slices.

    By default the rows are cut into connections x families slices and each
    slice is run through one family: connection k runs family f on slice
    k * F + (f + k) mod F, so that together the connections call every
    function and touch every row, side by side running different families.
    With full, the rows are cut into one slice per connection and family f
    of connection k runs on slice (k + 5f) mod C: every row goes through
    every function (six times the calls).
    """
    nf = len(FAMILIES)
    if full:
        return [(k, f, (k + 5 * f) % connections) for k in range(connections) for f in range(nf)], connections
    return [(k, f, k * nf + (f + k) % nf) for k in range(connections) for f in range(nf)], connections * nf


def query(f, s, rows, slices):
    lo, hi = slice_bounds(rows, slices, s)
    return family_query(f, lo, hi).replace("{s}", str(s))


def connection_script(k, triples, rows, slices):
    lines = ["SET HEADING OFF;"]
    lines += [query(f, s, rows, slices) for (kk, f, s) in triples if kk == k]
    return "\n".join(lines) + "\n"


def parse(out):
    answers = {}
    for line in out.splitlines():
        m = REF.match(line.strip())
        if m:
            answers[m.group(1)] = m.group(2)
    return answers


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def run(cmd, env, stdin=None, timeout=600):
    r = subprocess.run(cmd, env=env, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       timeout=timeout)
    return r.returncode, r.stdout.decode("utf-8", "backslashreplace")


def declared_functions(ddl_text):
    return set(re.findall(r'(?:DECLARE EXTERNAL FUNCTION|CREATE (?:OR ALTER )?FUNCTION)\s+"?(\w+)"?',
                          ddl_text))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--module", required=True)
    p.add_argument("--ddl", required=True)
    p.add_argument("--rows", type=int, default=200000)
    p.add_argument("--connections", type=int, default=16)
    p.add_argument("--full", action="store_true", help="every row through every function")
    p.add_argument("--udr-dir")
    p.add_argument("--udr-ddl")
    p.add_argument("--keep", action="store_true")
    p.add_argument("--catalogue-table", required=True,
                   help="tests/signatures' program, which counts the catalogue's entries")
    args = p.parse_args()
    if bool(args.udr_dir) != bool(args.udr_ddl):
        sys.exit("--udr-dir and --udr-ddl go together")

    functions = {fn for _, calls in FAMILIES for fn, _ in calls}
    entries = int(subprocess.run([args.catalogue_table, "counts"], check=True,
                                 capture_output=True, text=True).stdout.split()[0])
    ddls = [("legacy", Path(args.ddl).read_text())]
    if args.udr_ddl:
        ddls.append(("udr", Path(args.udr_ddl).read_text()))
    for label, text in ddls:
        missing = declared_functions(text) - functions
        if missing or len(functions) != entries:
            sys.exit(f"the queries do not call every {label} function: missing {sorted(missing)}")

    started = time.monotonic()
    with work_directory("zbudf-load-", args.keep) as work:
        state = work / "server"
        failures = 0
        try:
            emb_env, module = private_root(work, args.module, udr_dir=args.udr_dir, name="embedded")
            udf = module.parent

            triples, slices = plan(args.connections, args.full)
            masks = ", ".join(f"{i}, '{m}'" for i, m in enumerate(MASKS))
            dbs = []
            for label, text in ddls:
                db = work / f"load-{label}.fdb"
                sql = (f"CREATE DATABASE '{db}' PAGE_SIZE 8192;\n" +
                       POPULATE.format(rows=args.rows, masks=masks) + text + "\nCOMMIT;\n")
                rc, out = run(["isql-fb", "-q", "-b"], emb_env, sql.encode())
                if rc != 0 or out.strip():
                    sys.exit(f"building the {label} database failed:\n{out[-2000:]}")
                dbs.append((label, db))
            built = time.monotonic()

            # The reference: every family on every slice, one embedded session.
            ref_sql = "SET HEADING OFF;\n" + "\n".join(
                query(f, s, args.rows, slices) for (_, f, s) in triples) + "\n"
            rc, out = run(["isql-fb", "-q", "-b", str(dbs[0][1])], emb_env, ref_sql.encode())
            reference = parse(out)
            if rc != 0 or len(reference) != len(triples):
                sys.exit(f"the embedded reference run failed:\n{out[-2000:]}")
            counted = sum(int(v.split("|")[0]) for v in reference.values())
            rows_per_pass = args.rows * (len(FAMILIES) if args.full else 1)
            if counted != rows_per_pass:
                sys.exit(f"the slices cover {counted} rows, not {rows_per_pass}")
            calls = sum(int(reference[f"F{f}S{s}"].split("|")[0]) * len(FAMILIES[f][1]) for (_, f, s) in triples)
            referenced = time.monotonic()

            subprocess.run(["bash", str(FB_SERVER), "start", str(state), str(udf)] +
                           ([args.udr_dir] if args.udr_dir else []), check=True)
            port = (state / "port").read_text().strip()
            pid = int((state / "pid").read_text().strip())
            cli_env = dict(os.environ, ISC_USER="SYSDBA",
                           ISC_PASSWORD=(state / "sysdba.password").read_text().strip())
            for v in ("FIREBIRD", "FIREBIRD_LOCK", "FIREBIRD_TMP"):
                cli_env.pop(v, None)
            scripts = []
            for k in range(args.connections):
                path = work / f"connection-{k}.sql"
                path.write_text(connection_script(k, triples, args.rows, slices))
                scripts.append(path)

            for label, db in dbs:
                rss = []
                for rnd in (1, 2):
                    t0 = time.monotonic()
                    procs = [subprocess.Popen(["isql-fb", "-q", "-b", "-i", str(s), f"127.0.0.1/{port}:{db}"],
                                              env=cli_env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                              stderr=subprocess.STDOUT) for s in scripts]
                    outs = [proc.communicate(timeout=600)[0].decode("utf-8", "backslashreplace") for proc in procs]
                    seconds = time.monotonic() - t0
                    answered = 0
                    for k, (proc, out) in enumerate(zip(procs, outs)):
                        got = parse(out)
                        if proc.returncode != 0 or len(got) != sum(1 for t in triples if t[0] == k):
                            failures += 1
                            print(f"FAIL {label} round {rnd} connection {k}: exit {proc.returncode}\n{out[-1500:]}")
                            continue
                        for key, value in got.items():
                            answered += 1
                            if value != reference[key]:
                                failures += 1
                                f = int(key[1:key.index("S")])
                                names = [fn for fn, _ in FAMILIES[f][1]]
                                mine, theirs = value.split("|"), reference[key].split("|")
                                wrong = [names[i - 1] for i in range(1, len(mine)) if mine[i] != theirs[i]]
                                print(f"FAIL {label} round {rnd} connection {k} {key}: wrong answers from {wrong}")
                    rss.append(rss_kib(pid))
                    print(f"{label} round {rnd}: {args.connections} connections, {args.rows} rows, "
                          f"{len(functions)} functions, {calls} calls; {answered} of {len(triples)} answers "
                          f"checked in {seconds:.1f} s; server RSS {rss[-1] / 1024:.1f} MiB")
                growth = (rss[1] - rss[0]) / rss[0]
                print(f"{label}: server RSS after round 2 is {100 * growth:+.2f}% of round 1")
                if growth > MEMORY_SLACK:
                    failures += 1
                    print(f"FAIL {label}: server memory grew by more than {100 * MEMORY_SLACK:.0f}%")

            # Still up, and still answering.
            rc, out = run(["isql-fb", "-q", "-b", f"127.0.0.1/{port}:{dbs[0][1]}"], cli_env,
                          b"SET HEADING OFF;\nSELECT 'up|' || LEN('abc') FROM RDB$DATABASE;\n")
            if rc != 0 or "up|3" not in out:
                failures += 1
                print(f"FAIL: the server does not answer after the rounds:\n{out[-1000:]}")
            elif not Path(f"/proc/{pid}").exists():
                failures += 1
                print("FAIL: the server process is gone")
            print(f"times: build {built - started:.1f} s, embedded reference {referenced - built:.1f} s, "
                  f"total {time.monotonic() - started:.1f} s")
        finally:
            subprocess.run(["bash", str(FB_SERVER), "stop", str(state)])
    if failures:
        sys.exit(f"{failures} failures")
    print("load: ok")


if __name__ == "__main__":
    main()
