#pragma once
#include <QString>

// Statement texts of a run's production-order and box-data queries, Oracle
// SQL with named bind variables. Pure text: no database needed.
//
// Order ids come back as numbers (ID_TABELA_PCP); the nine-digit text of an
// id, for display, is ID_TABELA_PCP_TEXTO.
namespace consultas {

// The company's default order and the orders programmed for a day, with their
// active items of the product ("0": any product) and process (0: any), by
// order and item priority. Binds codigo_produto, id_linha_producao,
// codigo_empresa, id_processo, data.
QString SqlOrdemProducaoDefault();
// The active orders of the product on the line visible in the current shift,
// by order priority, item priority and label date. Binds codigo_produto,
// id_linha_producao, id_processo.
QString SqlPrioridadeOP();
// The candidate orders (list 9 of KORVA.CLAUSULA_IN) with their active item
// of the product and process: orders with an item first, then by priority.
// Binds CODIGO_PRODUTO, ID_PROCESSO.
QString SqlOrdemProducao();
// The product of the box with the order item's details. Binds ORDEM_PRODUCAO,
// ID_ITEM_TABELA_PCP, CODIGO_PRODUTO, ORIGEM.
QString SqlDetalhesProduto();
// State of an order item. Binds id_item_tabela_pcp.
QString SqlSituacaoItem();
// Destination settings of a production order: of its sales order, or of the
// home market without one. Binds ID_ORDEM_VENDA (null: home market).
QString SqlDestinoOrdem();
// Planned and produced quantity of an item (boxes for unit "U", else kg).
// Binds tipo_unidade_medida, id_item_tabela_pcp, codigo_produto.
QString SqlQuantidadeProduzida();
// Concludes an order item. Binds id_item_tabela_pcp, sequencial_produto.
QString SqlConcluirItem();
// The line's data for box settings: process type, factory code, company,
// piece-control switch. Binds id_linha_producao.
QString SqlDadosLinhaCaixa();
// Box numbering of a company. Binds codigo_empresa.
QString SqlNumeracaoCaixa();
// Packaging and tares of the product and order item. Binds p_qtd_pc,
// id_item_tabela_pcp, codigo_produto.
QString SqlTara();
// The label layout of the order item. Binds layout_reprocesso ("S"/"N"),
// codigo_produto, id_tabela_pcp.
QString SqlLayoutOrdem();
// The label layout of the product's material. Binds CODIGO_PRODUTO.
QString SqlLayout();

} // namespace consultas
