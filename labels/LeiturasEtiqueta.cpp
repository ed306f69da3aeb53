/*
 * Answers small single-value questions from the database, with each query's rows kept on its
 * connection, so repeated reads need not run again until LerNovamente drops them.
 */
#include "LeiturasEtiqueta.h"

#include "FormatoData.h"
#include "Query.h"

namespace leituras_etiqueta {

namespace {

// The first column of the first row, kept on the connection; invalid without rows.
QVariant valorGuardado(const QString& sql, const QVariant& chave)
{
    platform::Query consulta;
    consulta.setSql(sql);
    // The key goes in as text whatever kind of variant it came as, so callers may pass a number or
    // a string.
    consulta.bind(QStringLiteral("1"), VariantParaTexto(chave));
    consulta.keepRowsForConnection();
    consulta.open();
    if (consulta.isEmpty())
        return QVariant();
    return consulta.field(0).value();
}

} // namespace

QVariant EmpresaDaLinha(const QVariant& idLinha)
{
    return valorGuardado(QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA_PCP.LINHA_PRODUCAO WHERE ID_LINHA_PRODUCAO = :1"),
                         idLinha);
}

QVariant EmpresaConectada(const QString& banco)
{
    platform::Query consulta(banco);
    consulta.setSql(QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"));
    consulta.keepRowsForConnection();
    consulta.open();
    return QVariant(consulta.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

QVariant ParametrosDoTerminal(const QString& terminal)
{
    // The query compares with upper(ESTACAO), so the name is upper-cased here too; otherwise a
    // lower-case terminal name would find no row.
    return valorGuardado(QStringLiteral("SELECT ID_PARAMETRO_BALANCA FROM KORVA_PCP.PARAMETRO_BALANCA WHERE upper(ESTACAO) = :1"),
                         terminal.toUpper());
}

void LerNovamente()
{
    platform::forgetKeptRows();
}

} // namespace leituras_etiqueta
