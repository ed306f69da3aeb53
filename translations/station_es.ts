<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="pt_BR">
<context>
    <name>AvisoEtiquetas</name>
    <message>
        <source>%1 etiquetas não impressas. Última falha:</source>
        <translation>%1 etiquetas no impresas. Último fallo:</translation>
    </message>
    <message>
        <source>Etiquetas aguardando impressão: %1</source>
        <translation>Etiquetas en espera de impresión: %1</translation>
    </message>
    <message>
        <source>Descartar etiqueta da caixa %1</source>
        <translation>Descartar la etiqueta de la caja %1</translation>
    </message>
</context>
<context>
    <name>Avisos</name>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Advertencia ::.</translation>
    </message>
    <message>
        <source>Aviso</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>Etiqueta</name>
    <message>
        <source>O Layout Informado(</source>
        <translation>¡El layout de etiqueta (</translation>
    </message>
    <message>
        <source>) encontra-se inativo! Por favor, verifique!</source>
        <translation>) está inactivo! ¡Por favor, verifíquelo!</translation>
    </message>
    <message>
        <source>Problemas ao ler o arquivo de impressão &quot;</source>
        <translation>Problemas al leer el archivo de impresión &quot;</translation>
    </message>
    <message>
        <source>Problemas ao abrir a porta </source>
        <translation>¡No se pudo abrir el puerto </translation>
    </message>
    <message>
        <source> da impressora !</source>
        <translation> de la impresora!</translation>
    </message>
    <message>
        <source>Problemas ao enviar dados para a impressora !</source>
        <translation>¡Problemas al enviar datos a la impresora!</translation>
    </message>
    <message>
        <source>Problemas ao fechar a conexão com a impressora !</source>
        <translation>¡Problemas al cerrar la conexión con la impresora!</translation>
    </message>
    <message>
        <source>Impressora Padrão não localizada !<byte value="xd"/>Caso não exista impressora Padrão Instale uma ou use impressão diretamente para porta da Impressora selecionando por exemplo a porta &quot;LPT1&quot;!</source>
        <translation>¡Impresora predeterminada no encontrada!<byte value="xd"/>¡Si no existe una impresora predeterminada, instale una o imprima directamente en el puerto de la impresora, eligiendo por ejemplo el puerto &quot;LPT1&quot;!</translation>
    </message>
    <message>
        <source>Problemas ao adicionar a impressão na fila de Impressão</source>
        <translation>Problemas al agregar la impresión a la cola de impresión</translation>
    </message>
    <message>
        <source>Problemas ao transferir dados da impressão para fila de Impressão</source>
        <translation>Problemas al transferir los datos de impresión a la cola de impresión</translation>
    </message>
    <message>
        <source>Problemas ao escalonar impressão na fila de Impressão</source>
        <translation>Problemas al programar la impresión en la cola de impresión</translation>
    </message>
    <message>
        <source>Número da caixa não gerado para a etiqueta %1 de %2. Etiqueta não impressa! Verifique os parâmetros de numeração de etiquetas.</source>
        <translation>Número de caja no generado para la etiqueta %1 de %2. ¡Etiqueta no impresa! Verifique los parámetros de numeración de etiquetas.</translation>
    </message>
    <message>
        <source>Verifique a existência do Layout Informado(</source>
        <translation>Verifique que exista el layout de etiqueta (</translation>
    </message>
    <message>
        <source>A impressora %1 recusou a etiqueta (trabalho %2 recusado ou retido na fila de Impressão)!</source>
        <translation>¡La impresora %1 rechazó la etiqueta (trabajo %2 rechazado o retenido en la cola de impresión)!</translation>
    </message>
    <message>
        <source>A impressora %1 não confirmou a etiqueta no prazo (trabalho %2)!</source>
        <translation>¡La impresora %1 no confirmó la etiqueta a tiempo (trabajo %2)!</translation>
    </message>
    <message>
        <source>A pasta das etiquetas foi recusada</source>
        <translation>La carpeta de las etiquetas fue rechazada</translation>
    </message>
    <message>
        <source>Atenção Problemas no parâmetro %1 com valor %2 e tipo de dados %3</source>
        <translation>¡Atención! Problemas en el parámetro %1 con valor %2 y tipo de datos %3</translation>
    </message>
    <message>
        <source>Campo &apos;%1&apos; não encontrado</source>
        <translation>Campo &apos;%1&apos; no encontrado</translation>
    </message>
    <message>
        <source>Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! Parametros: %2Total parametros: %3</source>
        <translation>¡Etiqueta no impresa, pese de nuevo! Layout (%1). Parámetros: %2Total de parámetros: %3</translation>
    </message>
    <message>
        <source>Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !<byte value="xd"/></source>
        <translation>Error al imprimir la etiqueta. ¡Verifique el layout de impresión!<byte value="xd"/></translation>
    </message>
    <message>
        <source>Problemas ao abrir conexão com a porta </source>
        <translation>¡No se pudo conectar con el puerto </translation>
    </message>
    <message>
        <source>!<byte value="xd"/><byte value="xd"/>Código Técnico do Erro =&gt; </source>
        <translation>!<byte value="xd"/><byte value="xd"/>Código técnico del error =&gt; </translation>
    </message>
    <message>
        <source>Layout Etiqueta (%1) não localizado. Por favor verifique.</source>
        <translation>Layout de etiqueta (%1) no encontrado. Por favor, verifique.</translation>
    </message>
    <message>
        <source>O campo Comando SQL do Layout Etiqueta (%1) está vazio. Por favor verifique.</source>
        <translation>El campo Comando SQL del layout de etiqueta (%1) está vacío. Por favor, verifique.</translation>
    </message>
    <message>
        <source>O campo Código ZPL %1 dpi do Layout Etiqueta (%2) está vazio. Por favor verifique.</source>
        <translation>El campo Código ZPL %1 dpi del layout de etiqueta (%2) está vacío. Por favor, verifique.</translation>
    </message>
    <message>
        <source>Parâmetro (%1) informado no SQL do Layout de Etiqueta (%2) não previsto na Rotina de Impressão</source>
        <translation>El parámetro (%1) del SQL del layout de etiqueta (%2) no está previsto en la rutina de impresión</translation>
    </message>
    <message>
        <source>Nenhum registro retornado pelo SQL do Layout Etiqueta (%1). Etiqueta não impressa.</source>
        <translation>El SQL del layout de etiqueta (%1) no devolvió ningún registro. Etiqueta no impresa.</translation>
    </message>
    <message>
        <source>Resolução de impressora (%1) sem Código ZPL no Layout Etiqueta (%2). Etiqueta não impressa.</source>
        <translation>Resolución de impresora (%1) sin código ZPL en el layout de etiqueta (%2). Etiqueta no impresa.</translation>
    </message>
</context>
<context>
    <name>ModuleEntry</name>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Advertencia ::.</translation>
    </message>
    <message>
        <source>Data/hora do servidor é muito diferente do computador local.</source>
        <translation>La fecha/hora del servidor es muy diferente de la del ordenador local.</translation>
    </message>
</context>
<context>
    <name>PainelFiguras</name>
    <message>
        <source>Caixas/min (5 min)</source>
        <translation>Cajas/min (5 min)</translation>
    </message>
    <message>
        <source>Hoje</source>
        <translation>Hoy</translation>
    </message>
    <message>
        <source>Registradas</source>
        <translation>Registradas</translation>
    </message>
    <message>
        <source>Recusadas</source>
        <translation>Rechazadas</translation>
    </message>
    <message>
        <source>Recusas por código</source>
        <translation>Rechazos por código</translation>
    </message>
    <message>
        <source>Peso líquido médio</source>
        <translation>Peso neto medio</translation>
    </message>
    <message>
        <source>Sobrepeso</source>
        <translation>Sobrepeso</translation>
    </message>
    <message>
        <source>OP (produzido / a produzir)</source>
        <translation>OP (producido / a producir)</translation>
    </message>
    <message>
        <source>Lote aberto</source>
        <translation>Lote abierto</translation>
    </message>
    <message>
        <source>cx</source>
        <translation>cj</translation>
    </message>
    <message>
        <source>Lote de separação %1</source>
        <translation>Lote de separación %1</translation>
    </message>
    <message>
        <source>Etiquetas erradas</source>
        <translation>Etiquetas erróneas</translation>
    </message>
    <message>
        <source>Etiquetas impressas desde a abertura da estação, conferidas pelo código de barras:
conferem: %1
não conferem: %2
sem código de barras: %3
não conferidas (fila cheia): %4</source>
        <translation>Etiquetas impresas desde que se abrió la estación, comprobadas por su código de barras:
coinciden: %1
no coinciden: %2
sin código de barras: %3
no comprobadas (cola llena): %4</translation>
    </message>
</context>
<context>
    <name>RetratoEtiqueta</name>
    <message>
        <source>Nenhuma etiqueta impressa ainda</source>
        <translation>Ninguna etiqueta impresa todavía</translation>
    </message>
    <message>
        <source>código de barras confere</source>
        <translation>el código de barras coincide</translation>
    </message>
    <message>
        <source>código de barras NÃO confere</source>
        <translation>el código de barras NO coincide</translation>
    </message>
    <message>
        <source>sem código de barras</source>
        <translation>sin código de barras</translation>
    </message>
    <message>
        <source>Caixa %1: %2</source>
        <translation>Caja %1: %2</translation>
    </message>
</context>
<context>
    <name>Rotinas</name>
    <message>
        <source>Porta de Comunicação parametrizada &quot;%1&quot; não existe ou está indisponível.</source>
        <translation>El puerto de comunicación configurado &quot;%1&quot; no existe o no está disponible.</translation>
    </message>
    <message>
        <source>Dispositivo desconhecido.<byte value="xd"/>Entre em contato com o suporte técnico!</source>
        <translation>Dispositivo desconocido.<byte value="xd"/>¡Póngase en contacto con el soporte técnico!</translation>
    </message>
    <message>
        <source>Não foi possível abrir a porta de comunicação &quot;%1:%2<byte value="xd"/>%3</source>
        <translation>No se pudo abrir el puerto de comunicación &quot;%1:%2<byte value="xd"/>%3</translation>
    </message>
    <message>
        <source>Endereço ou porta inválidos.</source>
        <translation>Dirección o puerto no válidos.</translation>
    </message>
    <message>
        <source>Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de Trabalho!!</source>
        <translation>¡Atención! ¡Balanza no encontrada! ¡Verifique que la balanza esté encendida y conectada a la estación de trabajo!</translation>
    </message>
</context>
<context>
    <name>TBalanca</name>
    <message>
        <source>Erro na Rotina de Pesagem Genérica. Erro:</source>
        <translation>Error en la rutina de pesaje genérica. Error:</translation>
    </message>
</context>
<context>
    <name>TF_Erro</name>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;Aceptar</translation>
    </message>
    <message>
        <source>Copiar informações técnicas</source>
        <translation>Copiar información técnica</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>TF_Global_Form5</name>
    <message>
        <source>&lt;Inserir um Título&gt;</source>
        <translation>&lt;Insertar un título&gt;</translation>
    </message>
</context>
<context>
    <name>TF_MensagemPadrao</name>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Sí</translation>
    </message>
    <message>
        <source>&amp;Não</source>
        <translation>&amp;No</translation>
    </message>
</context>
<context>
    <name>TF_PesquisaBase</name>
    <message>
        <source>Pesquisa </source>
        <translation>Búsqueda </translation>
    </message>
    <message>
        <source>&amp;Cancela</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>&amp;Tabela</source>
        <translation>&amp;Tabla</translation>
    </message>
    <message>
        <source>&amp;Maiúsculas</source>
        <translation>&amp;Mayúsculas</translation>
    </message>
    <message>
        <source>Mi&amp;núsculas</source>
        <translation>Mi&amp;núsculas</translation>
    </message>
    <message>
        <source>&amp;Idêntico</source>
        <translation>&amp;Idéntico</translation>
    </message>
    <message>
        <source>&amp;Localizar</source>
        <translation>&amp;Buscar</translation>
    </message>
    <message>
        <source>Cancela</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;Aceptar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>TF_PesquisaGlobal</name>
    <message>
        <source>&amp;Pesquisar</source>
        <translation>&amp;Buscar</translation>
    </message>
    <message>
        <source>Conteúdo</source>
        <translation>Contenido</translation>
    </message>
    <message>
        <source>Iniciado por</source>
        <translation>Comienza por</translation>
    </message>
    <message>
        <source>Finalizado por</source>
        <translation>Termina en</translation>
    </message>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Advertencia ::.</translation>
    </message>
    <message>
        <source>Erro no filtro!</source>
        <translation>¡Error en el filtro!</translation>
    </message>
</context>
<context>
    <name>TF_PesquisaGlobal2</name>
    <message>
        <source>&amp;Pesquisar</source>
        <translation>&amp;Buscar</translation>
    </message>
</context>
<context>
    <name>TF_PesquisaGlobal5Report</name>
    <message>
        <source>Ativos</source>
        <translation>Activos</translation>
    </message>
    <message>
        <source>Inativos</source>
        <translation>Inactivos</translation>
    </message>
    <message>
        <source>Selecionar Todos</source>
        <translation>Seleccionar todos</translation>
    </message>
    <message>
        <source>Desmarcar Todos</source>
        <translation>Desmarcar todos</translation>
    </message>
    <message>
        <source>Inverter Seleção</source>
        <translation>Invertir selección</translation>
    </message>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Advertencia ::.</translation>
    </message>
    <message>
        <source>Informe uma das situações, &quot;Ativo&quot; ou &quot;Inativo&quot; !</source>
        <translation>¡Indique &quot;Activo&quot; o &quot;Inactivo&quot;!</translation>
    </message>
</context>
<context>
    <name>TF_Preview</name>
    <message>
        <source>Visualização</source>
        <translation>Vista previa</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Imprimir el informe</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Imprimir</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Cerrar la ventana</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Primeira página</source>
        <translation>Primera página</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Página siguiente</translation>
    </message>
    <message>
        <source>Última página</source>
        <translation>Última página</translation>
    </message>
    <message>
        <source>Ir para a página ...</source>
        <translation>Ir a la página ...</translation>
    </message>
    <message>
        <source>Paginação</source>
        <translation>Paginación</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Imprime</source>
        <translation>Imprimir</translation>
    </message>
    <message>
        <source>Ir para página ...</source>
        <translation>Ir a la página ...</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Advertencia ::.</translation>
    </message>
    <message>
        <source>Não foi possível imprimir o relatório.</source>
        <translation>No se pudo imprimir el informe.</translation>
    </message>
    <message>
        <source>Largura da Página</source>
        <translation>Ancho de página</translation>
    </message>
    <message>
        <source>Página Inteira</source>
        <translation>Página completa</translation>
    </message>
    <message>
        <source>Tamanho Normal</source>
        <translation>Tamaño normal</translation>
    </message>
</context>
<context>
    <name>TF_ProcessarContabilizacaoInconsistencia</name>
    <message>
        <source>Inconsistências Contábeis</source>
        <translation>Inconsistencias contables</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Imprimir</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Imprimir el informe</translation>
    </message>
    <message>
        <source>Empresa</source>
        <translation>Empresa</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Clave</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Tipo de doc.</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Documento</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Empresa: </source>
        <translation>Empresa: </translation>
    </message>
    <message>
        <source>Período: </source>
        <translation>Período: </translation>
    </message>
    <message>
        <source>Relação Inconsistências Contabilização</source>
        <translation>Relación de inconsistencias de contabilización</translation>
    </message>
    <message>
        <source>Emissão: %1</source>
        <translation>Emisión: %1</translation>
    </message>
    <message>
        <source>Pag.: %1</source>
        <translation>Pág.: %1</translation>
    </message>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Advertencia ::.</translation>
    </message>
    <message>
        <source>Não foi possível imprimir o relatório.</source>
        <translation>No se pudo imprimir el informe.</translation>
    </message>
</context>
<context>
    <name>TF_ProducaoAutomatizada</name>
    <message>
        <source>Produção Automática - Mirel</source>
        <translation>Producción Automática - Mirel</translation>
    </message>
    <message>
        <source>Iniciar</source>
        <translation>Iniciar</translation>
    </message>
    <message>
        <source>Parar</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Parado</source>
        <translation>Detenido</translation>
    </message>
    <message>
        <source>Linha de Produção</source>
        <translation>Línea de producción</translation>
    </message>
    <message>
        <source>Data de Produção</source>
        <translation>Fecha de producción</translation>
    </message>
    <message>
        <source>Estação de Trabalho</source>
        <translation>Estación de trabajo</translation>
    </message>
    <message>
        <source>Atualiza Informações</source>
        <translation>Actualizar registros</translation>
    </message>
    <message>
        <source>Tabela de Erros PLC/ERP</source>
        <translation>Tabla de errores PLC/ERP</translation>
    </message>
    <message>
        <source>Legendas:</source>
        <translation>Leyenda:</translation>
    </message>
    <message>
        <source>Erros gerais</source>
        <translation>Errores generales</translation>
    </message>
    <message>
        <source>Caixa já utilizada</source>
        <translation>Caja ya utilizada</translation>
    </message>
    <message>
        <source>- Parar Automação Mirel</source>
        <translation>- Detener la automatización Mirel</translation>
    </message>
    <message>
        <source>Monitorar</source>
        <translation>Monitorear</translation>
    </message>
    <message>
        <source>Reiniciar Processo Automaticamente</source>
        <translation>Reiniciar automáticamente</translation>
    </message>
    <message>
        <source>Produção Automática - Conexão Balança/Leitor Serial</source>
        <translation>Producción Automática - Conexión Balanza/Lector Serial</translation>
    </message>
    <message>
        <source>Aguardando iniciar o processo...</source>
        <translation>Esperando el inicio del proceso...</translation>
    </message>
    <message>
        <source>Aguardando a pesagem...</source>
        <translation>Esperando el pesaje...</translation>
    </message>
    <message>
        <source>Parado: %1 - reinício automático em %2 s</source>
        <translation>Detenido: %1 - reinicio automático en %2 s</translation>
    </message>
    <message>
        <source>Parado: %1</source>
        <translation>Detenido: %1</translation>
    </message>
    <message>
        <source>Etiquetas pendentes: %1</source>
        <translation>Etiquetas pendientes: %1</translation>
    </message>
    <message>
        <source>TODAS</source>
        <translation>TODAS</translation>
    </message>
    <message>
        <source>Etiqueta</source>
        <translation>Etiqueta</translation>
    </message>
    <message>
        <source>Mostra a última etiqueta como foi impressa</source>
        <translation>Muestra la última etiqueta tal como se imprimió</translation>
    </message>
</context>
<context>
    <name>TF_Single_Form5</name>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Fechar a tela</source>
        <translation>Cerrar la ventana</translation>
    </message>
</context>
<context>
    <name>TModeloRegistros</name>
    <message>
        <source>Registro</source>
        <translation>Registro</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serie</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Producto</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Peso Bruto</source>
        <translation>Peso Bruto</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tara</translation>
    </message>
    <message>
        <source>Peso Liquido</source>
        <translation>Peso Neto</translation>
    </message>
    <message>
        <source>Qtd</source>
        <translation>Cant.</translation>
    </message>
    <message>
        <source>OP</source>
        <translation>OP</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Número</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
</context>
<context>
    <name>TThreadLeitura</name>
    <message>
        <source>Não foi possível abrir a porta de comunicação &quot;</source>
        <translation>No se pudo abrir el puerto de comunicación &quot;</translation>
    </message>
    <message>
        <source>Configuração de balanças inconsistente: a balança padrão &quot;%1&quot; (índice %2) não está na lista de portas de balança da estação (%3 porta(s)).<byte value="xd"/>A balança não foi configurada. Por favor verifique a parametrização.</source>
        <translation>Configuración de balanzas inconsistente: la balanza predeterminada &quot;%1&quot; (índice %2) no está en la lista de puertos de balanza de la estación (%3 puerto(s)).<byte value="xd"/>La balanza no fue configurada. Por favor verifique la parametrización.</translation>
    </message>
    <message>
        <source>Configuração de balanças inconsistente: a balança padrão &quot;%1&quot; é serial, mas a posição %2 da lista de portas de balança da estação não é uma porta serial.<byte value="xd"/>A balança não foi configurada. Por favor verifique a parametrização.</source>
        <translation>Configuración de balanzas inconsistente: la balanza predeterminada &quot;%1&quot; es serial, pero la posición %2 de la lista de puertos de balanza de la estación no es un puerto serial.<byte value="xd"/>La balanza no fue configurada. Por favor verifique la parametrización.</translation>
    </message>
    <message>
        <source>ERP Disponível - Aguardando Retorno Server Quelmark...</source>
        <translation>ERP Disponible - Esperando respuesta del servidor Quelmark...</translation>
    </message>
    <message>
        <source>ERP Disponível - Aguardando...</source>
        <translation>ERP Disponible - Esperando...</translation>
    </message>
    <message>
        <source>Executando Processo...</source>
        <translation>Ejecutando proceso...</translation>
    </message>
    <message>
        <source>Lendo Peso...</source>
        <translation>Leyendo peso...</translation>
    </message>
    <message>
        <source>Endereço ou porta do controlador inválidos (%1:%2).</source>
        <translation>Dirección o puerto del controlador no válidos (%1:%2).</translation>
    </message>
    <message>
        <source>Porta do controlador inválida (%1).</source>
        <translation>Puerto del controlador no válido (%1).</translation>
    </message>
    <message>
        <source>ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique.</source>
        <translation>¡ATENCIÓN! No hay balanzas configuradas. Por favor, verifique.</translation>
    </message>
    <message>
        <source>ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique.</source>
        <translation>¡ATENCIÓN! Terminal sin puerto serie configurado. Por favor, verifique.</translation>
    </message>
    <message>
        <source>Null</source>
        <translation>Nulo</translation>
    </message>
</context>
<context>
    <name>TabelaErros</name>
    <message>
        <source>Tabela de Erros do PLC / ERP</source>
        <translation>Tabla de errores del PLC / ERP</translation>
    </message>
    <message>
        <source>Código DataMatrix</source>
        <translation>Código DataMatrix</translation>
    </message>
    <message>
        <source>Descrição do Erro</source>
        <translation>Descripción del error</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Página %1 de %2</translation>
    </message>
</context>
<context>
    <name>pesquisa</name>
    <message>
        <source>Contendo</source>
        <translation>Contiene</translation>
    </message>
    <message>
        <source>Iniciado</source>
        <translation>Comienza por</translation>
    </message>
    <message>
        <source>Finalizado</source>
        <translation>Termina en</translation>
    </message>
</context>
</TS>
