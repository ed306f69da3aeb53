<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pt_BR">
<context>
    <name>TF_ProducaoAutomatizada</name>
    <message>
        <source>Produção Automática - Mirel</source>
        <translation>Automatic Production - Mirel</translation>
    </message>
</context>
</TS>
