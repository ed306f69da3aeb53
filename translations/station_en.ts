<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pt_BR">
<context>
    <name>AvisoEtiquetas</name>
    <message>
        <source>%1 etiquetas não impressas. Última falha:</source>
        <translation>%1 labels not printed. Last failure:</translation>
    </message>
    <message>
        <source>Etiquetas aguardando impressão: %1</source>
        <translation>Labels waiting to print: %1</translation>
    </message>
    <message>
        <source>Descartar etiqueta da caixa %1</source>
        <translation>Drop the label of box %1</translation>
    </message>
</context>
<context>
    <name>Avisos</name>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Warning ::.</translation>
    </message>
    <message>
        <source>Aviso</source>
        <translation>Warning</translation>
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
        <translation>Label layout (</translation>
    </message>
    <message>
        <source>) encontra-se inativo! Por favor, verifique!</source>
        <translation>) is inactive! Please check it!</translation>
    </message>
    <message>
        <source>Problemas ao ler o arquivo de impressão &quot;</source>
        <translation>Problems reading the print file &quot;</translation>
    </message>
    <message>
        <source>Problemas ao abrir a porta </source>
        <translation>Could not open port </translation>
    </message>
    <message>
        <source> da impressora !</source>
        <translation> of the printer!</translation>
    </message>
    <message>
        <source>Problemas ao enviar dados para a impressora !</source>
        <translation>Problems sending data to the printer!</translation>
    </message>
    <message>
        <source>Problemas ao fechar a conexão com a impressora !</source>
        <translation>Problems closing the connection to the printer!</translation>
    </message>
    <message>
        <source>Impressora Padrão não localizada !<byte value="xd"/>Caso não exista impressora Padrão Instale uma ou use impressão diretamente para porta da Impressora selecionando por exemplo a porta &quot;LPT1&quot;!</source>
        <translation>Default printer not found!<byte value="xd"/>If there is no default printer, install one or print straight to the printer&apos;s port, choosing for example the port &quot;LPT1&quot;!</translation>
    </message>
    <message>
        <source>Problemas ao adicionar a impressão na fila de Impressão</source>
        <translation>Problems adding the job to the print queue</translation>
    </message>
    <message>
        <source>Problemas ao transferir dados da impressão para fila de Impressão</source>
        <translation>Problems transferring the print data to the print queue</translation>
    </message>
    <message>
        <source>Problemas ao escalonar impressão na fila de Impressão</source>
        <translation>Problems scheduling the job in the print queue</translation>
    </message>
    <message>
        <source>Número da caixa não gerado para a etiqueta %1 de %2. Etiqueta não impressa! Verifique os parâmetros de numeração de etiquetas.</source>
        <translation>No box number was generated for label %1 of %2. Label not printed! Check the label numbering parameters.</translation>
    </message>
    <message>
        <source>Verifique a existência do Layout Informado(</source>
        <translation>Check that the label layout exists (</translation>
    </message>
    <message>
        <source>A impressora %1 recusou a etiqueta (trabalho %2 recusado ou retido na fila de Impressão)!</source>
        <translation>Printer %1 refused the label (job %2 refused or held in the print queue)!</translation>
    </message>
    <message>
        <source>A impressora %1 não confirmou a etiqueta no prazo (trabalho %2)!</source>
        <translation>Printer %1 did not confirm the label in time (job %2)!</translation>
    </message>
    <message>
        <source>A pasta das etiquetas foi recusada</source>
        <translation>The labels folder was refused</translation>
    </message>
    <message>
        <source>Atenção Problemas no parâmetro %1 com valor %2 e tipo de dados %3</source>
        <translation>Attention: problem with parameter %1, value %2, data type %3</translation>
    </message>
    <message>
        <source>Campo &apos;%1&apos; não encontrado</source>
        <translation>Field &apos;%1&apos; not found</translation>
    </message>
    <message>
        <source>Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! Parametros: %2Total parametros: %3</source>
        <translation>Label not printed, weigh the box again! Layout (%1). Parameters: %2Total parameters: %3</translation>
    </message>
    <message>
        <source>Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !<byte value="xd"/></source>
        <translation>Error printing the label. Check the print layout!<byte value="xd"/></translation>
    </message>
    <message>
        <source>Problemas ao abrir conexão com a porta </source>
        <translation>Could not connect to port </translation>
    </message>
    <message>
        <source>!<byte value="xd"/><byte value="xd"/>Código Técnico do Erro =&gt; </source>
        <translation>!<byte value="xd"/><byte value="xd"/>Technical error code =&gt; </translation>
    </message>
    <message>
        <source>Layout Etiqueta (%1) não localizado. Por favor verifique.</source>
        <translation>Label layout (%1) not found. Please check.</translation>
    </message>
    <message>
        <source>O campo Comando SQL do Layout Etiqueta (%1) está vazio. Por favor verifique.</source>
        <translation>The SQL command field of label layout (%1) is empty. Please check.</translation>
    </message>
    <message>
        <source>O campo Código ZPL %1 dpi do Layout Etiqueta (%2) está vazio. Por favor verifique.</source>
        <translation>The ZPL code %1 dpi field of label layout (%2) is empty. Please check.</translation>
    </message>
    <message>
        <source>Parâmetro (%1) informado no SQL do Layout de Etiqueta (%2) não previsto na Rotina de Impressão</source>
        <translation>Parameter (%1) in the SQL of label layout (%2) is not known to the print routine</translation>
    </message>
    <message>
        <source>Nenhum registro retornado pelo SQL do Layout Etiqueta (%1). Etiqueta não impressa.</source>
        <translation>The SQL of label layout (%1) returned no record. Label not printed.</translation>
    </message>
    <message>
        <source>Resolução de impressora (%1) sem Código ZPL no Layout Etiqueta (%2). Etiqueta não impressa.</source>
        <translation>Printer resolution (%1) has no ZPL code in label layout (%2). Label not printed.</translation>
    </message>
</context>
<context>
    <name>ModuleEntry</name>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Warning ::.</translation>
    </message>
    <message>
        <source>Data/hora do servidor é muito diferente do computador local.</source>
        <translation>The server date/time is very different from the local computer&apos;s.</translation>
    </message>
</context>
<context>
    <name>PainelFiguras</name>
    <message>
        <source>Caixas/min (5 min)</source>
        <translation>Boxes/min (5 min)</translation>
    </message>
    <message>
        <source>Hoje</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>Registradas</source>
        <translation>Registered</translation>
    </message>
    <message>
        <source>Recusadas</source>
        <translation>Refused</translation>
    </message>
    <message>
        <source>Recusas por código</source>
        <translation>Refusals by code</translation>
    </message>
    <message>
        <source>Peso líquido médio</source>
        <translation>Average net weight</translation>
    </message>
    <message>
        <source>Sobrepeso</source>
        <translation>Giveaway</translation>
    </message>
    <message>
        <source>OP (produzido / a produzir)</source>
        <translation>Order (produced / planned)</translation>
    </message>
    <message>
        <source>Lote aberto</source>
        <translation>Open lot</translation>
    </message>
    <message>
        <source>cx</source>
        <translation>boxes</translation>
    </message>
    <message>
        <source>Lote de separação %1</source>
        <translation>Separation lot %1</translation>
    </message>
    <message>
        <source>Etiquetas erradas</source>
        <translation>Wrong labels</translation>
    </message>
    <message>
        <source>Etiquetas impressas desde a abertura da estação, conferidas pelo código de barras:
conferem: %1
não conferem: %2
sem código de barras: %3
não conferidas (fila cheia): %4</source>
        <translation>Labels printed since the station was opened, checked by their barcode:
matching: %1
not matching: %2
no barcode: %3
not checked (queue full): %4</translation>
    </message>
</context>
<context>
    <name>RetratoEtiqueta</name>
    <message>
        <source>Nenhuma etiqueta impressa ainda</source>
        <translation>No label printed yet</translation>
    </message>
    <message>
        <source>código de barras confere</source>
        <translation>barcode matches</translation>
    </message>
    <message>
        <source>código de barras NÃO confere</source>
        <translation>barcode does NOT match</translation>
    </message>
    <message>
        <source>sem código de barras</source>
        <translation>no barcode</translation>
    </message>
    <message>
        <source>Caixa %1: %2</source>
        <translation>Box %1: %2</translation>
    </message>
</context>
<context>
    <name>Rotinas</name>
    <message>
        <source>Porta de Comunicação parametrizada &quot;%1&quot; não existe ou está indisponível.</source>
        <translation>The configured communication port &quot;%1&quot; does not exist or is unavailable.</translation>
    </message>
    <message>
        <source>Dispositivo desconhecido.<byte value="xd"/>Entre em contato com o suporte técnico!</source>
        <translation>Unknown device.<byte value="xd"/>Please contact technical support!</translation>
    </message>
    <message>
        <source>Não foi possível abrir a porta de comunicação &quot;%1:%2<byte value="xd"/>%3</source>
        <translation>Could not open the communication port &quot;%1:%2<byte value="xd"/>%3</translation>
    </message>
    <message>
        <source>Endereço ou porta inválidos.</source>
        <translation>Invalid address or port.</translation>
    </message>
    <message>
        <source>Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de Trabalho!!</source>
        <translation>Attention! Scale not found! Check that the scale is switched on and connected to the workstation!</translation>
    </message>
</context>
<context>
    <name>TBalanca</name>
    <message>
        <source>Erro na Rotina de Pesagem Genérica. Erro:</source>
        <translation>Error in the generic weighing routine. Error:</translation>
    </message>
</context>
<context>
    <name>TF_Erro</name>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Copiar informações técnicas</source>
        <translation>Copy technical information</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>TF_Global_Form5</name>
    <message>
        <source>&lt;Inserir um Título&gt;</source>
        <translation>&lt;Insert a title&gt;</translation>
    </message>
</context>
<context>
    <name>TF_MensagemPadrao</name>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Yes</translation>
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
        <translation>Search </translation>
    </message>
    <message>
        <source>&amp;Cancela</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Tabela</source>
        <translation>&amp;Table</translation>
    </message>
    <message>
        <source>&amp;Maiúsculas</source>
        <translation>&amp;Upper case</translation>
    </message>
    <message>
        <source>Mi&amp;núsculas</source>
        <translation>Lo&amp;wer case</translation>
    </message>
    <message>
        <source>&amp;Idêntico</source>
        <translation>&amp;Exact</translation>
    </message>
    <message>
        <source>&amp;Localizar</source>
        <translation>&amp;Find</translation>
    </message>
    <message>
        <source>Cancela</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TF_PesquisaGlobal</name>
    <message>
        <source>&amp;Pesquisar</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>Conteúdo</source>
        <translation>Contains</translation>
    </message>
    <message>
        <source>Iniciado por</source>
        <translation>Starts with</translation>
    </message>
    <message>
        <source>Finalizado por</source>
        <translation>Ends with</translation>
    </message>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Warning ::.</translation>
    </message>
    <message>
        <source>Erro no filtro!</source>
        <translation>Error in the filter!</translation>
    </message>
</context>
<context>
    <name>TF_PesquisaGlobal2</name>
    <message>
        <source>&amp;Pesquisar</source>
        <translation>&amp;Search</translation>
    </message>
</context>
<context>
    <name>TF_PesquisaGlobal5Report</name>
    <message>
        <source>Ativos</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Inativos</source>
        <translation>Inactive</translation>
    </message>
    <message>
        <source>Selecionar Todos</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Desmarcar Todos</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>Inverter Seleção</source>
        <translation>Invert selection</translation>
    </message>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Warning ::.</translation>
    </message>
    <message>
        <source>Informe uma das situações, &quot;Ativo&quot; ou &quot;Inativo&quot; !</source>
        <translation>Choose &quot;Active&quot; or &quot;Inactive&quot;!</translation>
    </message>
</context>
<context>
    <name>TF_Preview</name>
    <message>
        <source>Visualização</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Print the report</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Close the window</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Primeira página</source>
        <translation>First page</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>Última página</source>
        <translation>Last page</translation>
    </message>
    <message>
        <source>Ir para a página ...</source>
        <translation>Go to page ...</translation>
    </message>
    <message>
        <source>Paginação</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Imprime</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Ir para página ...</source>
        <translation>Go to page ...</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Warning ::.</translation>
    </message>
    <message>
        <source>Não foi possível imprimir o relatório.</source>
        <translation>The report could not be printed.</translation>
    </message>
    <message>
        <source>Largura da Página</source>
        <translation>Page width</translation>
    </message>
    <message>
        <source>Página Inteira</source>
        <translation>Whole page</translation>
    </message>
    <message>
        <source>Tamanho Normal</source>
        <translation>Normal size</translation>
    </message>
</context>
<context>
    <name>TF_ProcessarContabilizacaoInconsistencia</name>
    <message>
        <source>Inconsistências Contábeis</source>
        <translation>Accounting inconsistencies</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Print the report</translation>
    </message>
    <message>
        <source>Empresa</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Doc. type</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Empresa: </source>
        <translation>Company: </translation>
    </message>
    <message>
        <source>Período: </source>
        <translation>Period: </translation>
    </message>
    <message>
        <source>Relação Inconsistências Contabilização</source>
        <translation>Accounting posting inconsistencies</translation>
    </message>
    <message>
        <source>Emissão: %1</source>
        <translation>Printed: %1</translation>
    </message>
    <message>
        <source>Pag.: %1</source>
        <translation>Page: %1</translation>
    </message>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Warning ::.</translation>
    </message>
    <message>
        <source>Não foi possível imprimir o relatório.</source>
        <translation>The report could not be printed.</translation>
    </message>
</context>
<context>
    <name>TF_ProducaoAutomatizada</name>
    <message>
        <source>Produção Automática - Mirel</source>
        <translation>Automated Production - Mirel</translation>
    </message>
    <message>
        <source>Iniciar</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Parar</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Parado</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>Linha de Produção</source>
        <translation>Production Line</translation>
    </message>
    <message>
        <source>Data de Produção</source>
        <translation>Production Date</translation>
    </message>
    <message>
        <source>Estação de Trabalho</source>
        <translation>Workstation</translation>
    </message>
    <message>
        <source>Atualiza Informações</source>
        <translation>Refresh records</translation>
    </message>
    <message>
        <source>Tabela de Erros PLC/ERP</source>
        <translation>PLC/ERP error table</translation>
    </message>
    <message>
        <source>Legendas:</source>
        <translation>Legend:</translation>
    </message>
    <message>
        <source>Erros gerais</source>
        <translation>General errors</translation>
    </message>
    <message>
        <source>Caixa já utilizada</source>
        <translation>Box already used</translation>
    </message>
    <message>
        <source>- Parar Automação Mirel</source>
        <translation>- Stop the Mirel automation</translation>
    </message>
    <message>
        <source>Monitorar</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>Reiniciar Processo Automaticamente</source>
        <translation>Restart automatically</translation>
    </message>
    <message>
        <source>Produção Automática - Conexão Balança/Leitor Serial</source>
        <translation>Automated Production - Serial Scale/Reader Connection</translation>
    </message>
    <message>
        <source>Aguardando iniciar o processo...</source>
        <translation>Waiting for the process to start...</translation>
    </message>
    <message>
        <source>Aguardando a pesagem...</source>
        <translation>Waiting for weighing...</translation>
    </message>
    <message>
        <source>Parado: %1 - reinício automático em %2 s</source>
        <translation>Stopped: %1 - automatic restart in %2 s</translation>
    </message>
    <message>
        <source>Parado: %1</source>
        <translation>Stopped: %1</translation>
    </message>
    <message>
        <source>Etiquetas pendentes: %1</source>
        <translation>Labels pending: %1</translation>
    </message>
    <message>
        <source>TODAS</source>
        <translation>ALL</translation>
    </message>
    <message>
        <source>Etiqueta</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Mostra a última etiqueta como foi impressa</source>
        <translation>Shows the last label as it was printed</translation>
    </message>
</context>
<context>
    <name>TF_Single_Form5</name>
    <message>
        <source>&amp;Sair</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Fechar a tela</source>
        <translation>Close the window</translation>
    </message>
</context>
<context>
    <name>TModeloRegistros</name>
    <message>
        <source>Registro</source>
        <translation>Recorded</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Peso Bruto</source>
        <translation>Gross Weight</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tare</translation>
    </message>
    <message>
        <source>Peso Liquido</source>
        <translation>Net Weight</translation>
    </message>
    <message>
        <source>Qtd</source>
        <translation>Qty</translation>
    </message>
    <message>
        <source>OP</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>TThreadLeitura</name>
    <message>
        <source>Não foi possível abrir a porta de comunicação &quot;</source>
        <translation>Could not open the communication port &quot;</translation>
    </message>
    <message>
        <source>Configuração de balanças inconsistente: a balança padrão &quot;%1&quot; (índice %2) não está na lista de portas de balança da estação (%3 porta(s)).<byte value="xd"/>A balança não foi configurada. Por favor verifique a parametrização.</source>
        <translation>Inconsistent scale settings: the default scale &quot;%1&quot; (index %2) is not in the station&apos;s list of scale ports (%3 port(s)).<byte value="xd"/>The scale was not set up. Please check the parameters.</translation>
    </message>
    <message>
        <source>Configuração de balanças inconsistente: a balança padrão &quot;%1&quot; é serial, mas a posição %2 da lista de portas de balança da estação não é uma porta serial.<byte value="xd"/>A balança não foi configurada. Por favor verifique a parametrização.</source>
        <translation>Inconsistent scale settings: the default scale &quot;%1&quot; is serial, but position %2 of the station&apos;s list of scale ports is not a serial port.<byte value="xd"/>The scale was not set up. Please check the parameters.</translation>
    </message>
    <message>
        <source>ERP Disponível - Aguardando Retorno Server Quelmark...</source>
        <translation>ERP Available - Waiting for the Quelmark server...</translation>
    </message>
    <message>
        <source>ERP Disponível - Aguardando...</source>
        <translation>ERP Available - Waiting...</translation>
    </message>
    <message>
        <source>Executando Processo...</source>
        <translation>Running the process...</translation>
    </message>
    <message>
        <source>Lendo Peso...</source>
        <translation>Reading the weight...</translation>
    </message>
    <message>
        <source>Endereço ou porta do controlador inválidos (%1:%2).</source>
        <translation>Invalid controller address or port (%1:%2).</translation>
    </message>
    <message>
        <source>Porta do controlador inválida (%1).</source>
        <translation>Invalid controller port (%1).</translation>
    </message>
    <message>
        <source>ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique.</source>
        <translation>ATTENTION! No scales are configured. Please check.</translation>
    </message>
    <message>
        <source>ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique.</source>
        <translation>ATTENTION! The terminal has no serial port configured. Please check.</translation>
    </message>
    <message>
        <source>Null</source>
        <translation>Null</translation>
    </message>
</context>
<context>
    <name>TabelaErros</name>
    <message>
        <source>Tabela de Erros do PLC / ERP</source>
        <translation>PLC / ERP Error Table</translation>
    </message>
    <message>
        <source>Código DataMatrix</source>
        <translation>DataMatrix Code</translation>
    </message>
    <message>
        <source>Descrição do Erro</source>
        <translation>Error Description</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Page %1 of %2</translation>
    </message>
</context>
<context>
    <name>pesquisa</name>
    <message>
        <source>Contendo</source>
        <translation>Contains</translation>
    </message>
    <message>
        <source>Iniciado</source>
        <translation>Starts with</translation>
    </message>
    <message>
        <source>Finalizado</source>
        <translation>Ends with</translation>
    </message>
</context>
</TS>
