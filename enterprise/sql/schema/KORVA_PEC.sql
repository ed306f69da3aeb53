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
