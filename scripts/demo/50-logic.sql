
-- Comparisons under an operator code: 1 <, 2 =, 3 <=, 4 >, 5 <>, 6 >=, 7 always.
SELECT CMPINT(3, 5, 1) AS CMPINT_3_LT_5, CMPFLOAT(0.1, 0.2, 6) AS CMPFLOAT_GE,
       CMPSTR('abc', 'abc  ', 2) AS CMPSTR_TRAILING_BLANKS,
       CMPSTR(ASCII_CHAR(224), 'a', 1) AS CMPSTR_E0_BEFORE_A
FROM RDB$DATABASE;

-- Inline-if choices: the first value when the condition is not 0.
SELECT IIFI(0, 1, 2) AS IIFI_0, IIFF(1, 1.5, 2.5) AS IIFF_1,
       IIFS(CMPINT(3, 5, 1), 'less', 'not less') AS IIFS_
FROM RDB$DATABASE;
