#!/usr/bin/env python3
"""Per-row cost of every catalogue function in the real embedded engine.

Started by bench/sql_bench.sh (python3 -m bench.sql_bench from the project's
root), which builds the modules first. Over one
table of N rows (1,000,000 by default) it times, in isql-fb with SET STATS,
SELECT COUNT(expression) FROM bench for each function: as a legacy UDF, as
an external routine (UDR), and the nearest
Firebird built-in where there is one. The bare row loop (SELECT COUNT(*)
over the same rows, timed before and after in the same session, the faster
of the two) is subtracted, so each figure is the cost of one call. Each
legacy and UDR figure is also given as a ratio to a do-nothing legacy UDF
declared for the run (entry point ZB_rand, which does no work), the floor of
the legacy calling mechanism, timed in turn with that function's legacy
query in the same isql session, so that the machine's drift over the run
does not enter the ratio.

Figures only: nothing here asserts a time.
"""

import argparse
import os
import platform
import re
import shutil
import sys
import tempfile
import time
from pathlib import Path

from bench.embedded_isql import EmbeddedIsql
from tests.support.embedded import private_root

# The table: every argument a column, so that no built-in runs inside the
# timed expressions. Values vary from row to row: numbers with 0 to 6
# decimals and both signs, serial dates from 1900 to 2100 with a time of
# day, texts with and without blanks around, every period letter and code,
# the masks of the FORMATFLOAT table in docs/functions.md.
TABLE = """
CREATE TABLE bench (
  i1 INTEGER, i2 INTEGER, nd INTEGER, op INTEGER, cond INTEGER, bitn INTEGER,
  yr INTEGER, mo INTEGER, dy INTEGER, hh INTEGER, mi INTEGER,
  code INTEGER, dn INTEGER,
  x DOUBLE PRECISION, y DOUBLE PRECISION, dt DOUBLE PRECISION, dd DATE,
  s VARCHAR(40), p VARCHAR(10), ds VARCHAR(12), ns VARCHAR(18),
  per VARCHAR(1), mask VARCHAR(20));
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE k INTEGER = 0;
  DECLARE serial DOUBLE PRECISION;
BEGIN
  WHILE (k < {rows}) DO
  BEGIN
    k = k + 1;
    serial = 1 + MOD(k * 37, 73000) + MOD(k * 7, 86400) / 86400e0;
    INSERT INTO bench VALUES (
      MOD(:k * 7919, 200001) - 100000, MOD(:k, 7) + 1, MOD(:k, 7), MOD(:k, 8), MOD(:k, 2), MOD(:k, 40),
      1900 + MOD(:k, 200), MOD(:k, 12) + 1, MOD(:k, 28) + 1, MOD(:k, 24), MOD(:k, 60),
      MOD(:k, 9) + 1, CAST(FLOOR(:serial) AS INTEGER),
      (MOD(:k * 7919, 2000001) - 1000000) / POWER(10e0, MOD(:k, 7)), MOD(:k, 5) - 2, :serial,
      DATEADD(CAST(FLOOR(:serial) AS INTEGER) DAY TO DATE '1899-12-30'),
      IIF(MOD(:k, 3) = 0, '  ', '') || 'Text ' || :k || ' abc' || IIF(MOD(:k, 2) = 0, '   ', ''),
      IIF(MOD(:k, 2) = 0, 'abc', '' || MOD(:k, 10)),
      LPAD(MOD(:k, 28) + 1, 2, '0') || '.' || LPAD(MOD(:k, 12) + 1, 2, '0') || '.' || (1900 + MOD(:k, 200)),
      (MOD(:k * 7919, 200001) - 100000) || '.' || MOD(:k, 1000),
      SUBSTRING('DMQYW' FROM MOD(:k, 5) + 1 FOR 1),
      DECODE(MOD(:k, 7), 0, '0.00', 1, '0,00~,.', 2, '0.##~,_', 3, '#,##0.00',
             4, '0.0~__''none''', 5, '0,', ''));
  END
END^
SET TERM ; ^
COMMIT;
"""

