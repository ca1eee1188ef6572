-- Every catalogue function over one table of values. Plain SQL with no
-- declarations: it runs on a database declared from a script of the build,
-- and its output is compared between Firebird 3 and Firebird 4.
SET HEADING OFF;

SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE RDB$SYSTEM_FLAG = 0;

CREATE TABLE vals (
  id INTEGER,
  a INTEGER, b INTEGER, c INTEGER,
  x DOUBLE PRECISION, y DOUBLE PRECISION,
  s VARCHAR(60), t VARCHAR(20),
  letter VARCHAR(1), mask VARCHAR(30));
COMMIT;
INSERT INTO vals VALUES (1, 12, 10, 1, 40252.75, 2.5, '  ab c  ', 'b', 'D', '0.00');
INSERT INTO vals VALUES (2, -7, 3, 2, 1234567.891, -3, 'abcdef', 'cd', 'M', '0,00~,.');
INSERT INTO vals VALUES (3, 2147483647, -1, 3, -0.125, 0, '', '', 'Q', '0.##~,_');
INSERT INTO vals VALUES (4, -2147483648, 0, 4, 1.005, 1e-60, '00123', '00', 'Y', '#,##0.00');
INSERT INTO vals VALUES (5, 0, 34, 5, 2958465.999, 7, ' ', ' ', 'W', '0.0~__''none''');
INSERT INTO vals VALUES (6, 2010, 3, 6, -693594, 1e300, 'ёлка Abc', 'ка', 'x', '0,');
INSERT INTO vals VALUES (7, 1900, 13, 7, 0, -1e-300, '15.03.2010', '.', 'd', '');
INSERT INTO vals VALUES (8, 2000, 2, 0, 16777218.5, 123456.789, '  -3e2xyz', 'x', '', '0.000000');
COMMIT;

-- Bits and comparisons.
SELECT id, BIT_AND(a, b), BIT_OR(a, b), BIT_XOR(a, b), BIT_NOT(a), CHKBIT(a, b) FROM vals ORDER BY id;
SELECT id, CMPINT(a, b, c), CMPFLOAT(x, y, c), CMPSTR(s, t, c) FROM vals ORDER BY id;
SELECT id, IIFI(a, b, c), IIFF(c - 3, x, y), IIFS(b, s, t) FROM vals ORDER BY id;

-- Numbers.
SELECT id, ROUND(x, c), RND(y, b), ABS(x), SIGN(y), MOD(a, b), SAFEDIV(x, y, -1) FROM vals ORDER BY id;
SELECT id, NUM_TO_STR(x), NUM_TO_STR(y), FORMAT(y, 3, c), FORMAT(x, -12, c) FROM vals WHERE id <> 6 ORDER BY id;
SELECT id, STR_TO_NUM(s), FORMATFLOAT(mask, x), FORMATFLOAT(mask, y) FROM vals WHERE CHAR_LENGTH(s) <= 18 ORDER BY id;

-- Text.
SELECT id, LEN(s), "TRIM"(s), LTRIM(s), RTRIM(s), SUBSTR(s, c - 1, b), INSTR(s, t), EXTERNAL_REF(s) FROM vals ORDER BY id;
SELECT id, S_UPPER(s) FROM vals ORDER BY id;

-- Dates and periods.
SELECT id, ENCODE_DATE(a, b, c), ENCODE_TIME(c, b, a), DAY_(x), MONTH_(x), YEAR_(x), DAY_OF_WEEK(x) FROM vals ORDER BY id;
SELECT id, DATE_TO_STR(x), STR_TO_DATE(s) FROM vals WHERE CHAR_LENGTH(s) <= 12 ORDER BY id;
SELECT id, BEGIN_OF_PERIOD(x, letter), END_OF_PERIOD(x, letter) FROM vals ORDER BY id;
SELECT id, RANGEBEGIN(a, c), RANGEEND(a, c), RANGEBEGIN(40315, c + 2), RANGEEND(40315, c + 2) FROM vals ORDER BY id;
SELECT IIF(NOW() > 45000, 1, 0), IIF(GETTICKCOUNT() > 1600000000, 1, 0) FROM RDB$DATABASE;

-- A text result longer than its declared length fails the statement.
SELECT FORMAT(123456.789, 20, 2) FROM RDB$DATABASE;
