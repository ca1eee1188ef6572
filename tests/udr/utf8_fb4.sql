-- The text routines declared from zbUdr-utf8.sql in a UTF8 database, over
-- the texts of tests/engine/utf8_texts.inc (run before this file), in
-- Firebird 3 and Firebird 4 with the same answers, in characters. Two
-- statements fail by design: a text of one character more than declared.
-- For 181 characters of 4 bytes the two engines word the error apart
-- (Firebird 3 counts bytes, "expected length 720, actual 724", Firebird 4
-- characters): the block shows its SQLSTATE.
SET HEADING OFF;
SELECT id, LEN(s), CHAR_LENGTH(s), S_UPPER(s), SUBSTR(s, 2, 3), SUBSTR(s, 0, 2), INSTR(s, 'ж'), INSTR(s, '😀') FROM texts ORDER BY id;
SELECT id, '[' || "TRIM"(s) || ']', '[' || LTRIM(s) || ']', '[' || RTRIM(s) || ']', IIFS(MOD(id, 2), s, S_UPPER(s)), EXTERNAL_REF(s) FROM texts ORDER BY id;
SELECT a.id, SUM(CMPSTR(a.s, b.s, 1)), SUM(CMPSTR(a.s, b.s, 2)), SUM(CMPSTR(a.s, b.s, 4)) FROM texts a, texts b GROUP BY a.id ORDER BY a.id;
SELECT FORMATFLOAT('0,00~€ё', 1234567.891), FORMATFLOAT('0.0~__''нуль😀''', 0), STR_TO_NUM(' -3e2日本'), STR_TO_DATE('15.03.2010'), BEGIN_OF_PERIOD(40315.5, 'Д') FROM RDB$DATABASE;
SELECT LEN(RPAD('', 180, '😀')), OCTET_LENGTH(S_UPPER(RPAD('', 250, '😀'))), OCTET_LENGTH(IIFS(1, RPAD('', 250, '😀'), '')), CMPSTR(RPAD('', 250, '😀'), RPAD('', 250, '😀'), 2) FROM RDB$DATABASE;
SET TERM ^ ;
EXECUTE BLOCK RETURNS (r VARCHAR(10)) AS BEGIN r = LEN(RPAD('', 181, '😀')); SUSPEND; WHEN ANY DO BEGIN r = SQLSTATE; SUSPEND; END END^
SET TERM ; ^
SELECT S_UPPER(RPAD('', 251, 'ж')) FROM RDB$DATABASE;
SELECT STR_TO_NUM(RPAD('ab', 19, '😀')) FROM RDB$DATABASE;
