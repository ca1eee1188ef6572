
-- Rounding through the decimal digits: an exact half goes away from zero,
-- and 1.005 (held as 1.00499999...) still rounds up at two decimals.
SELECT ROUND(2.5, 0) AS ROUND_2_5, ROUND(-2.5, 0) AS ROUND_MINUS_2_5,
       ROUND(1.005, 2) AS ROUND_1_005_2, RND(1234.5678, -1) AS RND_NEGATIVE_DECIMALS
FROM RDB$DATABASE;

-- Absolute value, sign, remainder (sign of the dividend, MOD(a, 0) is a),
-- and division with a fallback for a denominator within 1e-50 of zero.
SELECT ABS(-2.5) AS ABS_, SIGN(-0.001) AS SIGN_, MOD(-7, 3) AS MOD_MINUS_7_3,
       MOD(7, 0) AS MOD_7_0, SAFEDIV(1, 0, 99) AS SAFEDIV_1_0
FROM RDB$DATABASE;

-- Number text: as few of six decimals as needed, 18 characters at most.
SELECT NUM_TO_STR(1234.5) AS NUM_TO_STR_1234_5, NUM_TO_STR(100.0) AS NUM_TO_STR_100,
       NUM_TO_STR(1e20) AS NUM_TO_STR_1E20, STR_TO_NUM('  -3e2xyz') AS STR_TO_NUM_
FROM RDB$DATABASE;

-- Zero-padded to integer and decimal digits.
SELECT FORMAT(3.14159, 3, 2) AS FORMAT_3_2, FORMAT(-3.14159, 3, 2) AS FORMAT_NEGATIVE,
       FORMAT(42, 4, 0) AS FORMAT_4_0
FROM RDB$DATABASE;

-- The mask formatter: decimals, grouping, separators and a text for zero.
SELECT FORMATFLOAT('0,00', 1234567.891) AS GROUPED,
       FORMATFLOAT('0,00~,.', 1234567.891) AS COMMA_DECIMALS,
       FORMATFLOAT('0.##~,_', 1234.5) AS OPTIONAL_DECIMALS,
       FORMATFLOAT('0.0~__''none''', 0.04) AS ZERO_TEXT
FROM RDB$DATABASE;
