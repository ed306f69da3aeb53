-- KORVA: the enterprise system's common schema (session values, configuration,
-- company permissions, work tables).

-- Lists of values kept under an integer key, so that a later statement can
-- filter a column with "in (select numero from korva.clausula_in where chave = n)".
-- One value column per data type. On the enterprise server the table is
-- private to each database session; here the rows carry the connection's
-- ORA_SESSION_ID() and the view CLAUSULA_IN shows and changes only the
-- rows of the connection that reads it. Rows of ended connections stay in
-- CLAUSULA_IN_SESSAO, unseen.
CREATE TABLE KORVA.CLAUSULA_IN_SESSAO (
    SESSAO    VARCHAR2(40) NOT NULL,
    CHAVE     INTEGER NOT NULL,
    NUMERO    NUMBER,
    DATA      DATE,
    CARACTER  VARCHAR2(4000)
);
CREATE INDEX KORVA.IX_CLAUSULA_IN_SESSAO_CHAVE ON CLAUSULA_IN_SESSAO (SESSAO, CHAVE);

CREATE VIEW KORVA.CLAUSULA_IN AS
SELECT CHAVE, NUMERO, DATA, CARACTER
  FROM CLAUSULA_IN_SESSAO
 WHERE SESSAO = ORA_SESSION_ID();

-- Values a host leaves for the modules it loads. The host writes its
-- connection parameters here as '*BDE*' || parameter name, in N_VALUE order;
-- the module reads and deletes them.
CREATE TABLE KORVA.KORVA_SESSION (
    NAME     VARCHAR2(100) NOT NULL,
    C_VALUE  VARCHAR2(4000),
    N_VALUE  NUMBER
);

-- System-wide settings: one row.
CREATE TABLE KORVA.CONFIG_KORVA (
    ID_CONFIG_KORVA          NUMBER(1) DEFAULT 1 NOT NULL PRIMARY KEY,
    NOME_SISTEMA             VARCHAR2(60),
    VERSAO_BANCO             VARCHAR2(20),
    CODIGO_EMPRESA_PADRAO    NUMBER(4),
    UTILIZA_RENDIMENTO       NUMBER(1),
    CASAS_DECIMAIS_PESO      NUMBER(1) DEFAULT 3,
    DIAS_RETENCAO_LOG        NUMBER(4)
);

-- Companies each database user may work with.
CREATE TABLE KORVA.EMPRESAS_PERMITIDAS (
    USUARIO         VARCHAR2(30) NOT NULL,
    CODIGO_EMPRESA  NUMBER(4) NOT NULL,
    PRIMARY KEY (USUARIO, CODIGO_EMPRESA)
);

-- Writing the list writes the connection's own rows. The server turns a date
-- written as text ("dd/mm/yyyy[ hh:mi:ss]") into the DATA column's type, as
-- Oracle does with its date format.
CREATE TRIGGER KORVA.TR_CLAUSULA_IN_INSERE INSTEAD OF INSERT ON CLAUSULA_IN
BEGIN
    INSERT INTO CLAUSULA_IN_SESSAO (SESSAO, CHAVE, NUMERO, DATA, CARACTER)
    VALUES (ORA_SESSION_ID(), NEW.CHAVE, NEW.NUMERO,
            CASE WHEN typeof(NEW.DATA) = 'text' THEN TO_DATE(NEW.DATA) ELSE NEW.DATA END, NEW.CARACTER);
END;
CREATE TRIGGER KORVA.TR_CLAUSULA_IN_APAGA INSTEAD OF DELETE ON CLAUSULA_IN
BEGIN
    DELETE FROM CLAUSULA_IN_SESSAO
     WHERE SESSAO = ORA_SESSION_ID() AND CHAVE = OLD.CHAVE
       AND NUMERO IS OLD.NUMERO AND DATA IS OLD.DATA AND CARACTER IS OLD.CARACTER;
END;
