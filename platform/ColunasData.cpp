#include "ColunasData.h"

#include "SqlTokens.h"

namespace platform {

namespace {

using namespace sqltokens;
using Faixa = QList<Token>;

bool abre(const Token& t) { return t.isSymbol("("); }
bool fecha(const Token& t) { return t.isSymbol(")"); }
// How a token changes the depth of parentheses.
int passo(const Token& t) { return abre(t) ? 1 : fecha(t) ? -1 : 0; }

// The item without its alias ("expr AS x", "expr x").
Faixa semApelido(Faixa item)
{
    if (item.size() >= 2 && (item.last().kind == Kind::Ident || item.last().kind == Kind::Quoted)) {
        const Token& antes = item.at(item.size() - 2);
        if (antes.isWord("AS")) {
            item.resize(item.size() - 2);
        } else if (antes.kind != Kind::Symbol || fecha(antes)) {
            item.removeLast();
        }
    }
    return item;
}

// The range without parentheses that enclose all of it.
Faixa semParenteses(Faixa t)
{
    while (t.size() >= 2 && abre(t.first()) && fecha(t.last())) {
        int nivel = 0;
        bool fechaNoFim = true;
        for (qsizetype i = 0; i < t.size() - 1; ++i) {
            nivel += passo(t[i]);
            if (nivel == 0) {
                fechaNoFim = false;
                break;
            }
        }
        if (!fechaNoFim)
            break;
        t = t.mid(1, t.size() - 2);
    }
    return t;
}

// The parts of a range split at the top-level tokens `separa` finds.
template <typename Separa>
QList<Faixa> dividir(const Faixa& t, Separa separa)
{
    QList<Faixa> partes{Faixa{}};
    int nivel = 0;
    for (const Token& k : t) {
        if (nivel == 0 && separa(k)) {
            partes.append(Faixa{});
            continue;
        }
        nivel += passo(k);
        partes.last().append(k);
    }
    return partes;
}

FonteData classificar(Faixa t)
{
    using T = FonteData::Tipo;
    t = semParenteses(t);
    if (t.isEmpty())
        return {};
    // Arithmetic: a date plus or minus days is a date; the rest is not.
    const QList<Faixa> termos = dividir(t, [](const Token& k) { return k.isSymbol("+") || k.isSymbol("-"); });
    if (termos.size() > 1) {
        if (termos.first().isEmpty())
            return {};
        for (qsizetype i = 1; i < termos.size(); ++i)
            if (classificar(termos[i]).tipo != T::Nenhuma)
                return {};
        return classificar(termos.first());
    }
    for (const Token& k : t)
        if (k.isSymbol("*") || k.isSymbol("/") || k.isSymbol("||"))
            return {};
    const Token& primeiro = t.first();
    if (t.size() == 1) {
        if (primeiro.kind == Kind::Bind)
            return {T::Bind, primeiro.upper()};
        if (primeiro.kind == Kind::Ident) {
            for (const char* agora : {"SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP", "LOCALTIMESTAMP"})
                if (primeiro.isWord(agora))
                    return {T::Data, {}};
            return {T::Coluna, primeiro.upper()};
        }
        if (primeiro.kind == Kind::Quoted)
            return {T::Coluna, unquote(primeiro)};
        return {};
    }
    // A qualified column: a.b, s.t.c
    if (t.size() % 2 == 1 && (t.last().kind == Kind::Ident || t.last().kind == Kind::Quoted)) {
        bool qualificada = true;
        for (qsizetype i = 1; i < t.size(); i += 2)
            qualificada = qualificada && t[i].isSymbol(".");
        if (qualificada)
            return {T::Coluna, unquote(t.last())};
    }
    if (t.size() == 2 && (primeiro.isWord("DATE") || primeiro.isWord("TIMESTAMP")) && t[1].kind == Kind::String)
        return {T::Data, {}};
    // A function of the database: NAME ( arguments )
    if (primeiro.kind != Kind::Ident || !abre(t[1]) || !fecha(t.last()))
        return {};
    const Faixa dentro = t.mid(2, t.size() - 3);
    const QString funcao = primeiro.upper();
    for (const char* data : {"TO_DATE", "TO_TIMESTAMP", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY"})
        if (funcao == QLatin1String(data))
            return {T::Data, {}};
    if (funcao == u"CAST") {
        const QList<Faixa> partes = dividir(dentro, [](const Token& k) { return k.isWord("AS"); });
        if (partes.size() == 2 && !partes[1].isEmpty()
            && (partes[1].first().isWord("DATE") || partes[1].first().isWord("TIMESTAMP")))
            return {T::Data, {}};
        return {};
    }
    const QList<Faixa> argumentos = dividir(dentro, [](const Token& k) { return k.isSymbol(","); });
    // These give the type of their first argument (NVL2: of its second).
    for (const char* mesmoTipo : {"TRUNC", "ROUND", "MIN", "MAX"})
        if (funcao == QLatin1String(mesmoTipo))
            return classificar(argumentos.first());
    // These give a date when an argument is one: the surest argument tells
    // (a date expression, then a column, then a bind, which may be null).
    for (const char* mesmoTipo : {"NVL", "COALESCE", "GREATEST", "LEAST"}) {
        if (funcao != QLatin1String(mesmoTipo))
            continue;
        FonteData melhor;
        for (const Faixa& argumento : argumentos)
            if (const FonteData fonte = classificar(argumento); fonte.tipo > melhor.tipo)
                melhor = fonte;
        return melhor;
    }
    if (funcao == u"NVL2" && argumentos.size() == 3)
        return classificar(argumentos[1]);
    return {};
}

} // namespace

QList<FonteData> fontesDataSelecao(const QString& sql)
{
    Tokens todos;
    QString erro;
    if (!tokenize(sql, todos, erro))
        return {};
    Faixa t;
    for (const Token& k : std::as_const(todos))
        if (k.kind != Kind::Space)
            t.append(k);
    // The outermost select: the first SELECT at the top level (after a WITH
    // clause's parenthesised queries).
    int nivel = 0;
    qsizetype inicio = -1;
    for (qsizetype i = 0; i < t.size() && inicio < 0; ++i) {
        if (nivel == 0 && t[i].isWord("SELECT"))
            inicio = i + 1;
        nivel += passo(t[i]);
    }
    if (inicio < 0)
        return {};
    while (inicio < t.size() && (t[inicio].isWord("DISTINCT") || t[inicio].isWord("UNIQUE") || t[inicio].isWord("ALL")))
        ++inicio;
    qsizetype fim = inicio;
    for (nivel = 0; fim < t.size(); ++fim) {
        if (nivel == 0 && (t[fim].isWord("FROM") || t[fim].isWord("INTO")))
            break;
        nivel += passo(t[fim]);
    }
    QList<FonteData> fontes;
    for (const Faixa& item : dividir(t.mid(inicio, fim - inicio), [](const Token& k) { return k.isSymbol(","); })) {
        // "*" and "t.*" stand for columns the text does not name.
        if (!item.isEmpty() && item.last().isSymbol("*"))
            return {};
        fontes << classificar(semApelido(item));
    }
    return fontes;
}

} // namespace platform
