
-- Text: length (a single blank counts as empty), trimming of blanks.
SELECT LEN('abc') AS LEN_ABC, LEN(' ') AS LEN_ONE_BLANK,
       '[' || "TRIM"('  ab c  ') || ']' AS TRIM_,
       '[' || LTRIM('  ab') || ']' AS LTRIM_, '[' || RTRIM('ab  ') || ']' AS RTRIM_
FROM RDB$DATABASE;

-- Substring from a 1-based start, and position of a substring.
SELECT SUBSTR('abcdef', 2, 3) AS SUBSTR_2_3, SUBSTR('abcdef', 0, 3) AS SUBSTR_0_3,
       INSTR('abcdef', 'cd') AS INSTR_CD, INSTR('abcdef', 'x') AS INSTR_X
FROM RDB$DATABASE;

-- Upper case for Latin and Windows-1251 Cyrillic letters; two leading zeros.
SELECT S_UPPER('hello, world') AS S_UPPER_, EXTERNAL_REF('00123') AS EXTERNAL_REF_00123,
       EXTERNAL_REF('0123') AS EXTERNAL_REF_0123
FROM RDB$DATABASE;
