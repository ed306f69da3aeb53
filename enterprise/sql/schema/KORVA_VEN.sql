-- KORVA_VEN: products and label layouts.

-- Products. CODIGO_PRODUTO is the code printed on pre-labels and read from the
-- box; SEQUENCIAL_PRODUTO is the internal key the other tables use.
-- CALCULA_VALIDADE_SOBRE: 'E' expiry counted from the label date, otherwise
-- from the slaughter date.
CREATE TABLE KORVA_VEN.PRODUTO (
    SEQUENCIAL_PRODUTO            NUMBER(10) NOT NULL PRIMARY KEY,
    CODIGO_PRODUTO                VARCHAR2(20) NOT NULL,
    DESCRICAO                     VARCHAR2(100) NOT NULL,
    ATIVO                         NUMBER(1) DEFAULT 1,
    SEQUENCIAL_LINHA              NUMBER(10),
    CODIGO_MATERIAL               NUMBER(10),
    CODIGO_BARRA                  VARCHAR2(30),
    ID_EMBALAGEM                  NUMBER(10),
    QUANTIDADE_EMBALAGEM          NUMBER(6),
    EMBALAGEM_INDIVIDUAL          NUMBER(6),
    EMBALAGEM_COLETIVA            NUMBER(6),
    ESPECIE_VOLUME                VARCHAR2(10),
    PESO_LIQUIDO                  NUMBER(12,3),
    PESO_BRUTO                    NUMBER(12,3),
    TARA_PRODUCAO                 NUMBER(12,3) DEFAULT 0,
    PERMITE_PESO_PADRAO           NUMBER(1) DEFAULT 0,
    TIPO_PESO_PADRAO              VARCHAR2(1),
    VALIDA_PRODUCAO_PESO_PADRAO   NUMBER(1) DEFAULT 0,
    VARIACAO_PESO_PADRAO_MINIMO   NUMBER(12,3),
    VARIACAO_PESO_PADRAO_MAXIMO   NUMBER(12,3),
    TIPO_CLASSIFICACAO            VARCHAR2(3),
    UTILIZA_GANCHEIRA             NUMBER(1) DEFAULT 0,
    TARA_GANCHEIRA                NUMBER(12,3),
    TARA_CARRETILHA               NUMBER(12,3),
    DIAS_VALIDADE                 NUMBER(4),
    CALCULA_VALIDADE_SOBRE        VARCHAR2(1),
    EXIGE_ETIQUETA_INTERNA        NUMBER(1) DEFAULT 0
);
CREATE UNIQUE INDEX KORVA_VEN.UX_PRODUTO_CODIGO ON PRODUTO (CODIGO_PRODUTO);

-- Label layouts. NOVO_LAYOUT = 1: a ZPL template (LAYOUT_ETIQUETA for 203 dpi
-- printers, _300DPI, _600DPI) with <<COLUMN>> placeholders filled from the rows
-- of the data statement SQL. Otherwise a field layout described by
-- LAYOUT_EXP_REGISTRO and LAYOUT_EXP_CAMPO. DATA_UTILIZACAO: last time a label
-- was printed with the layout.
CREATE TABLE KORVA_VEN.LAYOUT_EXP (
    ID_LAYOUT_EXP           NUMBER(10) NOT NULL PRIMARY KEY,
    DESCRICAO               VARCHAR2(100) NOT NULL,
    ATIVO                   NUMBER(1) DEFAULT 1,
    NOVO_LAYOUT             NUMBER(1) DEFAULT 0,
    ID_IDIOMA               NUMBER(4),
    SQL                     CLOB,
    LAYOUT_ETIQUETA         CLOB,
    LAYOUT_ETIQUETA_300DPI  CLOB,
    LAYOUT_ETIQUETA_600DPI  CLOB,
    DATA_CRIACAO            DATE,
    DATA_UTILIZACAO         DATE
);

-- Records (lines) of a field layout, in ORDEM order. FIXO = 1: fixed width.
CREATE TABLE KORVA_VEN.LAYOUT_EXP_REGISTRO (
    ID_LAYOUT_EXP_REGISTRO  NUMBER(10) NOT NULL PRIMARY KEY,
    ID_LAYOUT_EXP           NUMBER(10) NOT NULL,
    ORDEM                   NUMBER(4) NOT NULL,
    FIXO                    NUMBER(1) DEFAULT 0
);
CREATE INDEX KORVA_VEN.IX_LAYOUT_EXP_REGISTRO_LAYOUT ON LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP);

