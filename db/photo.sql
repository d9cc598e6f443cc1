-- Photo database of Zelbo: donor photos, keyed by the main database's donor code.
-- Run by db/create with isql-fb on a freshly created UTF8 database.

SET SQL DIALECT 3;

CREATE TABLE DOADOR (
    CODIGO                         INTEGER NOT NULL,
    FOTO                           BLOB SUB_TYPE 0,
    DATA                           DATE DEFAULT CURRENT_DATE NOT NULL,
    CONSTRAINT PK_DOADOR PRIMARY KEY (CODIGO)
);


-- Old photos are purged by date.
CREATE INDEX IX_DOADOR_DATA ON DOADOR (DATA);

SET TERM ^ ;
-- A row is updated only to store a new photo, which must not count as old.
CREATE TRIGGER DOADOR_BU FOR DOADOR ACTIVE BEFORE UPDATE POSITION 0 AS
BEGIN
  NEW.DATA = CURRENT_DATE;
END^
SET TERM ; ^

COMMIT;