# Catalogue name: (expression, nearest built-in or None). The same
# expression serves the legacy UDF and the external routine.
FUNCTIONS = [
    ("CMPFLOAT", "CMPFLOAT(x, y, op)", None),
    ("CMPINT", "CMPINT(i1, i2, op)", None),
    ("CMPSTR", "CMPSTR(s, p, op)", None),
    ("IIFF", "IIFF(cond, x, y)", "IIF(cond <> 0, x, y)"),
    ("IIFI", "IIFI(cond, i1, i2)", "IIF(cond <> 0, i1, i2)"),
    ("IIFS", "IIFS(cond, s, p)", "IIF(cond <> 0, s, p)"),
    ("S_UPPER", "S_UPPER(s)", "UPPER(s)"),
    ("BEGIN_OF_PERIOD", "BEGIN_OF_PERIOD(dt, per)", "DATEADD(dy DAY TO dd)"),
    ("END_OF_PERIOD", "END_OF_PERIOD(dt, per)", "DATEADD(dy DAY TO dd)"),
    ("STR_TO_DATE", "STR_TO_DATE(ds)", None),
    ("DATE_TO_STR", "DATE_TO_STR(dt)", None),
    ("NUM_TO_STR", "NUM_TO_STR(x)", None),
    ("STR_TO_NUM", "STR_TO_NUM(ns)", None),
    ("FORMAT", "FORMAT(x, 8, nd)", None),
    ("ENCODE_DATE", "ENCODE_DATE(yr, mo, dy)", None),
    ("DAY_OF_WEEK", "DAY_OF_WEEK(dt)", "EXTRACT(WEEKDAY FROM dd)"),
    ("DAY_", "DAY_(dt)", "EXTRACT(DAY FROM dd)"),
    ("MONTH_", "MONTH_(dt)", "EXTRACT(MONTH FROM dd)"),
    ("YEAR_", "YEAR_(dt)", "EXTRACT(YEAR FROM dd)"),
    ("ABS", "ABS(x)", "ABS(x)"),
    ("SIGN", "SIGN(x)", "SIGN(x)"),
    ("MOD", "MOD(i1, i2)", "MOD(i1, i2)"),
    ("ROUND", "ROUND(x, nd)", "ROUND(x, nd)"),
    ("BIT_AND", "BIT_AND(i1, i2)", "BIN_AND(i1, i2)"),
    ("BIT_OR", "BIT_OR(i1, i2)", "BIN_OR(i1, i2)"),
    ("BIT_XOR", "BIT_XOR(i1, i2)", "BIN_XOR(i1, i2)"),
    ("BIT_NOT", "BIT_NOT(i1)", "BIN_NOT(i1)"),
    ("SUBSTR", "SUBSTR(s, i2, 5)", "SUBSTRING(s FROM i2 FOR 5)"),
    ("INSTR", "INSTR(s, p)", "POSITION(p IN s)"),
    ("LEN", "LEN(s)", "CHAR_LENGTH(s)"),
    ("TRIM", '"TRIM"(s)', "TRIM(s)"),
    ("LTRIM", "LTRIM(s)", "TRIM(LEADING FROM s)"),
    ("RTRIM", "RTRIM(s)", "TRIM(TRAILING FROM s)"),
    ("EXTERNAL_REF", "EXTERNAL_REF(s)", None),
    ("RANGEBEGIN", "RANGEBEGIN(dn, code)", None),
    ("RANGEEND", "RANGEEND(dn, code)", None),
    ("CHKBIT", "CHKBIT(i1, bitn)", None),
    ("SAFEDIV", "SAFEDIV(x, y, 0)", None),
    ("RND", "RND(x, nd)", "ROUND(x, nd)"),
    ("ENCODE_TIME", "ENCODE_TIME(hh, mi, dy)", None),
    ("NOW", "NOW()", None),
    ("GETTICKCOUNT", "GETTICKCOUNT()", None),
    ("FORMATFLOAT", "FORMATFLOAT(mask, x)", None),
]

NOP = "ZB_NOP()"
NOP_DECLARATION = ("DECLARE EXTERNAL FUNCTION ZB_NOP RETURNS INTEGER BY VALUE "
                   "ENTRY_POINT 'ZB_rand' MODULE_NAME 'zbUdf';\nCOMMIT;\n")
