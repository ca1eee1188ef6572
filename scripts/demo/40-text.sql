-- Text: length (a single blank counts as empty), trimming of blanks.
SELECT LEN('abc') FROM RDB$DATABASE;
SELECT LEN(' ') FROM RDB$DATABASE;
SELECT '[' || "TRIM"('  ab c  ') || ']' FROM RDB$DATABASE;
SELECT '[' || LTRIM('  ab') || ']' FROM RDB$DATABASE;
SELECT '[' || RTRIM('ab  ') || ']' FROM RDB$DATABASE;

-- Substring from a 1-based start, and the position of a substring.
SELECT SUBSTR('abcdef', 2, 3) FROM RDB$DATABASE;
SELECT SUBSTR('abcdef', 0, 3) FROM RDB$DATABASE;
SELECT INSTR('abcdef', 'cd') FROM RDB$DATABASE;
SELECT INSTR('abcdef', 'x') FROM RDB$DATABASE;

-- Upper case for Latin and Windows-1251 Cyrillic letters (this database's
-- character set), beside the engine's own UPPER; two leading zeros.
SELECT S_UPPER('hello, world') FROM RDB$DATABASE;
SELECT S_UPPER('ёлка, щи, мир') FROM RDB$DATABASE;
SELECT S_UPPER('ґанок, їжак, єнот, іній') FROM RDB$DATABASE;
SELECT UPPER('ёлка, щи, мир') FROM RDB$DATABASE;
SELECT EXTERNAL_REF('00123') FROM RDB$DATABASE;
SELECT EXTERNAL_REF('0123') FROM RDB$DATABASE;
