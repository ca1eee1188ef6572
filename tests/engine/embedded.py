"""A private Firebird root for the embedded engine, shared by the test runners.

select_engine() picks the embedded engine the runners use (their --engine
option): fb3, this machine's Firebird 3 from Debian's packages, or fb5, the
Firebird 5 tree scripts/firebird-build.sh builds from its source tarball
(ZBUDF_FB5_TARBALL), in the official layout. It exits 77 (skipped) with a
line saying why where there is no tarball, and fails where the build fails.
A private root of a tree is built from that tree (ZBUDF_FB_TREE for
scripts/embedded-root.sh).

private_root() copies the module (and the UDR module) into folders of the
work directory, builds the root with scripts/embedded-root.sh and returns
the environment that selects it: FIREBIRD names the root, the lock and
temporary files stay in the work directory, and without ISC_USER and
ISC_PASSWORD isql-fb opens databases directly as SYSDBA.
"""

import collections
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parent.parent.parent / "scripts"
EMBEDDED_ROOT = SCRIPTS / "embedded-root.sh"
# The engines a runner can run embedded, in its own process tree.
EMBEDDED_ENGINES = ("fb3", "fb5")


Engine = collections.namedtuple("Engine", "isql tree release")


def select_engine(name):
    """The engine NAME: its isql program, its installation tree (None for the
    packaged one) and its release number."""
    if name == "fb3":
        return Engine(shutil.which("isql-fb") or "isql-fb", None, 3)
    if name != "fb5":
        sys.exit(f"no embedded engine {name}")
    build = subprocess.run(["bash", str(SCRIPTS / "firebird-build.sh"), "ensure"],
                           stdout=subprocess.PIPE, text=True)
    if build.returncode == 77:
        print("SKIP: no Firebird 5 source tarball to build (scripts/firebird-build.sh said why)")
        sys.exit(77)
    if build.returncode != 0:
        sys.exit(f"FAIL: the Firebird 5 build failed (scripts/firebird-build.sh exited {build.returncode})")
    tree = build.stdout.strip()
    return Engine(str(Path(tree) / "bin" / "isql"), tree, 5)


def tree_environment(env, tree):
    """env for the engine of TREE (None: the packaged one). A tree's programs
    get its libraries first in their library path: its own lib/ and lib/.tm/,
    where the official build leaves its built-in libtommath for the installer
    to link into the system."""
    env.pop("ZBUDF_FB_TREE", None)
    if tree:
        env["ZBUDF_FB_TREE"] = tree
        paths = [f"{tree}/lib", f"{tree}/lib/.tm"]
        if env.get("LD_LIBRARY_PATH"):
            paths.append(env["LD_LIBRARY_PATH"])
        env["LD_LIBRARY_PATH"] = ":".join(paths)
    return env


def private_root(work, module, udr_module=None, udr_dir=None, name="root", tree=None):
    """Returns (environment, path of the copied zbUdf.so). udr_module is a
    libzbUdr.so to copy into a udr folder of its own; udr_dir a folder that
    already holds one; tree the engine's installation tree (None: the
    packaged engine's)."""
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
    env = tree_environment(dict(os.environ), tree)
    subprocess.run(command, check=True, env=env)
    env.update(FIREBIRD=str(root), FIREBIRD_LOCK=str(work / "lock"), FIREBIRD_TMP=str(work))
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
