/*
 * Turns the rows of the error-code query into a two-column report and previews it. Relatorio
 * copies the rows at once but leaves the logo to a callback that runs before printing.
 */
#include "TabelaErros.h"

#include <QCoreApplication>

#include <memory>

#include "Query.h"
#include "U_Preview.h"

namespace tabela_erros {

platform::report::Report Relatorio(const platform::Query& Q_ListError, std::function<void(QImage&)> carregarLogo)
{
    platform::report::Report relatorio;
    relatorio.pageSize = QPageSize(QPageSize::Letter);
    relatorio.header.title = QCoreApplication::translate("TabelaErros", "Tabela de Erros do PLC / ERP");
    relatorio.header.logoVisible = true;
    relatorio.columns = {{QCoreApplication::translate("TabelaErros", "Código DataMatrix"), 1}, {QCoreApplication::translate("TabelaErros", "Descrição do Erro"), 1.4}};
    relatorio.footer.text = QStringLiteral("Brevanta - Sistemas Coperativos");
    relatorio.footer.pageFormat = QCoreApplication::translate("TabelaErros", "Página %1 de %2");

    const QStringList campos = Q_ListError.fieldNames();
    // A column missing from the query gives -1, and QVariantList::value(-1) returns an invalid
    // QVariant, so its cells come out empty instead of failing.
    const int codigo = int(campos.indexOf(QStringLiteral("CODIGO")));
    const int descricao = int(campos.indexOf(QStringLiteral("DESCRICAO")));
    const int label1 = int(campos.indexOf(QStringLiteral("LABEL1")));
    const int label2 = int(campos.indexOf(QStringLiteral("LABEL2")));
    for (const QVariantList& linha : Q_ListError.rows()) {
        platform::report::ReportCell celulaCodigo{linha.value(codigo).toString()};
        // The code cell holds the code, then LABEL1 and LABEL2 where they are not empty: with only
        // LABEL2 filled it has two entries.
        for (int coluna : {label1, label2})
            if (!linha.value(coluna).toString().isEmpty())
                celulaCodigo << linha.value(coluna).toString();
        relatorio.rows.append({celulaCodigo, {linha.value(descricao).toString()}});
    }
    // The callback is captured by copy because the report outlives this function. It fills the
    // report it is handed, not the local one.
    relatorio.beforePrint = [carregarLogo](platform::report::Report& r) {
        if (r.header.logoVisible && carregarLogo)
            carregarLogo(r.header.logo);
    };
    return relatorio;
}

} // namespace tabela_erros

void MostrarTabelaErros(QWidget* dono, const platform::Query& Q_ListError, std::function<void(QImage&)> carregarLogo)
{
    platform::report::Report relatorio = tabela_erros::Relatorio(Q_ListError, std::move(carregarLogo));
    // Owned by the window while it shows, released afterwards whatever happens.
    auto previa = std::make_unique<TF_Preview>(dono);
    previa->Execute(relatorio);
}