ELAPSED = re.compile(rb"Elapsed time\s*=\s*([0-9.]+)\s*sec")


class Engine(EmbeddedIsql):
    def __init__(self, work, isql, env):
        super().__init__(work, isql, env)

    def per_call(self, db, expression, rows, repeat, beside=None):
        """Seconds per row of COUNT(expression) beyond the bare row loop, and
        the bare loop's per row. With `beside`, that expression is timed in
        turn with the first in the same session, and its seconds per row
        come third: a ratio of the two is then free of the machine's drift
        between one function and the next."""
        bare = "SELECT COUNT(*) FROM bench;"
        timed = [f"SELECT COUNT({expression}) FROM bench;"]
        if beside:
            timed.append(f"SELECT COUNT({beside}) FROM bench;")
        step = 1 + len(timed)
        script = ("SET STATS ON;\n" + bare + "\n" + "\n".join([bare, *timed] * repeat) + "\n" +
                  bare + "\n")
        times = [float(t) for t in ELAPSED.findall(self.run(script, db))]
        if len(times) != step * repeat + 2:
            sys.exit(f"expected {step * repeat + 2} timings from isql, got {len(times)}")
        body = times[1:-1]
        loop = min(min(body[0::step]), times[-1])  # the bare loops after the warm-up
        call = min(body[1::step])
        if not beside:
            return (call - loop) / rows, loop / rows
        return (call - loop) / rows, loop / rows, (min(body[2::step]) - loop) / rows


def declared_names(script):
    names = set()
    for m in re.finditer(r'^(?:DECLARE EXTERNAL FUNCTION|CREATE FUNCTION)\s+("?)([A-Z_]+)\1',
                         script, re.MULTILINE):
        names.add(m.group(2))
    return names


def fmt_us(seconds):
    return f"{seconds * 1e6:.3f}"


