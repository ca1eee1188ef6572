#!/usr/bin/env python3
"""The scripts that work on what a database declares, run in the real engine:
the switch to the external routines (zbudf-ddl --udr --alter) and the two
drop scripts, with the create scripts that come before them.

  python3 -m tests.migrate.run_migrate --module zbUdf.so --udr-module libzbUdr.so
      --ddl-tool zbudf-ddl [--engine fb3 | fb4 | fb5] [--dialect 3 | 1] [--keep]

For each character set of CONFIGURATIONS a fresh database of the dialect goes
through each scenario, a list of isql sessions, each with the exit status,
the lines and the errors it must give:

  hand      functions declared by hand under names of their own (MY_ROUND on
            ZB_round, FORMAT_WIDE with its longer result, text without a set
            and in NONE, ...), LEN and BIT_AND as the script declares them, one
            declared wrongly and a few that are not the module's, with a view,
            a procedure and a trigger over them: the drop script of the
            external routines finds nothing, the switch switches all but the
            wrong one, answers before and after are the same (the NULL rules
            aside, and text in UTF8, which the routines count in characters
            where the legacy functions counted bytes), a second switch finds
            nothing, the legacy drop script finds nothing, the routines' drop
            script keeps what the view, procedure and trigger use and names
            them, then drops everything of the module and nothing else; a
            user granted EXECUTE on a function keeps it;
  script    the shipped create script with a view and a procedure: every
            function switched, the same answers (UTF8 text aside), the
            routines dropped;
  removal   the shipped create script with a view and a procedure, removed
            with the legacy drop script;
  routines  the shipped external-routine script, which the switch and the
            legacy drop script leave alone and its drop script removes;
  busy      a second attachment that has run procedures over the functions
            (one in NONE, which a UTF8 database switches to UTF8) stays
            connected: the switch and the legacy drop script change nothing
            and say so, its next calls answer as before (the engine could
            spin them forever after a switch), and the switch runs once it
            has left;
  indexes   expression indexes over LEN, a CHECK constraint and a computed
            column: the switch rebuilds the indexes, an indexed query gives
            the rows of a natural scan, a UNIQUE index whose keys collide
            once LEN counts characters is named; the drop script names the
            constraint and the column as written;
  refusals  the switch without the UDR module, in a read-only database and
            as a user without the right: nothing changes, one line says why;
  exports   hand declarations on getparam, getudf and ZB_datetime_to_str,
            which the switch names and the legacy drop script drops;
  packages  a package beside the routines: a view over its own LEN keeps no
            standalone function, its routine of the module is named until
            the package goes;
  back      the way back (zbudf-ddl --alter) with a view, a procedure, a
            trigger, a computed column, an expression index and a grant:
            switch, way back, switch, way back (refused in a read-only
            database; a name of the user's taken), the answers the legacy
            ones after each way back and the routines' after each switch; a
            database switched back answers and backs up with gbak where the
            UDR module is missing, and the legacy drop script leaves
            nothing of the module.

Two attachments at once need an engine that shares a database between
processes: Firebird 3 in a second private root in Classic mode, Firebird 4
with ServerMode = Classic in its overlay.

Firebird 3 is this machine's embedded engine in a private root, Firebird 5
the embedded engine of the tree scripts/firebird-build.sh builds (skipped,
77, without its source tarball); Firebird 4 an overlay of the Debian 13 root
of tests/support/debian-root.sh, which needs root (exit 77, skipped, where it
cannot run).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
from collections import namedtuple
from pathlib import Path

from tests.support.embedded import DEBIAN_ROOT, FIREBIRD_CONF, private_root, select_engine, work_directory


# What S_UPPER makes of 'ёжик', 'ёж' and 'Mixed ёж' and LEN counts in them:
# the letters, or the UTF-8 bytes read as Windows-1251 ones.
Text = namedtuple("Text", "upper upper_short length mixed")
LETTERS = Text("ЁЖИК", "ЁЖ", "4", "MIXED ЁЖ 8")
UTF8_BYTES = Text("ёжШЪ", "ёж", "8", "MIXED ёж 10")
# How a text declared one way answers before the switch and after it, and
# what the switch's line says of it after "text in ".
Texts = namedtuple("Texts", "before after line")
# The UTF-8 of a UTF8 database: bytes to the legacy functions, characters to
# the external routines.
IN_CHARACTERS = Texts(UTF8_BYTES, LETTERS, "UTF8: counted in characters")

# A database's default character set, the connection's, the codec of the
# bytes isql reads and prints, the set the functions' text is declared in
# (None: none named, so the database's default), and the answers of text as
# the script declares it, declared without a set, and declared NONE.
Config = namedtuple("Config", "name database connection codec declare script default none")
CONFIGURATIONS = (
    # A UTF8 database declared from the WIN1251 script, as the manual says.
    Config("utf8", "UTF8", "UTF8", "utf-8", "WIN1251", script=Texts(LETTERS, LETTERS, "WIN1251"),
           default=IN_CHARACTERS,
           none=Texts(UTF8_BYTES, LETTERS, "UTF8 (declared in NONE): counted in characters")),
    # Declared from the plain script: the functions get UTF-8 bytes, which
    # the external routines read in characters.
    Config("utf8_plain", "UTF8", "UTF8", "utf-8", None, script=IN_CHARACTERS, default=IN_CHARACTERS,
           none=Texts(UTF8_BYTES, LETTERS, "UTF8 (declared in NONE): counted in characters")),
    # Text in NONE gets the UTF-8 bytes of the connection's text, before the
    # switch and after it.
    Config("win1251", "WIN1251", "UTF8", "utf-8", None, script=Texts(LETTERS, LETTERS, "WIN1251"),
           default=Texts(LETTERS, LETTERS, "WIN1251"),
           none=Texts(UTF8_BYTES, UTF8_BYTES, "NONE")),
    # Windows-1251 bytes stored as they come.
    Config("none", "NONE", "WIN1251", "cp1251", None, script=Texts(LETTERS, LETTERS, "NONE"),
           default=Texts(LETTERS, LETTERS, "NONE"), none=Texts(LETTERS, LETTERS, "NONE")),
)

SWITCHED = "switched to the external routine zbUdr!"
LEFT_OUT_TRIM = "TRIM not declared: a dialect-1 database cannot name it; use the engine's own TRIM"


class Embedded:
    """An embedded engine in a private root: this machine's, or a tree's."""

    def __init__(self, work, args):
        self.work = work
        engine = select_engine(args.engine)
        self.program = engine.isql
        self.env, module = private_root(work, args.module, udr_module=args.udr_module,
                                        tree=engine.tree)
        tree = {"tree": engine.tree}
        self.udf_dir = str(module.parent)
        # A second external-routine module under another name, whose routines
        # are not this library's to switch or drop.
        shutil.copy(args.udr_module, work / "udr" / "libzbUdrx.so")
        self.other_udr_module = "zbUdrx"

        # For two attachments at once, a root whose engine shares the
        # database between processes; and one whose UDR folder is empty.
        self.classic_env, _ = private_root(work, args.module, udr_dir=work / "udr", name="classic", **tree)
        conf = Path(self.classic_env["FIREBIRD"]) / "firebird.conf"
        conf.write_text(subprocess.run(["bash", str(FIREBIRD_CONF), str(conf), "ServerMode = Classic"],
                                       check=True, stdout=subprocess.PIPE, text=True).stdout)
        (work / "udr-none").mkdir()
        self.no_udr_env, _ = private_root(work, args.module, udr_dir=work / "udr-none", name="no-udr",
                                          **tree)
        # The scenarios' shell scripts call the tools by their Debian names:
        # for a tree's engine those names lead to the tree's own programs.
        if engine.tree:
            tools = work / "tools"
            tools.mkdir()
            for debian, own in (("isql-fb", "isql"), ("gfix", "gfix"), ("gbak", "gbak")):
                (tools / debian).symlink_to(Path(engine.tree) / "bin" / own)
            for env in (self.env, self.classic_env, self.no_udr_env):
                env["PATH"] = f"{tools}:{env.get('PATH', '')}"

    def path(self, name):
        return str(self.work / name)

    def isql(self, script, name, charset):
        file = self.work / f"{name}.sql"
        file.write_bytes(script)
        run = subprocess.run([self.program, "-q", "-ch", charset, "-i", str(file)], env=self.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=300)
        return run.returncode, run.stdout, run.stderr

    def shell(self, script, name, mode):
        """Runs a bash script in the engine's environment: mode "classic"
        (several processes on one database), "no-udr" (no UDR module) or
        "plain"."""
        file = self.work / f"{name}.sh"
        file.write_text(script)
        env = {"classic": self.classic_env, "no-udr": self.no_udr_env, "plain": self.env}[mode]
        run = subprocess.run(["bash", str(file)], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        return run.returncode, run.stdout, run.stderr


class Fb4:
    """Firebird 4 in an overlay of the Debian 13 root, the work directory
    bound into it at its own path."""

    def __init__(self, work, args):
        self.work, self.args = work, args
        ensure = subprocess.run(["bash", str(DEBIAN_ROOT), "13", "ensure"],
                                stdout=subprocess.PIPE, text=True)
        if ensure.returncode != 0:
            sys.exit(ensure.returncode)
        root = Path(ensure.stdout.strip())
        settings = dict(l.split("=", 1) for l in (root / ".zbudf-env").read_text().split())
        self.udf_dir = settings["FB_ROOT"] + "/UDF"
        self.other_udr_module = None

    def path(self, name):
        return str(self.work / name)

    def isql(self, script, name, charset):
        file = self.work / f"{name}.sql"
        file.write_bytes(script)
        command = ["bash", str(DEBIAN_ROOT), "13", "exec", "--bind", str(self.work),
                   "--udf", self.args.module, "--udr", self.args.udr_module, "--",
                   "isql-fb", "-q", "-ch", charset, "-i", str(file)]
        run = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=600)
        return run.returncode, run.stdout, run.stderr

    def shell(self, script, name, mode):
        file = self.work / f"{name}.sh"
        if mode == "classic":
            script = "echo 'ServerMode = Classic' >> /etc/firebird/4.0/firebird.conf\n" + script
        file.write_text(script)
        udr = [] if mode == "no-udr" else ["--udr", self.args.udr_module]
        command = ["bash", str(DEBIAN_ROOT), "13", "exec", "--bind", str(self.work),
                   "--udf", self.args.module, *udr, "--", "bash", str(file)]
        run = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=600)
        return run.returncode, run.stdout, run.stderr


class Scripts:
    """The tool's scripts for the module, made once."""

    def __init__(self, args):
        def ddl(*options):
            return subprocess.run([args.ddl_tool, *options, args.module], check=True,
                                  stdout=subprocess.PIPE, text=True).stdout
        self.create = {None: ddl(), "WIN1251": ddl("--charset", "WIN1251")}
        self.routines = {None: ddl("--udr"), "WIN1251": ddl("--udr", "--charset", "WIN1251")}
        self.legacy_drop = ddl("--drop")
        self.routine_drop = ddl("--udr", "--drop")
        self.switch = ddl("--udr", "--alter")
        self.switch_back = ddl("--alter")
        # The catalogue, from the comment above each declaration: name, entry
        # point, whether it takes or gives text.
        self.catalogue = [(m.group(1), m.group(2), "cstring" in m.group(3).lower())
                          for m in re.finditer(r"^-- (\w+) +(ZB_\w+)(.*)$", self.create[None], re.M)]


