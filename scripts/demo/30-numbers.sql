-- Rounding through the decimal digits: an exact half goes away from zero,
-- and 1.005 (held as 1.00499999...) still rounds up at two decimals.
SELECT ROUND(2.5, 0) FROM RDB$DATABASE;
SELECT ROUND(-2.5, 0) FROM RDB$DATABASE;
SELECT ROUND(1.005, 2) FROM RDB$DATABASE;
SELECT RND(1234.5678, -1) FROM RDB$DATABASE;

-- Absolute value, sign, remainder (sign of the dividend; MOD(a, 0) is a),
-- division with a fallback for a denominator within 1e-50 of zero.
SELECT ABS(-2.5) FROM RDB$DATABASE;
SELECT SIGN(-0.001) FROM RDB$DATABASE;
SELECT MOD(-7, 3) FROM RDB$DATABASE;
SELECT MOD(7, 0) FROM RDB$DATABASE;
SELECT SAFEDIV(1, 0, 99) FROM RDB$DATABASE;

-- Number text: as few of six decimals as needed, 18 characters at most.
SELECT NUM_TO_STR(1234.5) FROM RDB$DATABASE;
SELECT NUM_TO_STR(100.0) FROM RDB$DATABASE;
SELECT NUM_TO_STR(1e20) FROM RDB$DATABASE;
SELECT STR_TO_NUM('  -3e2xyz') FROM RDB$DATABASE;

-- Zero-padded to integer and decimal digits.
SELECT FORMAT(3.14159, 3, 2) FROM RDB$DATABASE;
SELECT FORMAT(-3.14159, 3, 2) FROM RDB$DATABASE;
SELECT FORMAT(42, 4, 0) FROM RDB$DATABASE;

-- The mask formatter: decimals, grouping, separators, a text for zero.
SELECT FORMATFLOAT('0,00', 1234567.891) FROM RDB$DATABASE;
SELECT FORMATFLOAT('0,00~,.', 1234567.891) FROM RDB$DATABASE;
SELECT FORMATFLOAT('0.##~,_', 1234.5) FROM RDB$DATABASE;
SELECT FORMATFLOAT('0.0~__''none''', 0.04) FROM RDB$DATABASE;
