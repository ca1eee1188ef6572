-- A NULL argument: the engine passes these declarations a zero value
-- (0, 0.0 or the empty text) instead, so the answer is the one for that
-- value, not NULL. Test for NULL before the call where it matters.
SELECT BIT_AND(NULL, 10) FROM RDB$DATABASE;
SELECT ROUND(NULL, 2) FROM RDB$DATABASE;
SELECT DATE_TO_STR(NULL) FROM RDB$DATABASE;
SELECT LEN(NULL) FROM RDB$DATABASE;
SELECT '[' || "TRIM"(NULL) || ']' FROM RDB$DATABASE;
SELECT IIFS(NULL, 'x', 'y') FROM RDB$DATABASE;
