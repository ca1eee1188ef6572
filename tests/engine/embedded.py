"""A private Firebird root for the embedded engine, shared by the test runners.

private_root() copies the module (and the UDR module) into folders of the
work directory, builds the root with scripts/embedded-root.sh and returns
the environment that selects it: FIREBIRD names the root, the lock and
temporary files stay in the work directory, and without ISC_USER and
ISC_PASSWORD isql-fb opens databases directly as SYSDBA.
"""

import contextlib
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

EMBEDDED_ROOT = Path(__file__).resolve().parent.parent.parent / "scripts" / "embedded-root.sh"


def private_root(work, module, udr_module=None, udr_dir=None, name="root"):
    """Returns (environment, path of the copied zbUdf.so). udr_module is a
    libzbUdr.so to copy into a udr folder of its own; udr_dir a folder that
    already holds one."""
    work = Path(work)
    udf = work / "udf"
    udf.mkdir(exist_ok=True)
    copied = udf / "zbUdf.so"
    shutil.copy(module, copied)
    if udr_module:
        udr = work / "udr"
        udr.mkdir(exist_ok=True)
        shutil.copy(udr_module, udr / "libzbUdr.so")
        udr_dir = udr
    root = work / name
    command = ["bash", str(EMBEDDED_ROOT), str(root), str(udf)]
    if udr_dir:
        command.append(str(udr_dir))
    subprocess.run(command, check=True)
    env = dict(os.environ, FIREBIRD=str(root), FIREBIRD_LOCK=str(work / "lock"),
               FIREBIRD_TMP=str(work))
    env.pop("ISC_USER", None)
    env.pop("ISC_PASSWORD", None)
    return env, copied


@contextlib.contextmanager
def work_directory(prefix, keep=False):
    """A fresh temporary directory for one run, removed afterwards (also when
    the run fails) unless it is to be kept for a look."""
    work = Path(tempfile.mkdtemp(prefix=prefix))
    try:
        yield work
    finally:
        if keep:
            print(f"work directory kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
