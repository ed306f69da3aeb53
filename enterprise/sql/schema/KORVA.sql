-- KORVA: the enterprise system's common schema (session values, configuration,
-- company permissions, work tables).

-- Lists of values kept under an integer key, so that a later statement can
-- filter a column with "in (select numero from korva.clausula_in where chave = n)".
-- One value column per data type.
CREATE TABLE KORVA.CLAUSULA_IN (
    CHAVE     INTEGER NOT NULL,
    NUMERO    NUMBER,
    DATA      DATE,
    CARACTER  VARCHAR2(4000)
);
CREATE INDEX KORVA.IX_CLAUSULA_IN_CHAVE ON CLAUSULA_IN (CHAVE);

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

-- The server turns a date written as text ("dd/mm/yyyy[ hh:mi:ss]") into the
-- DATA column's type, as Oracle does with its date format.
CREATE TRIGGER KORVA.TR_CLAUSULA_IN_DATA AFTER INSERT ON CLAUSULA_IN
WHEN typeof(NEW.DATA) = 'text'
BEGIN
    UPDATE CLAUSULA_IN SET DATA = TO_DATE(NEW.DATA) WHERE rowid = NEW.rowid;
END;
