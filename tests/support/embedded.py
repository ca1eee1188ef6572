"""A private Firebird root for the embedded engine, shared by the test runners.

select_engine() picks the embedded engine the runners use (their --engine
option): fb3, this machine's Firebird 3 from Debian's packages; fb5, the
Firebird 5 tree scripts/firebird-build.sh builds from its source tarball
(ZBUDF_FB5_TARBALL), in the official layout; fb6, the Firebird 6 tree it
builds in the Debian 13 root (--release 6), whose programs run in an
overlay of that root (tests/support/debian-root.sh, as root). It exits 77
(skipped) with a line saying why where there is no tarball, where
Firebird 6 is not built yet (its build does not fit the test command's
time: scripts/firebird-build.sh --release 6 ensure makes it) or cannot run
here, and fails where the build fails. A private root of a tree is built
from that tree (ZBUDF_FB_TREE for tests/support/embedded-root.sh); engine_command()
gives the command line that runs a program of the engine.

private_root() copies the module (and the UDR module) into folders of the
work directory, builds the root with tests/support/embedded-root.sh and returns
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

# The harness's scripts beside this file, and the developer command that
# builds the Firebird 5 and 6 trees.
SUPPORT = Path(__file__).resolve().parent
EMBEDDED_ROOT = SUPPORT / "embedded-root.sh"
DEBIAN_ROOT = SUPPORT / "debian-root.sh"
FIREBIRD_CONF = SUPPORT / "firebird-conf.sh"
FB_SERVER = SUPPORT / "fb-server.sh"
FIREBIRD_BUILD = SUPPORT.parent.parent / "scripts" / "firebird-build.sh"
# The engines a runner can run embedded.
EMBEDDED_ENGINES = ("fb3", "fb5", "fb6")
# Why the legacy suites do not run on Firebird 6.
LEGACY_ON_FB6 = ("SKIP: calling any legacy UDF ends the Firebird 6 server (a null dereference in "
                 "the engine's UdfCallNode::execute, a one-line module shows it too; "
                 "docs/releases.md): only the external routines run there")

# Why the dialect-1 suites do not run on Firebird 6.
DIALECT1_ON_FB6 = ("SKIP: a dialect-1 database on Firebird 6 cannot name LTRIM, RTRIM and FORMAT, "
                   "which it reserves (the scripts leave them out there), and its bare ROUND, ABS, "
                   "SIGN and MOD call the engine's own functions (docs/releases.md)")

# isql, the installation tree (None: the packaged engine), the release, and
# the Debian release whose root its programs run in (None: this machine).
Engine = collections.namedtuple("Engine", "isql tree release root")


def select_engine(name):
    """The engine NAME: its isql program, its installation tree (None for the
    packaged one) and its release number."""
    if name == "fb3":
        return Engine(shutil.which("isql-fb") or "isql-fb", None, 3, None)
    if name not in EMBEDDED_ENGINES:
        sys.exit(f"no embedded engine {name}")
    release = int(name[2:])
    if release == 6 and os.geteuid() != 0:
        print("SKIP: Firebird 6 runs in the Debian 13 root, which needs root (chroot, mount)")
        sys.exit(77)
    # Firebird 5 is built on first use (scripts/test.sh builds it first);
    # Firebird 6 only where a build is cached.
    build = subprocess.run(["bash", str(FIREBIRD_BUILD), "--release", str(release),
                            "ensure" if release == 5 else "path"],
                           stdout=subprocess.PIPE, text=True)
    if build.returncode == 77:
        print(f"SKIP: no Firebird {release} tree (scripts/firebird-build.sh said why)")
        sys.exit(77)
    if build.returncode != 0:
        sys.exit(f"FAIL: the Firebird {release} build failed (scripts/firebird-build.sh exited {build.returncode})")
    tree = build.stdout.strip()
    if release == 6:
        ensure = subprocess.run(["bash", str(DEBIAN_ROOT), "13", "ensure"],
                                stdout=subprocess.DEVNULL)
        if ensure.returncode != 0:
            sys.exit(ensure.returncode)
    return Engine(str(Path(tree) / "bin" / "isql"), tree, release, "13" if release == 6 else None)


def engine_command(engine, env, argv):
    """The command line that runs argv (a program of the engine, or a client
    of it) with env's Firebird settings: as it is for an engine of this
    machine; in an overlay of the engine's Debian root otherwise, with the
    tree's cache folder and the temporary folder (the work directories)
    bound at their own paths and the settings passed on, since the root's
    command starts from an empty environment."""
    if not engine.root:
        return list(argv)
    keep = ("FIREBIRD", "FIREBIRD_LOCK", "FIREBIRD_TMP", "LD_LIBRARY_PATH", "ISC_USER", "ISC_PASSWORD")
    settings = [f"{k}={env[k]}" for k in keep if k in env]
    return ["bash", str(DEBIAN_ROOT), engine.root, "exec",
            "--bind", str(Path(engine.tree).parent), "--bind", tempfile.gettempdir(), "--",
            "env", *settings, *argv]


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
