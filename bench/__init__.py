"""The engine benchmarks as a package, run from the project's root
(python3 -m bench.sql_bench ...), so that they share the tests' harness,
tests.support."""
