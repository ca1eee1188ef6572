#!/usr/bin/env python3
"""Why the legacy suites skip on Firebird 6: a one-line module (one.c, a
function that returns 1) declared as a legacy UDF and called once answers 1
in the given reference engines (fb3, fb5) and ends Firebird 6's embedded
engine with a signal, the fault being the engine's (a null dereference in
UdfCallNode::execute), not the module's.

  python3 -m tests.fb6.legacy_crash --module one.so ENGINE...

Fails when an engine other than fb6 does not answer 1, and when fb6 no
longer ends: then the legacy suites can run there again (tests/support/
embedded.py, LEGACY_ON_FB6). Skips (77) where Firebird 6 is not built or
cannot run here.
"""

import argparse
import subprocess
import sys

from tests.support.embedded import engine_command, private_root, select_engine, work_directory

SQL = """CREATE DATABASE '{db}' USER 'SYSDBA';
DECLARE EXTERNAL FUNCTION ONE RETURNS INTEGER BY VALUE ENTRY_POINT 'one' MODULE_NAME 'zbUdf';
COMMIT;
SET LIST ON;
SELECT ONE() AS ANSWER FROM RDB$DATABASE;
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True, help="the one-line module, one.so")
    parser.add_argument("engines", nargs="+")
    args = parser.parse_args()
    failures = 0
    for name in args.engines:
        engine = select_engine(name)
        with work_directory("zbudf-one-") as work:
            # The module goes in as zbUdf.so, where the root allows UDFs.
            env, _ = private_root(work, args.module, tree=engine.tree)
            (work / "one.sql").write_text(SQL.format(db=work / "one.fdb"))
            run = subprocess.run(engine_command(engine, env, [engine.isql, "-q", "-i", str(work / "one.sql")]),
                                 env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, timeout=300)
        answered = run.returncode == 0 and "ANSWER 1" in " ".join(run.stdout.split())
        # The root's command reports the signal as 128 + its number.
        ended = run.returncode < 0 or run.returncode > 128
        if engine.release >= 6:
            ok = ended and not answered
            what = f"ended by a signal (exit {run.returncode})" if ended else f"exit {run.returncode}"
        else:
            ok = answered
            what = "answered 1" if answered else f"exit {run.returncode}"
        print(f"{'ok' if ok else 'FAIL'} {name}: the one-line UDF {what}")
        if not ok:
            print("   " + run.stdout.strip()[-400:].replace("\n", "\n   "))
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
