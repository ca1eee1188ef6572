-- zbUdf demo: each statement on the left, the server's answer on the right.
-- The module describes itself: how many functions this database declares.
SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE RDB$MODULE_NAME = 'zbUdf';

-- Bit functions on 32-bit integers.
SELECT BIT_AND(12, 10) FROM RDB$DATABASE;
SELECT BIT_OR(12, 10) FROM RDB$DATABASE;
SELECT BIT_XOR(12, 10) FROM RDB$DATABASE;
SELECT BIT_NOT(0) FROM RDB$DATABASE;
SELECT CHKBIT(5, 2) FROM RDB$DATABASE;
SELECT CHKBIT(5, 33) FROM RDB$DATABASE;
