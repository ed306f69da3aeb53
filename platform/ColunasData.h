#pragma once
#include <QList>
#include <QString>

// The stand-in stores a date as its day count and hands an expression's
// value back without a type: a select item such as SYSDATE, TRUNC(...) or a
// date bind would read as a number (45356.75). What each item of a select
// list is, as far as its text tells, so the statement layer can give dates
// back as dates wherever they come from.
namespace platform {

struct FonteData {
    enum class Tipo {
        Nenhuma,   // not a date, or not known to be one
        Data,      // a date whatever the values (SYSDATE, TO_DATE(...), ...)
        Bind,      // a date when the value bound to `nome` is one
        Coluna,    // a date when the column `nome` is declared as one
    };
    Tipo tipo = Tipo::Nenhuma;
    QString nome;   // upper case
};

// One entry per item of the statement's outermost select list, in order;
// empty when the text is not a select or cannot be read.
QList<FonteData> fontesDataSelecao(const QString& sql);

} // namespace platform
