#pragma once
#include <QFile>
#include <QRegularExpression>

#include "Report.h"

// A two-column report whose first column stacks two lines per record, as
// code tables are printed.
inline platform::report::Report relatorioDeTeste(int registros)
{
    platform::report::Report relatorio;
    relatorio.header.title = QStringLiteral("Tabela de Teste");
    relatorio.header.logoVisible = true;
    relatorio.columns = {{QStringLiteral("Código"), 1}, {QStringLiteral("Descrição"), 2}};
    for (int i = 1; i <= registros; ++i)
        relatorio.rows.append({{QStringLiteral("CODIGO_%1").arg(i), QStringLiteral("MENSAGEM_%1").arg(i)},
                               {QStringLiteral("Descrição do registro %1").arg(i)}});
    relatorio.footer.text = QStringLiteral("Sistema de Teste");
    return relatorio;
}

// Pages of a PDF file, counted on its page objects; -1 when it cannot be read.
inline int paginasDoPdf(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return -1;
    const QString conteudo = QString::fromLatin1(arquivo.readAll());
    return int(conteudo.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}
