-- Phones and CPFs were stored as each user typed or pasted them; the windows
-- now store one form (controls/FoneCpf): a phone "(41)-3333-4444" or
-- "(41)-99999-8888" ("()-…" without the area code), a CPF its eleven digits.
-- The numbers stored before are brought to that form where the same rules
-- read them beyond doubt: digits with blanks, parentheses, points and dashes
-- only (and "+55" before a phone), eight to eleven digits for a phone, eleven
-- for a CPF. Anything else stays as it is. A number already in its form is
-- left alone, so the step can run again.

SET TERM ^ ;

EXECUTE BLOCK AS
  -- The stored form of T, a phone (CPF false) or a CPF (CPF true); T itself
  -- when it is not one beyond doubt.
  DECLARE FUNCTION FORMA (T VARCHAR(20), CPF BOOLEAN) RETURNS VARCHAR(20)
  AS
    DECLARE S VARCHAR(20);
    DECLARE D VARCHAR(20) = '';
    DECLARE C VARCHAR(1);
    DECLARE I INTEGER = 1;
    DECLARE MEIO INTEGER;
    DECLARE AREA INTEGER;
  BEGIN
    S = TRIM(T);
    IF (S IS NULL OR S = '') THEN
      RETURN T;
    -- Brazil's country code before a phone; another country's stays.
    IF (NOT CPF AND S STARTING WITH '+') THEN
    BEGIN
      IF (NOT REPLACE(S, ' ', '') STARTING WITH '+55') THEN
        RETURN T;
      S = SUBSTRING(REPLACE(S, ' ', '') FROM 4);
    END
    -- The digits, when every other character is a blank or a separator.
    WHILE (I <= CHAR_LENGTH(S)) DO
    BEGIN
      C = SUBSTRING(S FROM I FOR 1);
      IF (C BETWEEN '0' AND '9') THEN
        D = D || C;
      ELSE IF (C <> ' ' AND POSITION(C IN IIF(CPF, '.-', '()-.')) = 0) THEN
        RETURN T;
      I = I + 1;
    END
    IF (CPF) THEN
      RETURN IIF(CHAR_LENGTH(D) = 11, D, T);
    -- A trunk prefix: the number reads the same without its leading zeros.
    WHILE (D STARTING WITH '0') DO
      D = SUBSTRING(D FROM 2);
    IF (CHAR_LENGTH(D) < 8 OR CHAR_LENGTH(D) > 11) THEN
      RETURN T;
    -- A mobile has nine digits after the area code, a landline eight.
    MEIO = IIF(MOD(CHAR_LENGTH(D), 2) = 1, 5, 4);
    AREA = CHAR_LENGTH(D) - MEIO - 4;
    RETURN '(' || SUBSTRING(D FROM 1 FOR AREA) || ')-' || SUBSTRING(D FROM AREA + 1 FOR MEIO) || '-'
           || SUBSTRING(D FROM AREA + MEIO + 1);
  END

  DECLARE CODIGO INTEGER;
  DECLARE F1 VARCHAR(20);
  DECLARE F2 VARCHAR(20);
  DECLARE F3 VARCHAR(20);
  DECLARE N1 VARCHAR(20);
  DECLARE N2 VARCHAR(20);
  DECLARE N3 VARCHAR(20);
  DECLARE PRONTO VARCHAR(60) = '(\([1-9][0-9]\)\-[0-9]{4,5}|\(\)\-[1-9][0-9]{3,4})\-[0-9]{4}';
BEGIN
  -- Only the rows holding a number not yet in its form are read again.
  FOR SELECT CODIGO, FONE_RESIDENCIAL, FONE_CELULAR, FONE_COMERCIAL FROM DOADOR
      WHERE FONE_RESIDENCIAL NOT SIMILAR TO :PRONTO ESCAPE '\'
         OR FONE_CELULAR NOT SIMILAR TO :PRONTO ESCAPE '\'
         OR FONE_COMERCIAL NOT SIMILAR TO :PRONTO ESCAPE '\'
      INTO :CODIGO, :F1, :F2, :F3
  DO
  BEGIN
    N1 = FORMA(F1, FALSE);
    N2 = FORMA(F2, FALSE);
    N3 = FORMA(F3, FALSE);
    IF (N1 IS DISTINCT FROM F1 OR N2 IS DISTINCT FROM F2 OR N3 IS DISTINCT FROM F3) THEN
      UPDATE DOADOR SET FONE_RESIDENCIAL = :N1, FONE_CELULAR = :N2, FONE_COMERCIAL = :N3 WHERE CODIGO = :CODIGO;
  END

  FOR SELECT CODIGO, FONE_RESIDENCIAL, FONE_CELULAR, CPF FROM RECEPTOR
      WHERE FONE_RESIDENCIAL NOT SIMILAR TO :PRONTO ESCAPE '\'
         OR FONE_CELULAR NOT SIMILAR TO :PRONTO ESCAPE '\'
         OR CPF NOT SIMILAR TO '[0-9]{11}'
      INTO :CODIGO, :F1, :F2, :F3
  DO
  BEGIN
    N1 = FORMA(F1, FALSE);
    N2 = FORMA(F2, FALSE);
    N3 = FORMA(F3, TRUE);
    IF (N1 IS DISTINCT FROM F1 OR N2 IS DISTINCT FROM F2 OR N3 IS DISTINCT FROM F3) THEN
      UPDATE RECEPTOR SET FONE_RESIDENCIAL = :N1, FONE_CELULAR = :N2, CPF = :N3 WHERE CODIGO = :CODIGO;
  END
END^

SET TERM ; ^
COMMIT;
