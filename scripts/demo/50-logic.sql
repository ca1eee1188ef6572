-- Comparisons under an operator code: 1 <, 2 =, 3 <=, 4 >, 5 <>, 6 >=, 7 always.
SELECT CMPINT(3, 5, 1) FROM RDB$DATABASE;
SELECT CMPFLOAT(0.1, 0.2, 6) FROM RDB$DATABASE;
SELECT CMPSTR('abc', 'abc  ', 2) FROM RDB$DATABASE;
SELECT CMPSTR('яблоко', 'apple', 1) FROM RDB$DATABASE;

-- Inline-if choices: the first value when the condition is not 0.
SELECT IIFI(0, 1, 2) FROM RDB$DATABASE;
SELECT IIFF(1, 1.5, 2.5) FROM RDB$DATABASE;
SELECT IIFS(CMPINT(3, 5, 1), 'less', 'not less') FROM RDB$DATABASE;