-- Fields of a field-layout record, in ORDEM order. TIPO: 'V' a column of the
-- data statement, 'U' a column holding UTF-16LE text as hexadecimal, anything
-- else the constant CONTEUDO. FORMATO: Oracle format mask. ELIMINA_ESPACO_VAZIO
-- = 1: trim instead of padding to TAMANHO.
CREATE TABLE KORVA_VEN.LAYOUT_EXP_CAMPO (
    ID_LAYOUT_EXP_CAMPO     NUMBER(10) NOT NULL PRIMARY KEY,
    ID_LAYOUT_EXP_REGISTRO  NUMBER(10) NOT NULL,
    ORDEM                   NUMBER(4) NOT NULL,
    NOME                    VARCHAR2(60),
    TIPO                    VARCHAR2(1) DEFAULT 'V',
    FORMATO                 VARCHAR2(60),
    TAMANHO                 NUMBER(6),
    CONTEUDO                VARCHAR2(4000),
    ELIMINA_ESPACO_VAZIO    NUMBER(1) DEFAULT 0
);
CREATE INDEX KORVA_VEN.IX_LAYOUT_EXP_CAMPO_REGISTRO ON LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_REGISTRO);

-- Product lines (families of products). ORIGEM: the origin code of the
-- line's products ('B' beef, 'T' carcass rail, ...).
CREATE TABLE KORVA_VEN.LINHA (
    SEQUENCIAL_LINHA  NUMBER(10) NOT NULL PRIMARY KEY,
    DESCRICAO         VARCHAR2(60) NOT NULL,
    ORIGEM            VARCHAR2(5)
);

-- Packagings (outer boxes). PESO: the box's own weight in kg; with
-- UTILIZA_EMBALAGEM_PLASTICA = 1 the product also goes in an inner plastic
-- packaging weighing PESO_EMBALAGEM_PLASTICA.
CREATE TABLE KORVA_VEN.EMBALAGEM (
    ID_EMBALAGEM                NUMBER(10) NOT NULL PRIMARY KEY,
    DESCRICAO                   VARCHAR2(60) NOT NULL,
    PESO                        NUMBER(12,3),
    UTILIZA_EMBALAGEM_PLASTICA  NUMBER(1) DEFAULT 0,
    PESO_EMBALAGEM_PLASTICA     NUMBER(12,3)
);

-- Sales orders; ID_DESTINO_ABATE is the slaughter destination (market) the
-- goods go to (KORVA_PEC.DESTINO_ABATE).
CREATE TABLE KORVA_VEN.ORDEM_VENDA (
    ID_ORDEM_VENDA    NUMBER(12) NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA    NUMBER(4),
    DESCRICAO         VARCHAR2(100),
    ID_DESTINO_ABATE  NUMBER(10)
);

-- Sequences.
INSERT INTO main.ORA_SEQUENCE (SEQUENCE_OWNER, SEQUENCE_NAME, LAST_NUMBER, INCREMENT_BY) VALUES ('KORVA_VEN', 'SQ_PRODUTO', 0, 1);
INSERT INTO main.ORA_SEQUENCE (SEQUENCE_OWNER, SEQUENCE_NAME, LAST_NUMBER, INCREMENT_BY) VALUES ('KORVA_VEN', 'SQ_LAYOUT_EXP', 0, 1);
INSERT INTO main.ORA_SEQUENCE (SEQUENCE_OWNER, SEQUENCE_NAME, LAST_NUMBER, INCREMENT_BY) VALUES ('KORVA_VEN', 'SQ_LAYOUT_EXP_REGISTRO', 0, 1);
INSERT INTO main.ORA_SEQUENCE (SEQUENCE_OWNER, SEQUENCE_NAME, LAST_NUMBER, INCREMENT_BY) VALUES ('KORVA_VEN', 'SQ_LAYOUT_EXP_CAMPO', 0, 1);
