#pragma once
#include <QImage>
#include <functional>

#include "Report.h"

class QWidget;
namespace platform {
class Query;
}

// The error-code table ("Tabela de Erros do PLC / ERP") as a report.
namespace tabela_erros {

// The report of the rows of the error-code query (CODIGO, DESCRICAO, LABEL1,
// LABEL2): the code with the controller message that produces it, and the
// description. `carregarLogo` fills the logo before the report is produced.
platform::report::Report Relatorio(const platform::Query& Q_ListError,
                                   std::function<void(QImage&)> carregarLogo);

} // namespace tabela_erros

// Previews the error-code table in a window owned by `dono`, released afterwards.
void MostrarTabelaErros(QWidget* dono, const platform::Query& Q_ListError,
                        std::function<void(QImage&)> carregarLogo);
