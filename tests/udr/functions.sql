-- Every catalogue function over one table of values, plain SQL: no
-- declarations, so the same file runs against a database that declares the
-- functions as legacy UDFs (zbUdf.sql) and one that declares them as external
-- routines (zbUdr.sql), and the two outputs must be the same. No value here
-- is NULL: the two ways differ on NULL by design.
CREATE TABLE zb_values (
  id INTEGER NOT NULL PRIMARY KEY,
  i1 INTEGER NOT NULL, i2 INTEGER NOT NULL, i3 INTEGER NOT NULL,
  d1 DOUBLE PRECISION NOT NULL, d2 DOUBLE PRECISION NOT NULL,
  t1 VARCHAR(180) NOT NULL, t2 VARCHAR(180) NOT NULL,
  mask VARCHAR(60) NOT NULL, letter VARCHAR(1) NOT NULL,
  date_text VARCHAR(12) NOT NULL, num_text VARCHAR(18) NOT NULL);
COMMIT;
INSERT INTO zb_values VALUES (1, 12, 10, 1, 40252.75, 2.5, '  ab c  ', 'c', '0.00', 'D', '15.03.2010', '  -3e2xyz');
INSERT INTO zb_values VALUES (2, -7, 3, 2, 1.005, -3, 'abcdef', 'cd', '0,00~,.', 'M', '1.1.2000', '12,5');
INSERT INTO zb_values VALUES (3, 0, 0, 3, -1e-300, 0, '', '', '0.##~,_', 'Q', '31.12.9999', '');
INSERT INTO zb_values VALUES (4, -2147483648, -1, 4, 1e20, 1e-60, ' ', 'x', '#,##0.00', 'Y', '29.02.2001', '1e308');
INSERT INTO zb_values VALUES (5, 2147483647, 31, 5, -16777218.5, 7, '00123', '00', '0.0~__''none''', 'W', '', '.5');
INSERT INTO zb_values VALUES (6, 5, 34, 6, 0.04, 0.1, 'Mixed Case z', 'Case', '0,', 'w', '15.03', '-0');
INSERT INTO zb_values VALUES (7, 1, 1, 7, 123456.789, -0.0, 'abc  ', 'abc', '', 'x', '7', '0.000001');
INSERT INTO zb_values VALUES (8, 40315, 9, 0, 2958465.5, 3, 'a b', 'a b c', '0.0', 'd', '1.13.2010', '99999999999999999');
INSERT INTO zb_values VALUES (9, 40315, 3, 8, -693593.25, -1e-51, '  lead', 'lead', '0.#####', 'q', '01.01.0001', '-12.5e-3');
INSERT INTO zb_values VALUES (10, -40315, -5, -1, -2.5, 1e-49, 'trail  ', ' ', '0,00~ x', 'm', '30.12.1899', '7e');
COMMIT;

-- Bits
SELECT 'BIT_AND', id, BIT_AND(i1, i2) FROM zb_values ORDER BY id;
SELECT 'BIT_OR', id, BIT_OR(i1, i2) FROM zb_values ORDER BY id;
SELECT 'BIT_XOR', id, BIT_XOR(i1, i2) FROM zb_values ORDER BY id;
SELECT 'BIT_NOT', id, BIT_NOT(i1) FROM zb_values ORDER BY id;
SELECT 'CHKBIT', id, CHKBIT(i1, i2), CHKBIT(i2, i3) FROM zb_values ORDER BY id;

-- Comparisons and choices
SELECT 'CMPINT', id, CMPINT(i1, i2, i3), CMPINT(i2, i1, i3), CMPINT(i1, i1, i3) FROM zb_values ORDER BY id;
SELECT 'CMPFLOAT', id, CMPFLOAT(d1, d2, i3), CMPFLOAT(d2, d1, i3), CMPFLOAT(d2, d2, i3) FROM zb_values ORDER BY id;
SELECT 'CMPSTR', id, CMPSTR(t1, t2, i3), CMPSTR(t2, t1, i3), CMPSTR(t1, t1 || '  ', i3) FROM zb_values ORDER BY id;
SELECT 'IIFI', id, IIFI(i1, i2, i3), IIFI(i3, i1, i2) FROM zb_values ORDER BY id;
SELECT 'IIFF', id, IIFF(i1, d1, d2), IIFF(i3, d2, d1) FROM zb_values ORDER BY id;
SELECT 'IIFS', id, '[' || IIFS(i1, t1, t2) || ']', '[' || IIFS(i3, t2, t1) || ']' FROM zb_values ORDER BY id;

