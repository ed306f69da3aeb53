#pragma once
#include <QList>
#include <QString>

// Statement texts of the station window's queries, Oracle SQL with named
// bind variables. Pure text: no database needed.
namespace consultas {

// Lines the current user may run, after a fixed "TODAS" row; by description.
QString SqlEmpresa();
// The day's station records of one line (0: all lines), newest first, one
// page of them. Binds data_criacao (date), id_linha_producao, antes_de (the
// page's records have lower ids) and linhas (the most records read).
QString SqlMainTable();
// Production parameters of a company. Binds codigo_empresa.
QString SqlParametros();
// Processes of a line weighed by hand at the exit. Binds ID_LINHA_PRODUCAO.
QString SqlProcesso();
// The station's PLC tag names. Binds codigo_empresa and estacao.
QString SqlParametrosPLC();
// The terminal's parameters (printer ports among them) for its company.
QString SqlParametrosProducao();
// The line with the columns of the line list when it is active, uses the
// automated conveyor, belongs to an allowed company and is assigned to the
// current user. Binds id_linha_producao.
QString SqlLinhaProducao();
// The current user's active Quelmark lines with their controller's host and
// port, in the order of the line list.
QString SqlValidaTodasLinhasQuelmark();
// The station's default scale with INDICE, the number of its address (its
// port, or IP:port) among the station's distinct addresses, from 0. Binds
// CODIGO_EMPRESA and NOME_ESTACAO.
QString SqlBalanca();
// The station's distinct scale ports, each with the smallest item of that port
// and its number INDICE from 0. Binds CODIGO_EMPRESA and NOME_ESTACAO.
QString SqlListaBalanca();
// Next station record id, as ID_PRODUCAO_AUTOMATICA.
QString SqlProximoIdProducaoAutomatica();
// One station record. Binds every column but the creation date and user.
QString SqlInsereProducaoAutomatica();

// One row of the error-code table.
struct LinhaTabelaErros {
    QString codigo;
    QString descricao;
    QString label1;
    QString label2;
};
// The 29 rows of the error-code table, in code order.
const QList<LinhaTabelaErros>& TabelaErros();
// The error-code table as a statement (CODIGO, DESCRICAO, LABEL1, LABEL2).
QString SqlListError();

} // namespace consultas