def machine():
    cpu = "unknown CPU"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return f"{os.cpu_count()} cores, {cpu}, Linux {platform.release()}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=1,
                        help="time each query this many times and keep the fastest")
    parser.add_argument("--only", help="comma-separated catalogue names to time (default: all)")
    parser.add_argument("--udf", required=True, help="zbUdf.so")
    parser.add_argument("--udf-ddl", required=True, help="zbUdf.sql")
    parser.add_argument("--udr", help="libzbUdr.so (adds the UDR column)")
    parser.add_argument("--udr-ddl", help="zbUdr.sql")
    parser.add_argument("--work", help="work directory (default: a new one under /tmp, removed after)")
    parser.add_argument("--isql", default=shutil.which("isql-fb") or "isql-fb")
    args = parser.parse_args()
    if args.rows < 1000 or args.repeat < 1:
        parser.error("--rows must be at least 1000 and --repeat at least 1")
    if bool(args.udr) != bool(args.udr_ddl):
        parser.error("--udr and --udr-ddl go together")

    udf_ddl = Path(args.udf_ddl).read_text()
    udr_ddl = Path(args.udr_ddl).read_text() if args.udr_ddl else None
    known = {name for name, _, _ in FUNCTIONS}
    if declared_names(udf_ddl) != known:
        sys.exit(f"{args.udf_ddl} declares other functions than this benchmark knows: "
                 f"{sorted(declared_names(udf_ddl) ^ known)}")
    if udr_ddl is not None and declared_names(udr_ddl) != known:
        sys.exit(f"{args.udr_ddl} declares other functions than this benchmark knows: "
                 f"{sorted(declared_names(udr_ddl) ^ known)}")
    selected = FUNCTIONS
    if args.only:
        wanted = {n.strip().upper() for n in args.only.split(",")}
        unknown = wanted - known
        if unknown:
            parser.error(f"unknown functions: {sorted(unknown)}")
        selected = [f for f in FUNCTIONS if f[0] in wanted]

    made_work = args.work is None
    work = Path(args.work) if args.work else Path(tempfile.mkdtemp(prefix="zbudf-sqlbench-"))
    work.mkdir(parents=True, exist_ok=True)
    try:
        env, _ = private_root(work, args.udf, udr_module=args.udr)
        # A page cache that holds the whole table, so that every pass reads
        # the same pages from memory.
        with open(work / "root" / "firebird.conf", "a") as conf:
            conf.write("\nDefaultDbCachePages = 32768\n")
        engine = Engine(work, args.isql, env)

        started = time.monotonic()
        print(f"Filling a table of {args.rows:,} rows ...", flush=True)
        base = work / "base.fdb"
        engine.run(f"CREATE DATABASE '{base}' USER 'SYSDBA' PAGE_SIZE 16384;\n"
                   + TABLE.format(rows=args.rows))
        databases = {"legacy": work / "legacy.fdb", "builtin": work / "builtin.fdb"}
        if udr_ddl is not None:
            databases["udr"] = work / "udr.fdb"
        for db in databases.values():
            shutil.copy(base, db)
        base.unlink()
        engine.run(udf_ddl + "\n" + NOP_DECLARATION, databases["legacy"])
        if udr_ddl is not None:
            engine.run(udr_ddl + "\nCOMMIT;\n", databases["udr"])
        print(f"  done in {time.monotonic() - started:.0f} s", flush=True)

        nop_before, loop = engine.per_call(databases["legacy"], NOP, args.rows, args.repeat)
        print(f"do-nothing legacy UDF (ZB_rand): {fmt_us(nop_before)} µs per call; "
              f"bare row loop {fmt_us(loop)} µs per row", flush=True)

        results = []
        for number, (name, expression, builtin) in enumerate(selected, 1):
            legacy, _, nop = engine.per_call(databases["legacy"], expression, args.rows,
                                             args.repeat, beside=NOP)
            udr = None
            if udr_ddl is not None:
                udr, _ = engine.per_call(databases["udr"], expression, args.rows, args.repeat)
            native = None
            if builtin:
                native, _ = engine.per_call(databases["builtin"], builtin, args.rows, args.repeat)
            results.append((name, legacy, nop, udr, builtin, native))
            line = (f"[{number:2}/{len(selected)}] {name:<16} legacy {fmt_us(legacy)} µs "
                    f"(do-nothing beside it {fmt_us(nop)} µs)")
            if udr is not None:
                line += f", UDR {fmt_us(udr)} µs"
            if builtin:
                line += f", {builtin} {fmt_us(native)} µs"
            print(line, flush=True)

        nop_after, _ = engine.per_call(databases["legacy"], NOP, args.rows, args.repeat)
        print(f"do-nothing legacy UDF again: {fmt_us(nop_after)} µs per call")
        print()
        print(f"{args.rows:,} rows, {time.strftime('%Y-%m-%d')}, {machine()}; "
              f"Firebird {firebird_version(engine, databases['legacy'])} embedded.")
        print(f"µs per call, the bare row loop ({fmt_us(loop)} µs per row) subtracted; "
              f"ratios to the do-nothing legacy UDF timed in turn with each function in the "
              f"same session (on its own: {fmt_us(nop_before)} µs before the functions, "
              f"{fmt_us(nop_after)} µs after).")
        print()
        header = "| function | legacy UDF µs | × do-nothing |"
        rule = "|---|---:|---:|"
        if udr_ddl is not None:
            header += " UDR µs | UDR × do-nothing |"
            rule += "---:|---:|"
        header += " nearest built-in | built-in µs |"
        rule += "---|---:|"
        print(header)
        print(rule)
        def ratio(v, to):
            return f"{v / to:.2f}" if to > 0 else "n/a"

        for name, legacy, nop, udr, builtin, native in results:
            row = f"| {name} | {fmt_us(legacy)} | {ratio(legacy, nop)} |"
            if udr_ddl is not None:
                row += f" {fmt_us(udr)} | {ratio(udr, nop)} |"
            row += f" {'`' + builtin + '`' if builtin else '—'} | {fmt_us(native) if builtin else '—'} |"
            print(row)
        print()
        print(f"Whole run: {time.monotonic() - started:.0f} s")
    finally:
        if made_work:
            shutil.rmtree(work, ignore_errors=True)


def firebird_version(engine, db):
    out = engine.run("SET HEADING OFF;\nSELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') "
                     "FROM RDB$DATABASE;\n", db)
    return out.decode().strip() or "?"


if __name__ == "__main__":
    main()
