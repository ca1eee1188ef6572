"""isql on the embedded engine of a private root, as the engine benchmarks
run their scripts: env is the environment tests.support.embedded's
private_root() gave for the root it made in WORK."""
import subprocess
import sys


class EmbeddedIsql:
    def __init__(self, work, isql, env, charset=None):
        self.work = work
        self.isql = isql
        self.env = env
        self.charset = charset

    def run(self, script, db=None, tag="run"):
        """Runs script (on db, when given) and returns what isql printed;
        a failed statement ends the benchmark with its output."""
        path = self.work / f"{tag}.sql"
        path.write_text(script)
        command = [self.isql, "-q", "-m"] + (["-ch", self.charset] if self.charset else []) + ["-i", str(path)]
        if db:
            command.append(str(db))
        result = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0 or b"Statement failed" in result.stdout:
            sys.exit("isql failed:\n" + result.stdout.decode("utf-8", "replace")[-3000:])
        return result.stdout
