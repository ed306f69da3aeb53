#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The statement of a search window, built from its parts: the caller's
// statement wrapped as a sub-query, the operator's search condition, the
// active filter and the order. Nothing the operator types reaches the text:
// the search value is bound, the operator is one of a fixed list and the
// column is one of the result's own names, quoted.
namespace pesquisa {

// The operators of the search panel, as tokens independent of their captions.
enum class Operador { Contendo, Iniciado, Finalizado, Igual, Menor, MenorIgual, Maior, MaiorIgual, Diferente };

// "&Maiúsculas", "Mi&núsculas", "&Idêntico".
enum class Caixa { Maiusculas, Minusculas, Identico };

// The caption of an operator in the drop-down list, in the operator's language.
QString nomeOperador(Operador operador);
// The operator as SQL ("LIKE", "=", "<", ...).
QString comparacao(Operador operador);

// The column quoted as an identifier; none for a name that cannot be quoted safely.
std::optional<QString> nomeColuna(const QString& coluna);

inline const QString kMarcadorWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString kMarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");
inline const QString kParametro = QStringLiteral("VALOR_PESQUISA");

struct Condicao {
    QString coluna;
    Operador operador = Operador::Contendo;
    Caixa caixa = Caixa::Maiusculas;
    QString texto;  // as typed
};

// The condition's text ("UPPER("NOME") LIKE :VALOR_PESQUISA") and the value
// to bind to kParametro; none when the column cannot be used.
struct Predicado {
    QString texto;
    QVariant valor;
};
std::optional<Predicado> predicado(const Condicao& condicao);

struct Montagem {
    QString abertura = QStringLiteral("SELECT * FROM (");
    QString fechamento = QStringLiteral(")");
    QString sql;                       // the caller's statement
    std::optional<QString> condicao;   // a predicate's text
    std::optional<QString> filtro;     // e.g. "\"ATIVO\" = 1"
    QString ordem;                     // what follows "ORDER BY ", empty for none
};

// The whole statement, markers included.
QString montar(const Montagem& montagem);

} // namespace pesquisa
