-- zbUdf demo. Each query answers in one row.
SET LIST ON;

-- The catalogue: how many functions the module describes, and one of them.
SELECT COUNT(*) AS DECLARED_FUNCTIONS FROM RDB$FUNCTIONS WHERE RDB$MODULE_NAME = 'zbUdf';

-- Bit functions on 32-bit integers.
SELECT BIT_AND(12, 10) AS BIT_AND_12_10, BIT_OR(12, 10) AS BIT_OR_12_10,
       BIT_XOR(12, 10) AS BIT_XOR_12_10, BIT_NOT(0) AS BIT_NOT_0,
       CHKBIT(5, 2) AS CHKBIT_5_2, CHKBIT(5, 33) AS CHKBIT_5_33
FROM RDB$DATABASE;