-- Text
SELECT 'LEN', id, LEN(t1), LEN(t2) FROM zb_values ORDER BY id;
SELECT 'TRIM', id, '[' || "TRIM"(t1) || ']', '[' || "TRIM"(t2) || ']' FROM zb_values ORDER BY id;
SELECT 'LTRIM', id, '[' || LTRIM(t1) || ']' FROM zb_values ORDER BY id;
SELECT 'RTRIM', id, '[' || RTRIM(t1) || ']' FROM zb_values ORDER BY id;
SELECT 'SUBSTR', id, '[' || SUBSTR(t1, i3 - 1, i2) || ']', '[' || SUBSTR(t1, i2, i3) || ']' FROM zb_values ORDER BY id;
SELECT 'INSTR', id, INSTR(t1, t2), INSTR(t2, t1) FROM zb_values ORDER BY id;
SELECT 'S_UPPER', id, '[' || S_UPPER(t1) || ']' FROM zb_values ORDER BY id;
SELECT 'EXTERNAL_REF', id, EXTERNAL_REF(t1), EXTERNAL_REF(t2) FROM zb_values ORDER BY id;

-- Numbers
SELECT 'ROUND', id, ROUND(d1, i3 - 3), ROUND(d2, i3) FROM zb_values ORDER BY id;
SELECT 'RND', id, RND(d1, i3), RND(d2, 0) FROM zb_values ORDER BY id;
SELECT 'ABS', id, ABS(d1), ABS(d2) FROM zb_values ORDER BY id;
SELECT 'SIGN', id, SIGN(d1), SIGN(d2) FROM zb_values ORDER BY id;
SELECT 'MOD', id, MOD(i1, i2), MOD(i2, i3) FROM zb_values ORDER BY id;
SELECT 'SAFEDIV', id, SAFEDIV(d1, d2, 99), SAFEDIV(d2, d1, -1) FROM zb_values ORDER BY id;
SELECT 'NUM_TO_STR', id, NUM_TO_STR(d1), NUM_TO_STR(d2) FROM zb_values ORDER BY id;
SELECT 'FORMAT', id, '[' || FORMAT(d2, 3, i3 - 2) || ']', '[' || FORMAT(d2, -i3, 2) || ']' FROM zb_values ORDER BY id;
SELECT 'STR_TO_NUM', id, STR_TO_NUM(num_text) FROM zb_values ORDER BY id;
SELECT 'FORMATFLOAT', id, '[' || FORMATFLOAT(mask, d1) || ']', '[' || FORMATFLOAT(mask, d2) || ']' FROM zb_values ORDER BY id;

-- Dates and periods
SELECT 'ENCODE_DATE', id, ENCODE_DATE(2000 + i3, i3 + 1, i2), ENCODE_DATE(i1, i2, i3) FROM zb_values ORDER BY id;
SELECT 'ENCODE_TIME', id, ENCODE_TIME(i3, i2, i1) FROM zb_values ORDER BY id;
SELECT 'DAY_', id, DAY_(d1), DAY_(d2) FROM zb_values ORDER BY id;
SELECT 'MONTH_', id, MONTH_(d1), MONTH_(d2) FROM zb_values ORDER BY id;
SELECT 'YEAR_', id, YEAR_(d1), YEAR_(d2) FROM zb_values ORDER BY id;
SELECT 'DAY_OF_WEEK', id, DAY_OF_WEEK(d1), DAY_OF_WEEK(i1) FROM zb_values ORDER BY id;
SELECT 'DATE_TO_STR', id, DATE_TO_STR(d1), DATE_TO_STR(i1) FROM zb_values ORDER BY id;
SELECT 'STR_TO_DATE', id, STR_TO_DATE(date_text) FROM zb_values ORDER BY id;
SELECT 'BEGIN_OF_PERIOD', id, BEGIN_OF_PERIOD(d1, letter), BEGIN_OF_PERIOD(i1, letter) FROM zb_values ORDER BY id;
SELECT 'END_OF_PERIOD', id, END_OF_PERIOD(d1, letter), END_OF_PERIOD(i1, letter) FROM zb_values ORDER BY id;
SELECT 'RANGEBEGIN', id, RANGEBEGIN(i1, i3), RANGEBEGIN(i1, id - 1) FROM zb_values ORDER BY id;
SELECT 'RANGEEND', id, RANGEEND(i1, i3), RANGEEND(i1, id - 1) FROM zb_values ORDER BY id;

-- The clock: both read it, so only their agreement with the engine's own
-- clock is compared (GETTICKCOUNT counts UTC, CURRENT_TIMESTAMP is local
-- time: a zone offset is a whole number of quarter hours).
SELECT 'NOW', IIF(ABS(NOW() - (CURRENT_TIMESTAMP - TIMESTAMP '1899-12-30 00:00:00')) < 0.0001, 'agrees', 'differs') FROM RDB$DATABASE;
SELECT 'GETTICKCOUNT', IIF(MOD(ABS(GETTICKCOUNT() - DATEDIFF(SECOND FROM TIMESTAMP '1970-01-01 00:00:00' TO CURRENT_TIMESTAMP)) + 10, 900) < 20, 'agrees', 'differs') FROM RDB$DATABASE;
