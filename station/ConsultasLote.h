#pragma once
#include <QString>

// Statement texts of lot separation and sampling, Oracle SQL with named bind
// variables. Pure text: no database needed. Dates bound as date-times; a
// production date matches the whole day.
namespace consultas {

// The lot and sampling settings of the destination of an order's product, with
// the planned quantity in kg. Binds id_tabela_pcp, sequencial_produto.
QString SqlDestinoOP();
// With id_lote_separacao 0 the newest lot of the product on the production
// date, otherwise that lot. Binds data_producao, sequencial_produto, id_lote_separacao.
QString SqlLoteSeparacao();
// The lot's figures from its own pre-labels (TOTAL_PESO_LIQUIDO,
// ULTIMA_SEQUENCIA, TOTAL_AMOSTRA_AUTOMATICA, MEDIA_PESO_LIQUIDO) on every
// row, newest box first (its DATA_CRIACAO). Binds id_lote_separacao.
QString SqlTotaisLote();
// Takes the lots for the transaction: the lot step of one box at a time,
// over every connection. No binds.
QString SqlBloqueiaLotes();
// QTD_AMOSTRAS: the lot's pre-labels taken as samples. Binds id_lote_separacao.
QString SqlPreEtiquetaQtdAmostra();
// Pre-labels in lots of the production date (0: any product, pre-label,
// order), newest lot and box first, with their lot's totals. Binds
// SEQUENCIAL_PRODUTO, ID_PRE_ETIQUETA, ID_TABELA_PCP, DATA_PRODUCAO.
QString SqlPreEtiqueta();
// The line's orders of the date for the product and destination still without
// the lot's last box, with their net weight in lots and what remains.
// Binds sequencial_produto, id_linha_producao, id_destino_abate, DATA_PRODUCAO.
QString SqlBuscaOPAtiva();
// A new open lot; its sequence is the next one of its date, taken in the
// same statement. Binds id_lote_separacao, codigo_empresa, data_lote,
// sequencial_produto, peso_limite_lote, peso_produzido, total_amostras.
QString SqlInsereLoteSeparacao();
// A box's weight added to its lot, and the lot's state. Binds peso, situacao,
// id_lote_separacao.
QString SqlSomaPesoLoteSeparacao();
// Closes a lot. Binds id_lote_separacao.
QString SqlFechaLoteSeparacao();
// The pre-label's lot, sequence and sample columns. Binds the columns by name
// and ID_PRE_ETIQUETA.
QString SqlAlteraPreEtiqueta();

} // namespace consultas
