-- KORVA_MAT: materials and stock.

-- Stock movement types. CODIGO_ESPECIE is the movement species recorded with
-- every movement of the type; ENTRADA_SAIDA: 'E' stock in, 'S' stock out.
CREATE TABLE KORVA_MAT.TIPO_MOVIMENTACAO (
    CODIGO_TIPO_MOVIMENTACAO  NUMBER(6) NOT NULL PRIMARY KEY,
    DESCRICAO                 VARCHAR2(60) NOT NULL,
    CODIGO_ESPECIE            VARCHAR2(5),
    ENTRADA_SAIDA             VARCHAR2(1) DEFAULT 'E'
);
