"""The SQL case files of the engine tests: parsed into cases, built into one
isql script with a marker before each case, and its output split back by
those markers. tests/engine/run_cases.py runs them, tests/udr/run_udr.py
builds its generated cases the same way.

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

import re
import sys
from pathlib import Path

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


def create_database(db, charset=None, dialect=3):
    """The statements that create database db (and set the dialect)."""
    create = f"CREATE DATABASE '{db}' USER 'SYSDBA'"
    if charset:
        create += f" DEFAULT CHARACTER SET {charset}"
    return f"SET SQL DIALECT {dialect};\n{create};\n".encode()


def case_script(create, ddl, cases):
    """A script of the statements `create`, the declarations and the cases,
    each case after a mark line that split_output finds again."""
    out = [create.rstrip(b"\n"), ddl, b"SET HEADING OFF;", b"SET TERM ^ ;"]
    for i, case in enumerate(cases):
        out.append(f"SELECT '{MARK} {i}' FROM RDB$DATABASE^".encode())
        out.append(case.sql + b"^")
    out.append(f"SELECT '{MARK} end' FROM RDB$DATABASE^".encode())
    out.append(b"SET TERM ; ^")
    return b"\n".join(out) + b"\n"


def build_script(db, ddl, charset, cases, dialect=3):
    return case_script(create_database(db, charset, dialect), ddl, cases)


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
