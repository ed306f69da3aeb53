/*
 * Builds the SQL text of a search from separate parts. predicado turns a column, an operator and a
 * typed text into a condition and the value to bind, and montar joins the statement, the
 * conditions and the sort. Typed text travels as a parameter value, while column names go into the
 * SQL only after nomeColuna has quoted them.
 */
#include "MontagemPesquisa.h"

#include <QCoreApplication>

namespace pesquisa {

QString nomeOperador(Operador operador)
{
    // The words are shown in the operator's language; the SQL never uses them.
    switch (operador) {
    case Operador::Contendo: return QCoreApplication::translate("pesquisa", "Contendo");
    case Operador::Iniciado: return QCoreApplication::translate("pesquisa", "Iniciado");
    case Operador::Finalizado: return QCoreApplication::translate("pesquisa", "Finalizado");
    // The remaining operators are shown as their SQL symbol.
    default: return comparacao(operador);
    }
}

QString comparacao(Operador operador)
{
    switch (operador) {
    case Operador::Contendo:
    case Operador::Iniciado:
    case Operador::Finalizado: return QStringLiteral("LIKE");
    case Operador::Igual: return QStringLiteral("=");
    case Operador::Menor: return QStringLiteral("<");
    case Operador::MenorIgual: return QStringLiteral("<=");
    case Operador::Maior: return QStringLiteral(">");
    case Operador::MaiorIgual: return QStringLiteral(">=");
    case Operador::Diferente: return QStringLiteral("<>");
    }
    return {};
}

std::optional<QString> nomeColuna(const QString& coluna)
{
    // A quote inside the name would end the quoted identifier early, so such a name is refused, as
    // are an empty one and one with a null character. NOME becomes "NOME".
    if (coluna.isEmpty() || coluna.contains(u'"') || coluna.contains(QChar(0)))
        return std::nullopt;
    return u'"' + coluna + u'"';
}

std::optional<Predicado> predicado(const Condicao& condicao)
{
    const auto coluna = nomeColuna(condicao.coluna);
    if (!coluna)
        return std::nullopt;
    QString expressao = *coluna;
    QString valor = condicao.texto.trimmed();
    // Column and text are converted to the same case, so the comparison ignores it; Identico
    // leaves both untouched.
    switch (condicao.caixa) {
    case Caixa::Maiusculas:
        expressao = QStringLiteral("UPPER(%1)").arg(expressao);
        valor = valor.toUpper();
        break;
    case Caixa::Minusculas:
        expressao = QStringLiteral("LOWER(%1)").arg(expressao);
        valor = valor.toLower();
        break;
    case Caixa::Identico:
        break;
    }
    // For NOME, the text " ana ", Contendo and Maiusculas, the expression is UPPER("NOME") LIKE
    // with the value %ANA%. The comparison operators take the text without a wildcard.
    switch (condicao.operador) {
    case Operador::Contendo: valor = u'%' + valor + u'%'; break;
    case Operador::Iniciado: valor += u'%'; break;
    case Operador::Finalizado: valor.prepend(u'%'); break;
    default: break;
    }
    return Predicado{expressao + u' ' + comparacao(condicao.operador) + QStringLiteral(" :") + kParametro, valor};
}

QString montar(const Montagem& montagem)
{
    // The marker lines are written even when no condition or sort follows them.
    QStringList linhas{montagem.abertura, montagem.sql, montagem.fechamento, kMarcadorWhere};
    QStringList condicoes;
    if (montagem.condicao)
        condicoes << *montagem.condicao;
    if (montagem.filtro)
        condicoes << *montagem.filtro;
    // The first condition opens the WHERE and the next one is joined with AND, so a filter on its
    // own still gets its WHERE.
    for (qsizetype i = 0; i < condicoes.size(); ++i)
        linhas << (i == 0 ? QStringLiteral("WHERE ") : QStringLiteral(" AND ")) + condicoes.at(i);
    linhas << kMarcadorOrderBy;
    if (!montagem.ordem.isEmpty())
        linhas << QStringLiteral("ORDER BY ") + montagem.ordem;
    return linhas.join(u'\n');
}

} // namespace pesquisa
