#pragma once
#include <QString>

// Statement texts of a box's validation, Oracle SQL with named bind
// variables. Pure text: no database needed.
namespace consultas {

// A station record of the pre-label with a registered box. Binds id_pre_etiqueta.
QString SqlCaixaUtilizada();
// The pre-label with its line's company, sample state and lot. Binds id_pre_etiqueta.
QString SqlPreEtiquetaCaixa();
// The pieces of the product an order item may still produce from the raw
// material that entered the order, as QUANTIDADE_PC_RESTANTE. Binds
// CODIGO_PRODUTO, ID_ITEM_TABELA_PCP.
QString SqlValidarEtiqueta();

} // namespace consultas
