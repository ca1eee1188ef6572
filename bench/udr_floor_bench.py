#!/usr/bin/env python3
"""Instructions per call of external routines against their floors, in the
real embedded engine, counted by callgrind.

Started by bench/udr_floor_bench.sh (python3 -m bench.udr_floor_bench from
the project's root), which builds the modules first. In a
UTF8 database it declares the routines of libzbUdr.so as zbUdr-utf8.sql
declares them (zbudf-ddl --udr --charset UTF8) and, with exactly the same
declarations, the do-nothing routines of libzbFloor.so (bench/floor_udr.cpp), which lay out the same
messages and return the first text argument as it came, 0 or 0.0. For each
expression it runs SELECT COUNT(expression) over R and over 2R rows of one
table in isql-fb under valgrind --tool=callgrind, each in a process of its
own; the difference of the two totals over R is the cost of one row. The
same for COUNT(id), the bare row loop, is subtracted, so that each figure is
what one call costs the engine, the routine included, and the ratio of a
routine to its floor is what the frame and the library add to the engine's
own work for that call.

Texts: 250 and 180 Cyrillic letters (500 and 360 bytes of UTF-8), the
pattern of INSTR the last two letters of its text, masks and numbers as in
the SQL benchmark. Instruction counts do not depend on the machine's load;
figures only, nothing here asserts anything.
"""

import argparse
import concurrent.futures
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from bench.embedded_isql import EmbeddedIsql
from tests.support.embedded import private_root

LETTERS = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"

# The routines measured, by the name declared here and their entry point,
# and the floor declared beside each (its name and zbFloor entry point), or
# None. Their parameters and result are those zbudf-ddl --udr --charset
# UTF8 writes for the entry point (the script zbUdr-utf8.sql).
DECLARATIONS = [
    ("S_UPPER", "ZB_s_upper", "F_TEXT250", "text250_text"),
    ("IIFS", "ZB_iifs", "F_IIFS", "int_text250_text250_text"),
    ("TRIM_", "ZB_trim", "F_TEXT180", "text180_text"),
    ("LTRIM", "ZB_ltrim", None, None),
    ("RTRIM", "ZB_rtrim", None, None),
    ("SUBSTR", "ZB_substr", "F_SUBSTR", "text180_int_int_text"),
    ("LEN", "ZB_length", "F_LEN", "text_int"),
    ("INSTR", "ZB_instr", "F_INSTR", "text_text_int"),
    ("FORMATFLOAT", "ZB_formatfloat", "F_FORMATFLOAT", "text60_double_text"),
    ("STR_TO_NUM", "ZB_str_to_num", "F_STR_TO_NUM", "text18_double"),
]

# What is measured: a name, the routine's expression, its floor's.
CASES = [
    ("S_UPPER, 250 Cyrillic letters", "S_UPPER(s250)", "F_TEXT250(s250)"),
    ("IIFS, 250 Cyrillic letters", "IIFS(1, s250, s250)", "F_IIFS(1, s250, s250)"),
    ("TRIM, 180 Cyrillic letters", "TRIM_(s180)", "F_TEXT180(s180)"),
    ("LTRIM, 180 Cyrillic letters", "LTRIM(s180)", "F_TEXT180(s180)"),
    ("RTRIM, 180 Cyrillic letters", "RTRIM(s180)", "F_TEXT180(s180)"),
    ("SUBSTR(s, 1, 180), 180 Cyrillic letters", "SUBSTR(s180, 1, 180)", "F_SUBSTR(s180, 1, 180)"),
    ("LEN, 180 Cyrillic letters", "LEN(s180)", "F_LEN(s180)"),
    ("INSTR, 180 Cyrillic letters", "INSTR(s180, p)", "F_INSTR(s180, p)"),
    ("FORMATFLOAT", "FORMATFLOAT(mask, x)", "F_FORMATFLOAT(mask, x)"),
    ("STR_TO_NUM", "STR_TO_NUM(ns)", "F_STR_TO_NUM(ns)"),
]

TABLE = """
CREATE TABLE t (id INTEGER, s250 VARCHAR(250), s180 VARCHAR(180), p VARCHAR(180),
                mask VARCHAR(20), x DOUBLE PRECISION, ns VARCHAR(18));
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE k INTEGER = 0;
  DECLARE a VARCHAR(250);
  DECLARE b VARCHAR(180);
BEGIN
  WHILE (k < {rows}) DO
  BEGIN
    k = k + 1;
    a = SUBSTRING('{letters}' FROM MOD(k, 33) + 1) || '{letters}';
    a = SUBSTRING(a || a || a || a || a || a || a || a FROM 1 FOR 250);
    b = SUBSTRING(a FROM 1 FOR 180);
    INSERT INTO t VALUES (:k, :a, :b, SUBSTRING(:b FROM 179 FOR 2),
      DECODE(MOD(:k, 7), 0, '0.00', 1, '0,00~,.', 2, '0.##~,_', 3, '#,##0.00',
             4, '0.0~__''none''', 5, '0,', ''),
      (MOD(:k * 7919, 2000001) - 1000000) / POWER(10e0, MOD(:k, 7)),
      (MOD(:k * 7919, 200001) - 100000) || '.' || MOD(:k, 1000));
  END
END^
SET TERM ; ^
COMMIT;
"""

