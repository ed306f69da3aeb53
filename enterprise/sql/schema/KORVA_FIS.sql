-- KORVA_FIS: companies and accounting.

-- Companies of the group.
CREATE TABLE KORVA_FIS.EMPRESA (
    CODIGO_EMPRESA  NUMBER(4) NOT NULL PRIMARY KEY,
    RAZAO_SOCIAL    VARCHAR2(100) NOT NULL,
    NOME_FANTASIA   VARCHAR2(60),
    CNPJ            VARCHAR2(18),
    SIF             NUMBER(6),
    LOGOTIPO        BLOB
);

-- Inconsistencies found by the last online accounting run of a session.
CREATE TABLE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO (
    CODIGO_EMPRESA  NUMBER(4),
    DATA            DATE,
    CHAVE           VARCHAR2(60),
    ESPECIE         VARCHAR2(5),
    DOCUMENTO       VARCHAR2(30),
    DESCRICAO_ERRO  VARCHAR2(4000)
);
