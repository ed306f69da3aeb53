-- KORVA_PEC: livestock and slaughter.

-- Slaughter parameters, one row per company. HABILITADO_UE = 1: the plant is
-- cleared to export to the European Union.
CREATE TABLE KORVA_PEC.PARAMETROS (
    CODIGO_EMPRESA         NUMBER(4) NOT NULL PRIMARY KEY,
    HABILITADO_UE          NUMBER(1) DEFAULT 0,
    DIAS_VALIDADE_CARCACA  NUMBER(4)
);

-- Slaughter destinations (markets). MERCADO_INTERNO = 1 with TIPO_DESTINO 'D'
-- is the home market. UTILIZA_CONTROLE_PECA: pieces are checked against the
-- raw material; DATA_PRODUCAO_DATA_ABATE: the production date is the
-- slaughter date. The lot columns drive lot separation and sampling.
CREATE TABLE KORVA_PEC.DESTINO_ABATE (
    ID_DESTINO_ABATE             NUMBER(10) NOT NULL PRIMARY KEY,
    DESCRICAO                    VARCHAR2(60) NOT NULL,
    SIGLA                        VARCHAR2(10),
    MERCADO_INTERNO              NUMBER(1) DEFAULT 0,
    TIPO_DESTINO                 VARCHAR2(1),
    EXIGE_ETIQUETA_INTERNA       NUMBER(1) DEFAULT 0,
    UTILIZA_CONTROLE_PECA        NUMBER(1) DEFAULT 0,
    DATA_PRODUCAO_DATA_ABATE     NUMBER(1) DEFAULT 0,
    UTILIZA_SEPARACAO_LOTE       NUMBER(1) DEFAULT 0,
    QTDE_MAXIMA_KG_LOTE          NUMBER(12,3),
    FORMATACAO_LOTE              VARCHAR2(60),
    TEMPO_PARADA_LOTE            NUMBER(6),
    COLETA_PRIMEIRA_CAIXA_LOTE   NUMBER(1) DEFAULT 0,
    COLETA_ALEATORIA_CAIXA_LOTE  NUMBER(1) DEFAULT 0,
    QTDE_CAIXA_COLETA_LOTE       NUMBER(6),
    COLETA_ULTIMA_CAIXA_LOTE     NUMBER(1) DEFAULT 0,
    UTILIZA_COLETA_LOTE          NUMBER(1) DEFAULT 0,
    CONTROLE_LOTE_POR_OP         NUMBER(1) DEFAULT 0
);

-- How a destination traces pieces to carcasses: 'N' counts carcasses
-- classified 'EX' or 'NR', 'S' and 'B' only those classified 'EX'.
ALTER TABLE KORVA_PEC.DESTINO_ABATE ADD COLUMN MODELO_RASTREABILIDADE VARCHAR2(1) DEFAULT 'N';

-- Deboning weighings: each a raw-material piece (a quarter) weighed into the
-- deboning room for a production order (KORVA_PCP.ORDEM_PRODUCAO) on a line.
CREATE TABLE KORVA_PEC.PESAGEM_DESOSSA (
    ID_PESAGEM_DESOSSA  NUMBER(12) NOT NULL PRIMARY KEY,
    ID_ORDEM_PRODUCAO   NUMBER(12) NOT NULL,
    ID_LINHA_PRODUCAO   NUMBER(10),
    SEQUENCIAL_PRODUTO  NUMBER(10),
    PESO                NUMBER(12,3),
    DATA_PESAGEM        DATE
);
CREATE INDEX KORVA_PEC.IX_PESAGEM_DESOSSA_ORDEM ON PESAGEM_DESOSSA (ID_ORDEM_PRODUCAO);

-- Cattle purchase orders: the animals bought for slaughter on DATA_ABATE.
CREATE TABLE KORVA_PEC.ORDEM_COMPRA_GADO (
    ID_ORDEM_COMPRA_GADO  NUMBER(12) NOT NULL PRIMARY KEY,
    CODIGO_EMPRESA        NUMBER(4),
    DATA_ABATE            DATE
);

-- Slaughter lots of a purchase order.
CREATE TABLE KORVA_PEC.LOTE_ABATE (
    ID_LOTE_ABATE         NUMBER(12) NOT NULL PRIMARY KEY,
    ID_ORDEM_COMPRA_GADO  NUMBER(12) NOT NULL
);

-- Slaughter records: one per animal, with its classification result
-- ('EX' export, 'NR' no restriction, ...).
CREATE TABLE KORVA_PEC.REGISTRO_ABATE (
    ID_REGISTRO_ABATE          NUMBER(12) NOT NULL PRIMARY KEY,
    ID_LOTE_ABATE              NUMBER(12),
    RESULTADO_CLASSIFICACAO    VARCHAR2(2)
);

-- Carcass weighings: a classified carcass of a slaughter lot weighed on a
-- line for an order item.
CREATE TABLE KORVA_PEC.CARCACA_PESAGEM (
    ID_CARCACA_PESAGEM  NUMBER(12) NOT NULL PRIMARY KEY,
    ID_LOTE_ABATE       NUMBER(12) NOT NULL,
    ID_REGISTRO_ABATE   NUMBER(12),
    ID_LINHA_PRODUCAO   NUMBER(10),
    ID_ITEM_TABELA_PCP  NUMBER(12),
    PESO                NUMBER(12,3)
);
CREATE INDEX KORVA_PEC.IX_CARCACA_PESAGEM_ITEM ON CARCACA_PESAGEM (ID_ITEM_TABELA_PCP);
