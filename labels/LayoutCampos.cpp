/*
 * Builds the SQL that formats a layout's fields in Oracle and turns a result row into file lines.
 * ClassificarColuna picks a type from a column's values, MontarExpressaoCampo makes a select item
 * with it, and MontarComandoLayout wraps the items around the data statement. The alias, X and the
 * record number, is what later lets AgruparLinhasRegistro join the columns of one record. The
 * functions share no state.
 */
#include "LayoutCampos.h"

#include <QDateTime>

QString TextoSqlLiteral(const QString& texto)
{
    QString t = texto;
    return u'\'' + t.replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString NomeSqlEntreAspas(const QString& nome)
{
    QString n = nome;
    return u'"' + n.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

TipoColunaCampo ClassificarColuna(const QList<QVariant>& valores)
{
    for (const QVariant& v : valores) {
        if (!v.isValid() || v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return TipoColunaCampo::Numero;
        case QMetaType::QDateTime:
            return TipoColunaCampo::DataHora;
        case QMetaType::QString:
            return TipoColunaCampo::Texto;
        default:
            return TipoColunaCampo::Outro;
        }
    }
    return TipoColunaCampo::Texto;
}

QString MontarExpressaoCampo(const TCampoLayout& campo, TipoColunaCampo tipoColuna)
{
    const bool fixo = campo.fixo == 1;
    const bool apara = campo.eliminaEspacoVazio == 1;
    const QString T = QString::number(campo.tamanho);
    const QString nome = u'X' + QString::number(campo.ordemRegistro);
    const bool coluna = campo.tipo == u"V" || campo.tipo == u"U";

    if (!coluna) {
        const QString Q = TextoSqlLiteral(campo.conteudo);
        // One arg call fills both markers in a single pass, so a %2 inside the constant's own text
        // stays as it is.
        if (apara)
            return QStringLiteral(" TRIM(%1) AS %2").arg(Q, nome);
        // RPAD also cuts: at width 5, 'ABC' gains two blanks and 'ABCDEFG' becomes 'ABCDE'.
        return fixo ? QStringLiteral(" RPAD(%1, %2) AS %3").arg(Q, T, nome) : QStringLiteral("%1 AS %2").arg(Q, nome);
    }

    const QString S = campo.tipo == u"U" ? QStringLiteral("UNICODE") : QString();
    const QString alias = QStringLiteral(" AS ") + nome + S;
    const QString C = NomeSqlEntreAspas(campo.conteudo);
    const QString F = TextoSqlLiteral(campo.formato);
    // Fixes the decimal comma and the group point whatever the session's settings; the quotes are
    // doubled because they sit inside an SQL literal.
    const QString numero = QStringLiteral("TO_CHAR(%1, %2, 'NLS_NUMERIC_CHARACTERS='',.''')").arg(C, F);
    const QString data = QStringLiteral("TO_CHAR(%1 , %2)").arg(C, F);
    QString expressao;
    switch (tipoColuna) {
    case TipoColunaCampo::Numero:
        // TO_CHAR can put a blank before a number for its sign, so the fixed-width form trims
        // before it pads.
        expressao = apara ? (fixo ? QStringLiteral("TRIM(%1)") : QStringLiteral("TRIM( %1)")).arg(numero)
                          : (fixo ? QStringLiteral("RPAD(TRIM(%1), %2)").arg(numero, T) : numero);
        break;
    case TipoColunaCampo::DataHora:
        expressao = apara ? (fixo ? QStringLiteral("TRIM(%1)") : QStringLiteral("TRIM( %1)")).arg(data)
                          : (fixo ? QStringLiteral("RPAD(%1, %2)").arg(data, T) : data);
        break;
    case TipoColunaCampo::Texto:
        expressao = apara ? QStringLiteral("TRIM(%1)").arg(C) : (fixo ? QStringLiteral("RPAD(%1, %2)").arg(C, T) : C);
        break;
    case TipoColunaCampo::Outro:
        // The empty text makes MontarComandoLayout leave this field out.
        return {};
    }
    return u' ' + expressao + alias;
}

QString MontarComandoLayout(const QStringList& expressoes, const QString& sqlDados)
{
    QStringList validas;
    for (const QString& e : expressoes)
        if (!e.trimmed().isEmpty())
            validas << e;
    // With no usable field the statement stays valid and still gives one row for each data row.
    if (validas.isEmpty())
        return QStringLiteral("SELECT NULL LINHA FROM (") + sqlDados + u')';
    return QStringLiteral("SELECT ") + validas.join(QStringLiteral(", \r")) + QStringLiteral("   FROM (") + sqlDados + u')';
}

QString ChaveColuna(const QString& nome)
{
    const qsizetype sublinhado = nome.indexOf(u'_');
    return sublinhado < 0 ? nome : nome.left(sublinhado);
}

QStringList AgruparLinhasRegistro(const QStringList& colunas, const QStringList& valores)
{
    QStringList linhas;
    if (colunas.isEmpty())
        return linhas;
    QString linha;
    QString chaveAtual = ChaveColuna(colunas.first());
    for (qsizetype c = 0; c < colunas.size(); ++c) {
        const QString chave = ChaveColuna(colunas[c]);
        // Only neighbouring columns are joined: X1, X1_1, X2 holding "A ", "B", "C" give the lines
        // "AB" preceded by its inner blank, "A B", and "C".
        if (chave != chaveAtual) {
            linhas << linha.trimmed();
            linha = valores.value(c);
        } else {
            linha += valores.value(c);
        }
        chaveAtual = chave;
    }
    linhas << linha.trimmed();
    return linhas;
}

QString NomeArquivoEtiqueta(const QString& numeroCaixa)
{
    QString seguro;
    for (const QChar c : numeroCaixa)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-')
            seguro += c;
    return QStringLiteral("etiqueta_") + seguro;
}
