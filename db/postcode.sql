-- Postcode database of Zelbo (read only by the program; loaded from the
-- national postcode data). Run by db/create with isql-fb on a freshly
-- created UTF8 database.

SET SQL DIALECT 3;

CREATE TABLE BAIRRO (
    CODIGO                         INTEGER NOT NULL,
    NOME                           VARCHAR(60),
    CIDADE                         INTEGER,
    CONSTRAINT PK_BAIRRO PRIMARY KEY (CODIGO)
);

CREATE TABLE CIDADE (
    CODIGO                         INTEGER NOT NULL,
    NOME                           VARCHAR(60),
    UF                             CHAR(2) NOT NULL,
    CONSTRAINT PK_CIDADE PRIMARY KEY (CODIGO)
);

CREATE TABLE ESTADO (
    SIGLA                          CHAR(2) NOT NULL,
    DESCRICAO                      VARCHAR(40),
    CONSTRAINT PK_ESTADO PRIMARY KEY (SIGLA)
);

CREATE TABLE LOGRADOURO (
    CEP                            CHAR(8) NOT NULL,
    NOME                           VARCHAR(100),
    CIDADE                         INTEGER NOT NULL,
    BAIRRO                         INTEGER NOT NULL
);

ALTER TABLE BAIRRO ADD FOREIGN KEY (CIDADE) REFERENCES CIDADE (CODIGO);
ALTER TABLE CIDADE ADD FOREIGN KEY (UF) REFERENCES ESTADO (SIGLA);
ALTER TABLE LOGRADOURO ADD FOREIGN KEY (CIDADE) REFERENCES CIDADE (CODIGO);
ALTER TABLE LOGRADOURO ADD FOREIGN KEY (BAIRRO) REFERENCES BAIRRO (CODIGO);

CREATE INDEX IX_LOGRADOURO_CEP ON LOGRADOURO (CEP);
CREATE INDEX IX_CIDADE_NOME ON CIDADE (NOME);

COMMIT;
