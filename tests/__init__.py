"""The project's tests as one package: each Python runner is a module of it,
started from the project's root (python3 -m tests.udr.run_udr ...), and
imports the shared harness of tests/support/ as tests.support."""