SUMMARY = re.compile(rb"^summary:\s*(\d+)", re.MULTILINE)


# "(A ...) RETURNS ..." of a CREATE FUNCTION of the script, by entry point;
# the quotes of a declaration inside EXECUTE STATEMENT come doubled.
SIGNATURE = re.compile(r"CREATE FUNCTION \S+ (\(.*?\)\s+RETURNS .*?)\s+EXTERNAL NAME '+zbUdr!(\w+)'",
                       re.DOTALL)


def declarations(ddl_tool, udf):
    script = subprocess.run([ddl_tool, "--udr", "--charset", "UTF8", udf], check=True,
                            capture_output=True, text=True).stdout
    signatures = {entry: " ".join(signature.split()) for signature, entry in SIGNATURE.findall(script)}
    out = []
    for name, entry, floor, floor_entry in DECLARATIONS:
        signature = signatures[entry]
        out.append(f"CREATE FUNCTION {name} {signature} "
                   f"EXTERNAL NAME 'zbUdr!{entry}' ENGINE UDR;")
        if floor:
            out.append(f"CREATE FUNCTION {floor} {signature} "
                       f"EXTERNAL NAME 'zbFloor!{floor_entry}' ENGINE UDR;")
    return "\n".join(out) + "\nCOMMIT;\n"


class Engine(EmbeddedIsql):
    def __init__(self, work, isql, env, valgrind):
        super().__init__(work, isql, env, charset="UTF8")
        self.valgrind = valgrind

    def instructions(self, db, expression, rows, tag):
        """Instructions callgrind counts for one isql process that runs
        SELECT COUNT(expression) over the first `rows` rows, in a copy of
        the database of its own (the embedded engine opens a database in one
        process at a time)."""
        copy = self.work / f"{tag}.fdb"
        shutil.copy(db, copy)
        script = self.work / f"{tag}.sql"
        script.write_text(f"SELECT COUNT({expression}) FROM t WHERE id <= {rows};\n")
        out_file = self.work / f"{tag}.callgrind"
        command = [self.valgrind, "--tool=callgrind", f"--callgrind-out-file={out_file}",
                   self.isql, "-q", "-ch", "UTF8", "-i", str(script), str(copy)]
        result = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0 or b"Statement failed" in result.stdout:
            sys.exit(f"{expression}: isql failed under callgrind:\n"
                     + result.stdout.decode("utf-8", "replace")[-3000:])
        m = SUMMARY.search(out_file.read_bytes())
        if not m:
            sys.exit(f"{out_file}: no summary line")
        out_file.unlink()
        copy.unlink()
        return int(m.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--udr", required=True, help="libzbUdr.so")
    parser.add_argument("--floor", required=True, help="libzbFloor.so")
    parser.add_argument("--udf", required=True, help="zbUdf.so (the root's UDF folder)")
    parser.add_argument("--ddl-tool", required=True, help="zbudf-ddl, which writes the declarations")
    parser.add_argument("--rows", type=int, default=1000, help="R: the runs take R and 2R rows")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--isql", default=shutil.which("isql-fb") or "isql-fb")
    parser.add_argument("--valgrind", default=shutil.which("valgrind") or "valgrind")
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    args = parser.parse_args()

    work = Path(tempfile.mkdtemp(prefix="zbudf-floorbench-"))
    try:
        udr_dir = work / "udr"
        udr_dir.mkdir()
        shutil.copy(args.udr, udr_dir / "libzbUdr.so")
        shutil.copy(args.floor, udr_dir / "libzbFloor.so")
        env, _ = private_root(work, args.udf, udr_dir=udr_dir)
        engine = Engine(work, args.isql, env, args.valgrind)
        db = work / "bench.fdb"
        engine.run(f"CREATE DATABASE '{db}' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
                   + TABLE.format(rows=2 * args.rows, letters=LETTERS) + declarations(args.ddl_tool, args.udf))
        # Every expression once outside callgrind: each must answer.
        check = "SET HEADING OFF;\n" + "".join(
            f"SELECT COUNT({e}) FROM t;\n" for _, r, f in CASES for e in (r, f))
        engine.run(check, db, "check")

        expressions = ["id"] + sorted({e for _, r, f in CASES for e in (r, f)})
        jobs = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for n, e in enumerate(expressions):
                for rows in (args.rows, 2 * args.rows):
                    jobs.append((e, rows, pool.submit(engine.instructions, db, e, rows,
                                                      f"q{n}_{rows}")))
            totals = {(e, rows): job.result() for e, rows, job in jobs}
        per_row = {e: (totals[(e, 2 * args.rows)] - totals[(e, args.rows)]) / args.rows
                   for e in expressions}
        loop = per_row["id"]

        print(f"Instructions per call, callgrind, Firebird 3 embedded, UTF8 database; "
              f"{args.rows} and {2 * args.rows} rows, the bare row loop "
              f"(COUNT(id), {loop:,.0f} a row) subtracted.")
        print()
        print("| routine | instructions | its floor | floor instructions | × floor |")
        print("|---|---:|---|---:|---:|")
        for name, routine, floor in CASES:
            r = per_row[routine] - loop
            f = per_row[floor] - loop
            print(f"| {name} | {r:,.0f} | `{floor}` | {f:,.0f} | {r / f:.2f} |")
    finally:
        if args.keep:
            print(f"work directory kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
