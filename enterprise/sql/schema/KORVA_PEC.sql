-- KORVA_PEC: livestock and slaughter.

-- Slaughter parameters, one row per company. HABILITADO_UE = 1: the plant is
-- cleared to export to the European Union.
CREATE TABLE KORVA_PEC.PARAMETROS (
    CODIGO_EMPRESA         NUMBER(4) NOT NULL PRIMARY KEY,
    HABILITADO_UE          NUMBER(1) DEFAULT 0,
    DIAS_VALIDADE_CARCACA  NUMBER(4)
);
