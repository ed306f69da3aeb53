-- KORVA_MAT: materials and stock.

-- Stock movement types. CODIGO_ESPECIE is the movement species recorded with
-- every movement of the type; ENTRADA_SAIDA: 'E' stock in, 'S' stock out.
CREATE TABLE KORVA_MAT.TIPO_MOVIMENTACAO (
    CODIGO_TIPO_MOVIMENTACAO  NUMBER(6) NOT NULL PRIMARY KEY,
    DESCRICAO                 VARCHAR2(60) NOT NULL,
    CODIGO_ESPECIE            VARCHAR2(5),
    ENTRADA_SAIDA             VARCHAR2(1) DEFAULT 'E'
);

-- Materials (stock items); a product names its material. ID_LAYOUT_EXP is
-- the label layout of the material's products when the order item names
-- none; CODIGO_ALMOXARIFADO its warehouse.
CREATE TABLE KORVA_MAT.MATERIAL (
    CODIGO_MATERIAL      NUMBER(10) NOT NULL PRIMARY KEY,
    DESCRICAO            VARCHAR2(100) NOT NULL,
    ID_LAYOUT_EXP        NUMBER(10),
    CODIGO_ALMOXARIFADO  NUMBER(6)
);
