// The smallest legacy UDF module: one function of no argument that returns
// 1. Declared as ONE and called, it answers in Firebird 3 and 5, and ends
// the Firebird 6 snapshot's process (tests/fb6/legacy_crash.py).
extern "C" int one() { return 1; }
