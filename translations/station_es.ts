<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="pt_BR">
<context>
    <name>TF_ProducaoAutomatizada</name>
    <message>
        <source>Produção Automática - Mirel</source>
        <translation>Producción Automática - Mirel</translation>
    </message>
</context>
</TS>