class Session:
    """One configuration and dialect in one engine: runs the sessions of the
    scenarios and counts what did not come out as expected."""

    def __init__(self, engine, scripts, config, dialect):
        self.engine, self.scripts, self.config, self.dialect = engine, scripts, config, dialect
        self.failures = 0
        self.runs = 0

    def fail(self, where, message, detail=()):
        self.failures += 1
        print(f"FAIL {self.config.name} dialect {self.dialect} {where}: {message}")
        for line in list(detail)[:60]:
            print("   ", line)

    def db_path(self, db):
        return self.engine.path(f"{self.config.name}-{db}.fdb")

    def isql(self, where, db, body, rc=0, lines=None, error=None, create=False, user="SYSDBA",
             mode=None):
        """Runs body in a session of its own on database db and returns the
        lines it printed. rc is the exit status it must give; lines, when
        given, the lines it must print (in any order); error a text that
        standard error must hold (else standard error must be empty). The
        embedded engine takes the user's name without a password. mode
        "no-udr" runs it where the UDR module is missing."""
        path = self.db_path(db)
        db = f"{self.config.name}-{db}"
        if create:
            head = (f"SET SQL DIALECT {self.dialect};\n"
                    f"CREATE DATABASE '{path}' USER 'SYSDBA' "
                    f"DEFAULT CHARACTER SET {self.config.database};\n")
        else:
            head = f"CONNECT '{path}' USER '{user}';\n"
        self.runs += 1
        name = f"{db}-{self.runs}"
        if mode is None:
            status, out, err = self.engine.isql((head + body).encode(self.config.codec), name,
                                                self.config.connection)
        else:
            sql = Path(self.engine.path(f"{name}.sql"))
            sql.write_bytes((head + body).encode(self.config.codec))
            status, out, err = self.engine.shell(
                f"exec isql-fb -q -ch {self.config.connection} -i {sql}\n", name, mode)
        return self.judge(where, status, out, err, rc, lines, error)

    def judge(self, where, status, out, err, rc, lines, error):
        """The lines printed on out, after the checks isql() describes."""
        printed = [l.rstrip() for l in out.decode(self.config.codec, "replace").split("\n")
                   if l.strip()]
        errors = err.decode(self.config.codec, "replace").strip()
        if status != rc:
            self.fail(where, f"isql exited with {status}, not {rc}", printed + errors.split("\n"))
        if error is None and errors:
            self.fail(where, "errors printed", errors.split("\n"))
        elif error is not None and error not in errors:
            self.fail(where, f"no error containing {error!r}", errors.split("\n"))
        if lines is not None and sorted(printed) != sorted(lines):
            missing = sorted(set(lines) - set(printed))
            extra = sorted(set(printed) - set(lines))
            self.fail(where, "lines differ", [f"expected: {l}" for l in missing] +
                      [f"printed:  {l}" for l in extra])
        return printed

    def answers(self, where, db, body, mode=None):
        """The labelled answers ("label|value" lines) of the queries in body."""
        answers = {}
        for line in self.isql(where, db, "SET HEADING OFF;\n" + body, mode=mode):
            label, bar, value = line.partition("|")
            if not bar:
                self.fail(where, f"unlabelled line {line!r}")
            elif label in answers:
                self.fail(where, f"label {label} twice")
            answers[label] = value.strip()
        return answers

    def expect(self, where, answers, expected):
        for label, value in expected.items():
            if answers.get(label) != value:
                self.fail(where, f"{label}: {answers.get(label)!r}, expected {value!r}")

    def same(self, where, before, after, differing=()):
        """The answers before and after a switch agree, but for the labels
        whose NULL arguments the external routines answer with NULL."""
        for label in sorted(set(before) | set(after)):
            if label not in differing and before.get(label) != after.get(label):
                self.fail(where, f"{label}: {before.get(label)!r} before, {after.get(label)!r} after")

    # ---- what the scripts print -----------------------------------------

    def switched(self, name, entry, text, declared="script"):
        """The switch's line for a function; text: whether it takes or gives
        text, declared as the script does, without a set ("default") or in
        NONE ("none")."""
        suffix = f", text in {getattr(self.config, declared).line}" if text else ""
        return f"{name} ({entry}): {SWITCHED}{entry}{suffix}"

    def routine_set(self, declared):
        """The set a text declared so has in the external routine."""
        return getattr(self.config, declared).line.split()[0].rstrip(":")

    def kept_functions(self, where, db, expected):
        """The functions left in the database: exactly `expected`."""
        self.isql(where, db, "SET HEADING OFF;\n"
                  "SELECT 'kept|' || TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS\n"
                  "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1;\n",
                  lines=[f"kept|{n}" for n in expected])

    def none_line(self, kind):
        return {"switch": "no legacy function of module zbUdf is declared: nothing to switch",
                "legacy drop": "no legacy function of module zbUdf is declared: nothing to drop",
                "routine drop": "no external routine of module zbUdr is declared: nothing to drop",
                }[kind]

    def catalogue(self):
        """(name, entry point, text) of the functions the shipped create
        script declares in this dialect."""
        return [c for c in self.scripts.catalogue if not (self.dialect == 1 and c[0] == "TRIM")]

    def set_up_lines(self):
        return [LEFT_OUT_TRIM] if self.dialect == 1 else []

    # ---- the scenarios ----------------------------------------------------

    def hand(self):
        db = "hand"
        d3 = self.dialect == 3
        cs = f" CHARACTER SET {self.config.declare}" if self.config.declare else ""
        create = self.scripts.create[self.config.declare]

        def script_statement(name):
            return re.search(rf"^DECLARE EXTERNAL FUNCTION {name}\n.*?;$", create,
                             re.M | re.S).group(0)

        other_udr = self.engine.other_udr_module
        foreign = ["NOT_OURS", "OTHER_ROUND", "PSQL_TWICE"] + (["OTHER_UDR"] if other_udr else [])
        set_up = f"""
DECLARE EXTERNAL FUNCTION MY_ROUND DOUBLE PRECISION, INTEGER RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'ZB_round' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION MY_UPPER CSTRING(250){cs} RETURNS CSTRING(250){cs}
  ENTRY_POINT 'ZB_s_upper' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION MY_DSTR DOUBLE PRECISION RETURNS CSTRING(12){cs} FREE_IT
  ENTRY_POINT 'ZB_date_to_str' MODULE_NAME 'zbUdf.so';
DECLARE EXTERNAL FUNCTION MY_DAY DOUBLE PRECISION RETURNS INTEGER BY VALUE
  ENTRY_POINT 'ZB_day' MODULE_NAME '{self.engine.udf_dir}/zbUdf.so';
DECLARE EXTERNAL FUNCTION FORMAT_WIDE DOUBLE PRECISION, INTEGER, INTEGER RETURNS CSTRING(255){cs} FREE_IT
  ENTRY_POINT 'ZB_format' MODULE_NAME 'zbUdf';
{script_statement("LEN")}
{script_statement("BIT_AND")}
-- Text declared without a set: the database's default set.
DECLARE EXTERNAL FUNCTION MY_LEN_DB CSTRING(180) RETURNS INTEGER BY VALUE
  ENTRY_POINT 'ZB_length' MODULE_NAME 'zbUdf';
-- Text in NONE: the caller's bytes.
DECLARE EXTERNAL FUNCTION MY_UPPER_NONE CSTRING(250) CHARACTER SET NONE
  RETURNS CSTRING(250) CHARACTER SET NONE
  ENTRY_POINT 'ZB_s_upper' MODULE_NAME 'zbUdf';
-- Wrong: ZB_round's first argument is a double. Never called.
DECLARE EXTERNAL FUNCTION BAD_ROUND INTEGER, INTEGER RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'ZB_round' MODULE_NAME 'zbUdf';
-- Not the module's: another module's name, an entry point the module does
-- not have, a PSQL function, a routine of another UDR module.
DECLARE EXTERNAL FUNCTION OTHER_ROUND DOUBLE PRECISION, INTEGER RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'ZB_round' MODULE_NAME 'zbUdfx';
DECLARE EXTERNAL FUNCTION NOT_OURS DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'ZB_nothing' MODULE_NAME 'zbUdf';
"""
        if other_udr:
            set_up += (f"CREATE FUNCTION OTHER_UDR (A DOUBLE PRECISION) RETURNS DOUBLE PRECISION\n"
                       f"  EXTERNAL NAME '{other_udr}!ZB_abs' ENGINE UDR;\n")
        if d3:
            set_up += ("DECLARE EXTERNAL FUNCTION \"odd \"\"name\" INTEGER, INTEGER RETURNS INTEGER BY VALUE\n"
                       "  ENTRY_POINT 'ZB_bitor' MODULE_NAME 'zbUdf';\n")
        set_up += """COMMIT;
CREATE TABLE T (ID INTEGER NOT NULL, S VARCHAR(40), D DOUBLE PRECISION, LOG_S VARCHAR(250));
COMMIT;
CREATE VIEW V (ID, UP, L, R, DS, DY, FW) AS
  SELECT ID, MY_UPPER(S), LEN(S), MY_ROUND(D, 2), MY_DSTR(D), MY_DAY(D), FORMAT_WIDE(D, 25, 3) FROM T;
SET TERM ^ ;
CREATE FUNCTION PSQL_TWICE (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X * 2; END^
CREATE PROCEDURE P (X INTEGER) RETURNS (R VARCHAR(250)) AS
BEGIN
  R = MY_UPPER('ёж ' || X) || ' ' || BIT_AND(X, 10);
  SUSPEND;
END^
CREATE TRIGGER T_BI FOR T BEFORE INSERT AS
BEGIN
  NEW.LOG_S = MY_UPPER(NEW.S);
END^
SET TERM ; ^
COMMIT;
INSERT INTO T (ID, S, D) VALUES (1, 'ёжик', 40252.75);
INSERT INTO T (ID, S, D) VALUES (2, 'Mixed ёж', 1.005);
INSERT INTO T (ID, S, D) VALUES (3, NULL, NULL);
GRANT EXECUTE ON FUNCTION MY_ROUND TO ALICE;
COMMIT;
"""
        self.isql("hand: set-up", db, set_up, lines=[], create=True)
        # A user granted EXECUTE on a function keeps it.
        granted = "SET HEADING OFF;\nSELECT 'alice|' || MY_ROUND(2.345, 2) FROM RDB$DATABASE;\n"
        self.isql("hand: a user's call before", db, granted, user="ALICE",
                  lines=["alice|2.350000000000000"])

        def queries(trigger_id):
            # The view's rows, the procedure, the trigger on a new row, each
            # function called, and a NULL argument.
            q = """SELECT 'view ' || ID || '|' || COALESCE(UP, 'null') || ' ' || COALESCE(CAST(L AS VARCHAR(20)), 'null')
  || ' ' || COALESCE(CAST(R AS VARCHAR(30)), 'null') || ' ' || COALESCE(DS, 'null')
  || ' ' || COALESCE(CAST(DY AS VARCHAR(20)), 'null') || ' ' || COALESCE(FW, 'null')
  FROM V WHERE ID < 10 ORDER BY ID;
SELECT 'proc|' || R FROM P(3);
SELECT 'upper|' || MY_UPPER('ёжик') FROM RDB$DATABASE;
SELECT 'len|' || LEN('ёжик') FROM RDB$DATABASE;
SELECT 'len_db|' || MY_LEN_DB('ёжик') FROM RDB$DATABASE;
SELECT 'upper_none|' || MY_UPPER_NONE('ёжик') FROM RDB$DATABASE;
SELECT 'round|' || MY_ROUND(2.345, 2) FROM RDB$DATABASE;
SELECT 'dstr|' || MY_DSTR(40252.75) FROM RDB$DATABASE;
SELECT 'day|' || MY_DAY(40252.75) FROM RDB$DATABASE;
SELECT 'wide|' || FORMAT_WIDE(40252.75, 25, 3) FROM RDB$DATABASE;
SELECT 'bit_and|' || BIT_AND(12, 10) FROM RDB$DATABASE;
SELECT 'null|' || COALESCE(CAST(MY_DAY(NULL) AS VARCHAR(20)), 'null') || ' ' || COALESCE(MY_UPPER(NULL), 'null')
  FROM RDB$DATABASE;
"""
            if d3:
                q += "SELECT 'odd|' || \"odd \"\"name\"(5, 3) FROM RDB$DATABASE;\n"
            return q + (f"INSERT INTO T (ID, S) VALUES ({trigger_id}, 'ёжик');\n"
                        f"SELECT 'trigger|' || LOG_S FROM T WHERE ID = {trigger_id};\n")

        c = self.config
        fixed = {"round": "2.350000000000000", "dstr": "15.03.2010", "day": "15", "bit_and": "8",
                 **({"odd": "7"} if d3 else {})}

        def texts(when):
            """The answers over text beyond ASCII, before the switch or after:
            the labels and the view's rows, whose first words are the text."""
            script, default, none = (getattr(t, when) for t in (c.script, c.default, c.none))
            return ({"upper": script.upper, "len": script.length, "proc": f"{script.upper_short} 3 2",
                     "trigger": script.upper, "len_db": default.length, "upper_none": none.upper},
                    {"view 1": f"{script.upper} {script.length} ", "view 2": f"{script.mixed} "})

        def view_rest(where, answers, view_texts):
            """The view's rows but their text, which must be view_texts'."""
            rest = dict(answers)
            for label, text in view_texts.items():
                if not rest.get(label, "").startswith(text):
                    self.fail(where, f"{label}: {rest.get(label)!r}, expected it to start with {text!r}")
                rest[label] = rest.get(label, "")[len(text):]
            return rest

        text_before, view_before = texts("before")
        text_after, view_after = texts("after")
        before = self.answers("hand: answers before", db, queries(10))
        self.expect("hand: answers before", before, {**fixed, **text_before, "null": "30"})
        if len(before.get("wide", "")) <= 18:
            self.fail("hand: answers before", f"FORMAT_WIDE's text {before.get('wide')!r} not wider than 18")
        if "null" in before.get("view 3", "null"):
            self.fail("hand: answers before", f"a legacy function answered NULL: {before.get('view 3')!r}")

        ours = ["BAD_ROUND", "BIT_AND", "FORMAT_WIDE", "LEN", "MY_DAY", "MY_DSTR", "MY_LEN_DB",
                "MY_ROUND", "MY_UPPER", "MY_UPPER_NONE"] + (['odd "name'] if d3 else [])
        self.isql("hand: routines' drop script in a legacy database", db, self.scripts.routine_drop,
                  lines=[self.none_line("routine drop"),
                         f"{len(ours)} functions are legacy functions of module zbUdf, "
                         "which zbUdf-drop.sql drops"])

        switched = [self.switched("BIT_AND", "ZB_bitand", False),
                    self.switched("FORMAT_WIDE", "ZB_format", True),
                    self.switched("LEN", "ZB_length", True),
                    self.switched("MY_DAY", "ZB_day", False),
                    self.switched("MY_DSTR", "ZB_date_to_str", True),
                    self.switched("MY_LEN_DB", "ZB_length", True, "default"),
                    self.switched("MY_ROUND", "ZB_round", False),
                    self.switched("MY_UPPER", "ZB_s_upper", True),
                    self.switched("MY_UPPER_NONE", "ZB_s_upper", True, "none")]
        if d3:
            switched.append(self.switched('odd "name', "ZB_bitor", False))
        refused = ("BAD_ROUND (ZB_round): NOT switched: declared INTEGER, INTEGER RETURNS DOUBLE "
                   "PRECISION BY VALUE, but ZB_round takes DOUBLE PRECISION, INTEGER RETURNS DOUBLE "
                   "PRECISION BY VALUE")
        self.isql("hand: switch", db, self.scripts.switch, rc=1, lines=switched + [refused],
                  error="legacy functions of module zbUdf not switched: 1, see the lines above")

        self.isql("hand: a user's call after", db, granted, user="ALICE",
                  lines=["alice|2.350000000000000"])
        after = self.answers("hand: answers after", db, queries(11))
        self.expect("hand: answers after", after,
                    {**fixed, **text_after, "null": "null null", "view 3": "null null null null null null"})
        # All else as before: the view's numbers and dates, ASCII text.
        self.same("hand: answers after", view_rest("hand: answers before", before, view_before),
                  view_rest("hand: answers after", after, view_after),
                  differing={"null", "view 3"} | {l for l in text_before if text_before[l] != text_after[l]})

        # What the engine now holds: every function of the module an external
        # routine of the same entry point, each text a VARCHAR of the length
        # and in the set it was declared with (an external routine's
        # parameters are described by domains of their own); the others as
        # they were.
        s, default, none = (self.routine_set(d) for d in ("script", "default", "none"))
        state = [f"state|{n} UDR zbUdr!{e}" for n, e in (
            ("BIT_AND", "ZB_bitand"), ("FORMAT_WIDE", "ZB_format"), ("LEN", "ZB_length"),
            ("MY_DAY", "ZB_day"), ("MY_DSTR", "ZB_date_to_str"), ("MY_LEN_DB", "ZB_length"),
            ("MY_ROUND", "ZB_round"), ("MY_UPPER", "ZB_s_upper"), ("MY_UPPER_NONE", "ZB_s_upper"))]
        state += ["state|BAD_ROUND legacy ZB_round", "state|NOT_OURS legacy ZB_nothing",
                  "state|OTHER_ROUND legacy ZB_round", "state|PSQL_TWICE psql -"]
        if other_udr:
            state.append(f"state|OTHER_UDR UDR {other_udr}!ZB_abs")
        if d3:
            state.append('state|odd "name UDR zbUdr!ZB_bitor')
        texts = [f"text|{t}" for t in (f"FORMAT_WIDE 0 VARCHAR(255) {s}", f"LEN 1 VARCHAR(180) {s}",
                                      f"MY_DSTR 0 VARCHAR(12) {s}", f"MY_LEN_DB 1 VARCHAR(180) {default}",
                                      f"MY_UPPER 0 VARCHAR(250) {s}", f"MY_UPPER 1 VARCHAR(250) {s}",
                                      f"MY_UPPER_NONE 0 VARCHAR(250) {none}",
                                      f"MY_UPPER_NONE 1 VARCHAR(250) {none}")]
        self.isql("hand: declarations after the switch", db, """SET HEADING OFF;
SELECT 'state|' || TRIM(TRAILING FROM RDB$FUNCTION_NAME) || ' '
  || TRIM(CASE WHEN RDB$ENGINE_NAME IS NOT NULL THEN RDB$ENGINE_NAME WHEN RDB$LEGACY_FLAG = 1 THEN 'legacy' ELSE 'psql' END)
  || ' ' || COALESCE(TRIM(RDB$ENTRYPOINT), '-')
  FROM RDB$FUNCTIONS WHERE RDB$SYSTEM_FLAG = 0;
SELECT 'text|' || TRIM(a.RDB$FUNCTION_NAME) || ' ' || a.RDB$ARGUMENT_POSITION || ' '
  || TRIM(IIF(d.RDB$FIELD_TYPE = 37, 'VARCHAR', 'type ' || d.RDB$FIELD_TYPE)) || '(' || d.RDB$CHARACTER_LENGTH || ') '
  || TRIM(c.RDB$CHARACTER_SET_NAME)
  FROM RDB$FUNCTION_ARGUMENTS a
  JOIN RDB$FUNCTIONS f ON f.RDB$FUNCTION_NAME = a.RDB$FUNCTION_NAME
  JOIN RDB$FIELDS d ON d.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE
  JOIN RDB$CHARACTER_SETS c ON c.RDB$CHARACTER_SET_ID = d.RDB$CHARACTER_SET_ID
  WHERE f.RDB$ENGINE_NAME = 'UDR' AND d.RDB$FIELD_TYPE IN (14, 37, 40)
    AND f.RDB$ENTRYPOINT STARTING WITH 'zbUdr!';
""", lines=state + texts)

        # The wrong declaration put right by hand, the switch finds nothing.
        self.isql("hand: drop the wrong declaration", db, "DROP EXTERNAL FUNCTION BAD_ROUND;\n", lines=[])
        self.isql("hand: second switch", db, self.scripts.switch, lines=[self.none_line("switch")])
        routines = len(ours) - 1
        self.isql("hand: legacy drop script after the switch", db, self.scripts.legacy_drop,
                  lines=[self.none_line("legacy drop"),
                         f"{routines} functions are external routines of module zbUdr, "
                         "which zbUdr-drop.sql drops"])

        used = {"BIT_AND": "procedure P", "FORMAT_WIDE": "view V", "LEN": "view V",
                "MY_DAY": "view V", "MY_DSTR": "view V", "MY_ROUND": "view V",
                "MY_UPPER": "procedure P, trigger T_BI, view V"}
        entry = {"BIT_AND": "ZB_bitand", "FORMAT_WIDE": "ZB_format", "LEN": "ZB_length",
                 "MY_DAY": "ZB_day", "MY_DSTR": "ZB_date_to_str", "MY_LEN_DB": "ZB_length",
                 "MY_ROUND": "ZB_round", "MY_UPPER": "ZB_s_upper", "MY_UPPER_NONE": "ZB_s_upper",
                 'odd "name': "ZB_bitor"}
        unused = ["MY_LEN_DB", "MY_UPPER_NONE"] + (['odd "name'] if d3 else [])
        self.isql("hand: routines' drop script with the view, procedure and trigger", db,
                  self.scripts.routine_drop, rc=1,
                  lines=[f"{n} (zbUdr!{entry[n]}): NOT dropped: used by {u}" for n, u in used.items()] +
                        [f"{n} (zbUdr!{entry[n]}): dropped" for n in unused],
                  error=f"external routines of module zbUdr not dropped: {len(used)}, see the lines above")
        self.isql("hand: drop the view, procedure and trigger", db,
                  "DROP TRIGGER T_BI;\nDROP PROCEDURE P;\nDROP VIEW V;\nCOMMIT;\n", lines=[])
        self.isql("hand: routines' drop script", db, self.scripts.routine_drop,
                  lines=[f"{n} (zbUdr!{entry[n]}): dropped" for n in used])
        self.kept_functions("hand: left", db, foreign)
        self.isql("hand: routines' drop script again", db, self.scripts.routine_drop,
                  lines=[self.none_line("routine drop")])

    def objects(self):
        """A view and a procedure over nine of the functions, eight in dialect
        1, where the engine's own TRIM stands in for the function."""
        trim = '"TRIM"' if self.dialect == 3 else "TRIM"
        return f"""CREATE TABLE t (id INTEGER, a INTEGER, b INTEGER, d DOUBLE PRECISION, s VARCHAR(40));
COMMIT;
INSERT INTO t VALUES (1, 12, 10, 40252.75, '  ab  ');
INSERT INTO t VALUES (2, NULL, 3, NULL, NULL);
COMMIT;
CREATE VIEW v (id, band, txt, day_n, fmt) AS
  SELECT id, BIT_AND(a, b), '[' || {trim}(s) || ']', DAY_(d), FORMAT(d, 6, 1) FROM t;
SET TERM ^ ;
CREATE PROCEDURE p (x INTEGER) RETURNS (r VARCHAR(40)) AS
BEGIN
  r = IIFS(x, DATE_TO_STR(ENCODE_DATE(2010, 3, 15)), S_UPPER('no')) || ' ' || CMPINT(x, 1, 2);
  SUSPEND;
END^
SET TERM ; ^
COMMIT;
""", {"BIT_AND": "view V", "DAY_": "view V", "FORMAT": "view V",
      **({"TRIM": "view V"} if self.dialect == 3 else {}),
      "IIFS": "procedure P", "DATE_TO_STR": "procedure P", "ENCODE_DATE": "procedure P",
      "S_UPPER": "procedure P", "CMPINT": "procedure P"}

    OBJECT_QUERIES = """SELECT 'v ' || id || '|' || COALESCE(band, 'null') || ' ' || COALESCE(txt, 'null') || ' '
  || COALESCE(day_n, 'null') || ' ' || COALESCE(fmt, 'null') FROM v ORDER BY id;
SELECT 'p 1|' || r FROM p(1);
SELECT 'p null|' || COALESCE(r, 'null') FROM p(NULL);
SELECT 'upper|' || S_UPPER('ёжик') || ' ' || LEN('ёжик') FROM RDB$DATABASE;
"""

    def declared_from_script(self, db):
        self.isql(f"{db}: create script", db, self.scripts.create[self.config.declare],
                  lines=self.set_up_lines(), create=True)
        sql, used = self.objects()
        self.isql(f"{db}: view and procedure", db, sql, lines=[])
        return used

    def drop_past_objects(self, scenario, db, used, script, prefix, kind):
        """The drop script keeps the functions the view and the procedure
        use and names them; once they are gone it drops the rest, and
        nothing is left. prefix is what the lines write before the entry
        point, kind what the error calls the functions."""
        catalogue = self.catalogue()
        self.isql(f"{scenario}: drop script with the view and procedure", db, script, rc=1,
                  lines=[f"{n} ({prefix}{e}): NOT dropped: used by {used[n]}" if n in used else
                         f"{n} ({prefix}{e}): dropped" for n, e, _ in catalogue],
                  error=f"{kind} not dropped: {len(used)}, see the lines above")
        self.isql(f"{scenario}: drop the view and procedure", db,
                  "DROP PROCEDURE p;\nDROP VIEW v;\nCOMMIT;\n", lines=[])
        self.isql(f"{scenario}: drop script", db, script,
                  lines=[f"{n} ({prefix}{e}): dropped" for n, e, _ in catalogue if n in used])
        self.kept_functions(f"{scenario}: left", db, [])

    def script(self):
        db = "script"
        used = self.declared_from_script(db)
        before = self.answers("script: answers before", db, self.OBJECT_QUERIES)
        # The engine's TRIM gives NULL for NULL, the legacy function ''.
        self.expect("script: answers before", before, {
            "v 1": "8 [ab] 15 040252.8",
            "v 2": "0 [] 30 000000.0" if self.dialect == 3 else "0 null 30 000000.0",
            "p 1": "15.03.2010 1", "p null": "NO 0",
            "upper": f"{self.config.script.before.upper} {self.config.script.before.length}"})
        catalogue = self.catalogue()
        self.isql("script: switch", db, self.scripts.switch,
                  lines=[self.switched(n, e, t) for n, e, t in catalogue])
        after = self.answers("script: answers after", db, self.OBJECT_QUERIES)
        self.expect("script: answers after", after, {
            "v 2": "null null null null", "p null": "null",
            "upper": f"{self.config.script.after.upper} {self.config.script.after.length}"})
        self.same("script: answers after", before, after, differing={"v 2", "p null", "upper"})
        self.isql("script: second switch", db, self.scripts.switch, lines=[self.none_line("switch")])
        self.drop_past_objects("script", db, used, self.scripts.routine_drop, "zbUdr!",
                               "external routines of module zbUdr")

    def removal(self):
        db = "removal"
        used = self.declared_from_script(db)
        self.drop_past_objects("removal", db, used, self.scripts.legacy_drop, "",
                               "legacy functions of module zbUdf")
        self.isql("removal: legacy drop script again", db, self.scripts.legacy_drop,
                  lines=[self.none_line("legacy drop")])

    def routines(self):
        db = "routines"
        self.isql("routines: create script", db, self.scripts.routines[self.config.declare],
                  lines=self.set_up_lines(), create=True)
        self.expect("routines: answers", self.answers("routines: answers", db,
                    "SELECT 'upper|' || S_UPPER('ёжик') || ' ' || LEN('ёжик') FROM RDB$DATABASE;\n"),
                    {"upper": f"{self.config.script.after.upper} {self.config.script.after.length}"})
        catalogue = self.catalogue()
        self.isql("routines: switch", db, self.scripts.switch, lines=[self.none_line("switch")])
        self.isql("routines: legacy drop script", db, self.scripts.legacy_drop,
                  lines=[self.none_line("legacy drop"),
                         f"{len(catalogue)} functions are external routines of module zbUdr, "
                         "which zbUdr-drop.sql drops"])
        self.isql("routines: routines' drop script", db, self.scripts.routine_drop,
                  lines=[f"{n} (zbUdr!{e}): dropped" for n, e, _ in catalogue])
        self.kept_functions("routines: left", db, [])

    # ---- a database in use, indexes, refusals, packages, other exports ---

    def switched_all(self):
        return [self.switched(n, e, t) for n, e, t in self.catalogue()]

    def busy(self):
        """The switch refused while a second attachment that has run a
        procedure over a function is connected; that attachment's next call
        answers as before; done once it has left."""
        db = "busy"
        self.declared_from_script(db)
        # Text in NONE, which in a UTF8 database becomes UTF8: the change under
        # which the engine spun the other attachment's next call.
        self.isql("busy: a function in NONE and a procedure over it", db, """DECLARE EXTERNAL FUNCTION MY_SUBSTR
  CSTRING(40) CHARACTER SET NONE, INTEGER, INTEGER RETURNS CSTRING(40) CHARACTER SET NONE
  ENTRY_POINT 'ZB_substr' MODULE_NAME 'zbUdf';
COMMIT;
SET TERM ^ ;
CREATE PROCEDURE P2 (X VARCHAR(40)) RETURNS (PART VARCHAR(40)) AS
BEGIN
  PART = MY_SUBSTR(X, 2, 3);
  SUSPEND;
END^
SET TERM ; ^
COMMIT;
""", lines=[])
        path = self.db_path(db)
        work = Path(self.engine.path(""))
        name = f"{self.config.name}-busy-{self.runs}"
        files = {k: work / f"{name}.{k}" for k in ("hold", "wait", "switch", "ready", "go")}
        files["wait"].write_text(f"touch {files['ready']}\n"
                                 f"for i in $(seq 600); do [ -e {files['go']} ] && break; sleep 0.1; done\n")
        files["hold"].write_bytes((f"CONNECT '{path}' USER 'SYSDBA';\nSET HEADING OFF;\n"
                                   "SELECT 'p|' || r FROM p(1);\n"
                                   "SELECT 'p2|' || part FROM p2('abcdef');\nCOMMIT;\n"
                                   f"SHELL bash {files['wait']};\n"
                                   "SELECT 'p again|' || r FROM p(1);\n"
                                   "SELECT 'p2 again|' || part FROM p2('abcdef');\n").encode(self.config.codec))
        files["switch"].write_bytes((f"CONNECT '{path}' USER 'SYSDBA';\n" + self.scripts.switch)
                                    .encode(self.config.codec))
        files["drop"] = work / f"{name}.drop"
        files["drop"].write_bytes((f"CONNECT '{path}' USER 'SYSDBA';\n" + self.scripts.legacy_drop)
                                  .encode(self.config.codec))
        out = {k: work / f"{name}.{k}" for k in ("hold.out", "hold.err", "hold.rc", "switch.out",
                                                 "switch.err", "switch.rc", "drop.out", "drop.err",
                                                 "drop.rc")}
        cs = self.config.connection
        # The second attachment is given 30 s for its call after the switch;
        # one that has not returned by then is ended by its process id.
        driver = f"""rm -f {files['ready']} {files['go']}
isql-fb -q -ch {cs} -i {files['hold']} > {out['hold.out']} 2> {out['hold.err']} &
holder=$!
for i in $(seq 600); do [ -e {files['ready']} ] && break; sleep 0.1; done
isql-fb -q -ch {cs} -i {files['switch']} > {out['switch.out']} 2> {out['switch.err']}
echo $? > {out['switch.rc']}
isql-fb -q -ch {cs} -i {files['drop']} > {out['drop.out']} 2> {out['drop.err']}
echo $? > {out['drop.rc']}
touch {files['go']}
for i in $(seq 300); do kill -0 $holder 2> /dev/null || break; sleep 0.1; done
if kill -0 $holder 2> /dev/null; then
  kill -9 $holder; wait $holder; echo hung > {out['hold.rc']}
else
  wait $holder; echo $? > {out['hold.rc']}
fi
"""
        self.runs += 1
        status, _, err = self.engine.shell(driver, name, "classic")
        if status != 0:
            self.fail("busy: two attachments", f"the driver exited with {status}", [err.decode()])
            return
        n = len(self.catalogue()) + 1
        self.judge("busy: switch beside a second attachment", int(out["switch.rc"].read_text()),
                   out["switch.out"].read_bytes(), out["switch.err"].read_bytes(), 1,
                   ["the database is in use: 1 other attachment is connected, so nothing was switched; "
                    "disconnect the applications or take the database to yourself (gfix -shut single "
                    "-force 60 DATABASE; gfix -online DATABASE afterwards), then run the script again"],
                   f"legacy functions of module zbUdf not switched: {n}, see the lines above")
        # The legacy drop script alike; the view and the procedure keep some
        # of the functions, but nothing is dropped at all.
        self.judge("busy: legacy drop script beside a second attachment", int(out["drop.rc"].read_text()),
                   out["drop.out"].read_bytes(), out["drop.err"].read_bytes(), 1,
                   ["the database is in use: 1 other attachment is connected, so nothing was dropped; "
                    "disconnect the applications or take the database to yourself (gfix -shut single "
                    "-force 60 DATABASE; gfix -online DATABASE afterwards), then run the script again"],
                   f"legacy functions of module zbUdf not dropped: {n}, see the lines above")
        holder = out["hold.rc"].read_text().strip()
        if holder != "0":
            self.fail("busy: the second attachment", f"its call after the switch: {holder}")
        self.judge("busy: the second attachment", 0, out["hold.out"].read_bytes(),
                   out["hold.err"].read_bytes(), 0, ["p|15.03.2010 1", "p2|bcd", "p again|15.03.2010 1",
                                                       "p2 again|bcd"], None)
        self.isql("busy: switch once it has left", db, self.scripts.switch,
                  lines=self.switched_all() + [self.switched("MY_SUBSTR", "ZB_substr", True, "none")])
        self.isql("busy: the procedure after", db, "SET HEADING OFF;\nSELECT 'p|' || r FROM p(1);\n",
                  lines=["p|15.03.2010 1"])

    INDEX_QUERIES = ("= 4", "= 8", "= 2", "IS NULL")

    def indexes(self):
        """Expression indexes over LEN rebuilt by the switch: an indexed
        query gives the rows of a natural scan; a UNIQUE index whose keys
        collide once LEN counts characters is named and left inactive."""
        db = "indexes"
        self.isql("indexes: create script", db, self.scripts.create[self.config.declare],
                  lines=self.set_up_lines(), create=True)
        changes = self.config.script.before.length != self.config.script.after.length
        unique = ("'ёж'", "'ab'") if changes else ("'ёж'", "'abc'")
        self.isql("indexes: tables and indexes", db, f"""CREATE TABLE T (ID INTEGER, NAME VARCHAR(20),
  NLEN COMPUTED BY (LEN(NAME)), CONSTRAINT C_LEN CHECK (LEN(NAME) < 50));
CREATE TABLE U (NAME VARCHAR(20));
COMMIT;
INSERT INTO T VALUES (1, 'ёлка');
INSERT INTO T VALUES (2, 'abcd');
INSERT INTO T VALUES (3, NULL);
INSERT INTO T VALUES (4, 'ab');
INSERT INTO U VALUES ({unique[0]});
INSERT INTO U VALUES ({unique[1]});
COMMIT;
CREATE INDEX IX_LEN ON T COMPUTED BY (LEN(NAME));
CREATE UNIQUE INDEX UX_LEN ON U COMPUTED BY (LEN(NAME));
COMMIT;
""", lines=[])
        gets = ("it now gets the external routine's answers (NULL for a NULL argument, "
                "text in UTF8 counted in characters)")
        lines = self.switched_all() + [
            "index IX_LEN of table T (over LEN): rebuilt",
            f"CHECK constraint C_LEN of table T calls LEN: {gets}",
            f"computed column T.NLEN calls LEN: {gets}"]
        if changes:
            ux = '"UX_LEN"' if self.dialect == 3 else "UX_LEN"
            lines.append("index UX_LEN of table U (over LEN): NOT rebuilt, left inactive: a UNIQUE index "
                         "whose keys now collide (SQLCODE -803, GDSCODE 335544349); change the rows that "
                         f"now give the same key, then ALTER INDEX {ux} ACTIVE")
        else:
            lines.append("index UX_LEN of table U (over LEN): rebuilt")
        self.isql("indexes: switch", db, self.scripts.switch, rc=1 if changes else 0, lines=lines,
                  error="indexes not rebuilt: 1, see the lines above" if changes else None)
        for condition in self.INDEX_QUERIES:
            plan = self.isql(f"indexes: plan of LEN(NAME) {condition}", db,
                             f"SET PLANONLY ON;\nSELECT ID FROM T WHERE LEN(NAME) {condition};\n")
            if plan != ["PLAN (T INDEX (IX_LEN))"]:
                self.fail("indexes: plan", f"LEN(NAME) {condition}: {plan}")
            indexed = self.isql(f"indexes: LEN(NAME) {condition}", db,
                                f"SET HEADING OFF;\nSELECT 'row|' || ID FROM T WHERE LEN(NAME) {condition};\n")
            natural = self.isql(f"indexes: LEN(NAME) + 0 {condition}", db,
                                f"SET HEADING OFF;\nSELECT 'row|' || ID FROM T WHERE LEN(NAME) + 0 {condition};\n")
            if sorted(indexed) != sorted(natural):
                self.fail("indexes: indexed rows", f"LEN(NAME) {condition}: {indexed} through the index, "
                          f"{natural} in a natural scan")
        # The drop script names the constraint and the column as written.
        printed = self.isql("indexes: routines' drop script", db, self.scripts.routine_drop, rc=1,
                            error="external routines of module zbUdr not dropped: 1, see the lines above")
        used = [l for l in printed if l.startswith("LEN (zbUdr!ZB_length): NOT dropped: used by ")]
        users = sorted(used[0].split(" used by ", 1)[1].split(", ")) if used else []
        # The engine drops an inactive index's dependencies.
        if users != (["CHECK constraint C_LEN of table T", "computed column T.NLEN", "index IX_LEN"]
                     + ([] if changes else ["index UX_LEN"])):
            self.fail("indexes: routines' drop script", f"LEN's users: {users}", printed)

    def read_only(self, where, db, script, verb, error):
        """Runs script with database db read-only: nothing changes, one line
        says so and isql exits 1 with error; then makes it writable."""
        path = self.db_path(db)
        self.runs += 1
        self.engine.shell(f"exec gfix -mode read_only {path}\n", f"{self.config.name}-ro-{self.runs}", "plain")
        self.isql(f"{where} in a read-only database", db, script, rc=1,
                  lines=[f"the database is read-only: nothing was {verb}; make it writable (gfix -mode "
                         "read_write DATABASE) and run the script again"], error=error)
        self.runs += 1
        self.engine.shell(f"exec gfix -mode read_write {path}\n", f"{self.config.name}-rw-{self.runs}", "plain")

    def refusals(self):
        """The switch with the UDR module missing, in a read-only database
        and as a user without the right: nothing changes, one line says
        why; then the switch as it should be."""
        db = "refusals"
        self.isql("refusals: create script", db, self.scripts.create[self.config.declare],
                  lines=self.set_up_lines(), create=True)
        n = len(self.catalogue())
        self.isql("refusals: switch without the UDR module", db, self.scripts.switch, rc=1, mode="no-udr",
                  lines=["nothing was switched: the server cannot load module zbUdr (libzbUdr.so in its "
                         "plugins/udr folder, on Windows zbUdr.dll): install it there and run the script "
                         "again (GDSCODE 335544382)"],
                  error=f"legacy functions of module zbUdf not switched: {n}, see the lines above")
        self.read_only("refusals: switch", db, self.scripts.switch, "switched",
                       f"legacy functions of module zbUdf not switched: {n}, see the lines above")
        printed = self.isql("refusals: switch as a user without the right", db, self.scripts.switch,
                            rc=1, user="BOB",
                            error=f"legacy functions of module zbUdf not switched: {n}, see the lines above")
        refused = ("NOT switched: the engine refused ALTER FUNCTION: user BOB may not change it (not "
                   "SYSDBA, the database's owner or the function's owner): run the script as one of them "
                   "(SQLCODE ")
        wrong = [l for l in printed if refused not in l]
        if len(printed) != n or wrong:
            self.fail("refusals: switch as a user without the right", f"{len(printed)} lines", wrong)
        # A COMMIT that fails (here a trigger's exception) undoes everything;
        # one line says so, after the server's error.
        self.isql("refusals: a trigger that refuses the COMMIT of external routines", db, """CREATE EXCEPTION NO_UDR 'no external routines here';
SET TERM ^ ;
CREATE TRIGGER NO_UDR_COMMIT ON TRANSACTION COMMIT AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$FUNCTIONS WHERE RDB$ENGINE_NAME = 'UDR')) THEN
    EXCEPTION NO_UDR;
END^
SET TERM ; ^
COMMIT;
""", lines=[])
        self.isql("refusals: switch whose COMMIT fails", db, self.scripts.switch, rc=1,
                  lines=["nothing was switched: the COMMIT failed with the error printed above; where it "
                         "says \"UDR module not loaded\", the server cannot load module zbUdr (libzbUdr.so "
                         "in its plugins/udr folder) from the path the error names"],
                  error="no external routines here")
        self.isql("refusals: drop the trigger", db, "DROP TRIGGER NO_UDR_COMMIT;\nDROP EXCEPTION NO_UDR;\n"
                  "COMMIT;\n", lines=[])
        self.isql("refusals: still legacy", db, "SET HEADING OFF;\nSELECT 'legacy|' || COUNT(*) FROM "
                  "RDB$FUNCTIONS WHERE RDB$LEGACY_FLAG = 1 AND RDB$SYSTEM_FLAG = 0;\n",
                  lines=[f"legacy|{n}"])
        self.isql("refusals: switch", db, self.scripts.switch, lines=self.switched_all())

    def exports(self):
        """Declarations by hand on the module's exports without a routine:
        the switch names each, the legacy drop script drops them."""
        db = "exports"
        self.isql("exports: declarations", db, """DECLARE EXTERNAL FUNCTION MY_DTS DOUBLE PRECISION
  RETURNS CSTRING(36) FREE_IT ENTRY_POINT 'ZB_datetime_to_str' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION GETPARAM INTEGER RETURNS INTEGER BY VALUE
  ENTRY_POINT 'getparam' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION GETUDF INTEGER RETURNS CSTRING(120)
  ENTRY_POINT 'getudf' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION MY_ROUND DOUBLE PRECISION, INTEGER RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'ZB_round' MODULE_NAME 'zbUdf';
COMMIT;
""", lines=[], create=True)
        self.expect("exports: answers", self.answers("exports: answers", db,
                    "SELECT 'dts|' || MY_DTS(40252.75) FROM RDB$DATABASE;\n"
                    "SELECT 'param|' || GETPARAM(2) FROM RDB$DATABASE;\n"),
                    {"dts": "15.03.2010 18:00:00", "param": "43"})
        why = ("NOT switched: no external routine takes its place: it stays a legacy function, which needs "
               "module zbUdf installed; drop it (DROP EXTERNAL FUNCTION) where nothing needs it")
        self.isql("exports: switch", db, self.scripts.switch, rc=1,
                  lines=[f"GETPARAM (getparam): {why}", f"GETUDF (getudf): {why}",
                         f"MY_DTS (ZB_datetime_to_str): {why}", self.switched("MY_ROUND", "ZB_round", False)],
                  error="legacy functions of module zbUdf not switched: 3, see the lines above")
        self.isql("exports: legacy drop script", db, self.scripts.legacy_drop,
                  lines=["GETPARAM (getparam): dropped", "GETUDF (getudf): dropped",
                         "MY_DTS (ZB_datetime_to_str): dropped",
                         "1 functions are external routines of module zbUdr, which zbUdr-drop.sql drops"])
        self.kept_functions("exports: left", db, ["MY_ROUND"])

    def packages(self):
        """A package beside the module's routines: a view over its own LEN
        does not keep the standalone LEN, and its routine of the module is
        named until the package is dropped."""
        db = "packages"
        self.isql("packages: routines", db, self.scripts.routines[self.config.declare],
                  lines=self.set_up_lines(), create=True)
        self.isql("packages: a package and a view", db, """SET TERM ^ ;
CREATE PACKAGE PKG AS
BEGIN
  FUNCTION LEN (A VARCHAR(180)) RETURNS INTEGER;
  FUNCTION ZR (A DOUBLE PRECISION, B INTEGER) RETURNS DOUBLE PRECISION;
END^
CREATE PACKAGE BODY PKG AS
BEGIN
  FUNCTION LEN (A VARCHAR(180)) RETURNS INTEGER AS BEGIN RETURN CHAR_LENGTH(A); END
  FUNCTION ZR (A DOUBLE PRECISION, B INTEGER) RETURNS DOUBLE PRECISION
    EXTERNAL NAME 'zbUdr!ZB_round' ENGINE UDR;
END^
SET TERM ; ^
COMMIT;
CREATE VIEW VP (L, R) AS SELECT PKG.LEN('abc'), PKG.ZR(2.345, 2) FROM RDB$DATABASE;
COMMIT;
""", lines=[])
        self.expect("packages: answers", self.answers("packages: answers", db,
                    "SELECT 'vp|' || L || ' ' || R FROM VP;\n"), {"vp": "3 2.350000000000000"})
        packaged = ("PKG.ZR (zbUdr!ZB_round): NOT dropped: a function of package PKG, which cannot lose one "
                    "function: take ZR out of its header and body (ALTER PACKAGE, RECREATE PACKAGE BODY) "
                    "or DROP PACKAGE PKG")
        self.isql("packages: routines' drop script", db, self.scripts.routine_drop, rc=1,
                  lines=[f"{n} (zbUdr!{e}): dropped" for n, e, _ in self.catalogue()] + [packaged],
                  error="external routines of module zbUdr not dropped: 1, see the lines above")
        self.isql("packages: again", db, self.scripts.routine_drop, rc=1, lines=[packaged],
                  error="external routines of module zbUdr not dropped: 1, see the lines above")
        self.isql("packages: drop the view and package", db, "DROP VIEW VP;\nDROP PACKAGE BODY PKG;\n"
                  "DROP PACKAGE PKG;\nCOMMIT;\n", lines=[])
        self.isql("packages: drop script at the end", db, self.scripts.routine_drop,
                  lines=[self.none_line("routine drop")])

    def back(self):
        """The way back (zbudf-ddl --alter) on a database declared from the
        create script with a view, a procedure, a trigger, a computed column,
        an expression index and a grant over the functions: switched,
        switched back, switched again and back once more, the answers equal
        to the legacy ones after each way back and to the routines' first
        ones after each switch, a second run of each script finding nothing;
        switched back, the database backs up with gbak and answers where the
        UDR module is missing; the legacy drop script then leaves nothing."""
        db = "back"
        used = self.declared_from_script(db)
        self.isql("back: more objects", db, """CREATE TABLE TB (ID INTEGER, NAME VARCHAR(20),
  NLEN COMPUTED BY (LEN(NAME)), W INTEGER);
COMMIT;
SET TERM ^ ;
CREATE TRIGGER TB_W FOR TB BEFORE INSERT OR UPDATE AS BEGIN NEW.W = LEN(NEW.NAME); END^
SET TERM ; ^
CREATE INDEX IX_BACK ON TB COMPUTED BY (LEN(NAME));
GRANT EXECUTE ON FUNCTION S_UPPER TO BOB;
COMMIT;
INSERT INTO TB (ID, NAME) VALUES (1, 'ёлка');
INSERT INTO TB (ID, NAME) VALUES (2, 'abcd');
INSERT INTO TB (ID, NAME) VALUES (3, NULL);
COMMIT;
""", lines=[])
        # The trigger runs again in each phase; each count through the index
        # is compared with a natural scan's.
        lengths = ("= 0", "= 4", "= 8", "IS NULL")
        queries = self.OBJECT_QUERIES + "UPDATE TB SET NAME = NAME;\n" + "".join(
            f"SELECT 'tb {i}|' || COALESCE(NLEN, 'null') || ' ' || COALESCE(W, 'null') FROM TB WHERE ID = {i};\n"
            for i in (1, 2, 3)) + "".join(
            f"SELECT 'ix {c}|' || COUNT(*) FROM TB WHERE LEN(NAME) {c};\n"
            f"SELECT 'scan {c}|' || COUNT(*) FROM TB WHERE LEN(NAME) + 0 {c};\n" for c in lengths) + (
            "SELECT 'grant|' || TRIM(RDB$USER) FROM RDB$USER_PRIVILEGES\n"
            "WHERE RDB$RELATION_NAME = 'S_UPPER' AND RDB$USER = 'BOB' AND RDB$PRIVILEGE = 'X';\n"
            "ROLLBACK;\n")

        def phase(where, reference=None, mode=None):
            answers = self.answers(where, db, queries, mode=mode)
            for c in lengths:
                if answers.get(f"ix {c}") != answers.get(f"scan {c}"):
                    self.fail(where, f"LEN(NAME) {c}: {answers.get(f'ix {c}')} rows through the index, "
                              f"{answers.get(f'scan {c}')} in a natural scan")
            self.expect(where, answers, {"grant": "BOB"})
            if reference is not None:
                self.same(where, reference, answers)
            return answers

        catalogue = self.catalogue()
        legacy = phase("back: legacy answers")
        gets = "it now gets the external routine's answers (NULL for a NULL argument, text in UTF8 counted in characters)"
        back_gets = ("it now gets the legacy function's answers (a NULL argument read as the legacy function "
                     "reads it, text counted in bytes)")
        dependents = ["index IX_BACK of table TB (over LEN): rebuilt"]
        switch = self.switched_all() + dependents + [f"computed column TB.NLEN calls LEN: {gets}"]
        way_back = [f"{n} (zbUdr!{e}): switched back to the legacy function {e} of module zbUdf (declared as "
                    f"ZB${n})" for n, e, _ in catalogue] + dependents + [
                    f"computed column TB.NLEN calls LEN: {back_gets}"]
        again = switch + [f"ZB${n}, the legacy declaration that {n} called while switched back: dropped"
                          for n, _, _ in catalogue]
        nothing_back = "no external routine of module zbUdr is declared: nothing to switch back"

        self.isql("back: switch", db, self.scripts.switch, lines=switch)
        routines = phase("back: routines' answers")
        self.expect("back: routines' answers", routines, {"v 2": "null null null null", "tb 3": "null null"})
        self.isql("back: way back", db, self.scripts.switch_back, lines=way_back)
        phase("back: answers after the way back", legacy)
        self.isql("back: way back again", db, self.scripts.switch_back, lines=[nothing_back])
        self.isql("back: routines' drop script after the way back", db, self.scripts.routine_drop,
                  lines=[self.none_line("routine drop"), f"{len(catalogue)} functions are legacy functions "
                         "of module zbUdf, which zbUdf-drop.sql drops"])
        # Without the UDR module: the answers and a backup.
        phase("back: answers without the UDR module", legacy, mode="no-udr")
        self.runs += 1
        status, out, err = self.engine.shell(
            f"exec gbak -b {self.db_path(db)} {self.engine.path(f'{self.config.name}-back.fbk')}\n",
            f"{self.config.name}-gbak-{self.runs}", "no-udr")
        self.judge("back: gbak without the UDR module", status, out, err, 0, [], None)

        self.isql("back: switch again", db, self.scripts.switch, lines=again)
        phase("back: routines' answers again", routines)
        self.isql("back: switch once more", db, self.scripts.switch, lines=[self.none_line("switch")])
        self.read_only("back: way back", db, self.scripts.switch_back, "switched back",
                       f"external routines of module zbUdr not switched back: {len(catalogue)}, see the lines "
                       "above")
        # A function of the user's own under the name the way back would give
        # LEN's declaration: the way back takes another, and leaves it be.
        self.isql("back: a function named ZB$LEN", db, "SET TERM ^ ;\nCREATE FUNCTION ZB$LEN (A INTEGER) "
                  "RETURNS INTEGER AS BEGIN RETURN A + 1; END^\nSET TERM ; ^\nCOMMIT;\n", lines=[])
        self.isql("back: way back once more", db, self.scripts.switch_back,
                  lines=[l.replace("(declared as ZB$LEN)", "(declared as ZB$1)") for l in way_back])
        phase("back: answers after the second way back", legacy)
        self.expect("back: the function named ZB$LEN", self.answers(
            "back: the function named ZB$LEN", db, "SELECT 'own|' || ZB$LEN(7) FROM RDB$DATABASE;\n"),
            {"own": "8"})
        # The legacy drop script drops the functions switched back with the
        # declarations they call.
        self.isql("back: drop the table", db, "DROP TABLE TB;\nDROP FUNCTION ZB$LEN;\nCOMMIT;\n", lines=[])
        self.drop_past_objects("back", db, used, self.scripts.legacy_drop, "",
                               "legacy functions of module zbUdf")
        self.isql("back: legacy drop script again", db, self.scripts.legacy_drop,
                  lines=[self.none_line("legacy drop")])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True, help="zbUdf.so")
    parser.add_argument("--udr-module", required=True, help="libzbUdr.so")
    parser.add_argument("--ddl-tool", required=True)
    parser.add_argument("--engine", choices=("fb3", "fb4", "fb5"), default="fb3")
    parser.add_argument("--dialect", type=int, choices=(1, 3), default=3)
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    args = parser.parse_args()
    args.module, args.udr_module = str(Path(args.module).resolve()), str(Path(args.udr_module).resolve())

    if args.engine == "fb4" and os.geteuid() != 0:
        print("SKIP: the Firebird 4 root needs root (chroot, mount)")
        return 77
    scripts = Scripts(args)
    failures = 0
    with work_directory("zbudf-migrate-", args.keep) as work:
        engine = (Fb4 if args.engine == "fb4" else Embedded)(work, args)
        for config in CONFIGURATIONS:
            session = Session(engine, scripts, config, args.dialect)
            for scenario in (session.hand, session.script, session.removal, session.routines,
                             session.busy, session.indexes, session.refusals, session.exports,
                             session.packages, session.back):
                scenario()
            print(f"{config.name} dialect {args.dialect} ({args.engine}): {session.runs} isql "
                  f"sessions, {session.failures} failures")
            failures += session.failures
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
