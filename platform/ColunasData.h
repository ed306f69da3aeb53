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
    // In order of certainty: a later kind tells more surely that the item
    // is a date.
    enum class Tipo {
        Nenhuma,   // not a date, or not known to be one
        Bind,      // a date when the value bound to `nome` is one
        Coluna,    // a date when the column `nome` is declared as one
        Data,      // a date whatever the values (SYSDATE, TO_DATE(...), ...)
    };
    Tipo tipo = Tipo::Nenhuma;
    QString nome;   // upper case
};

// One entry per item of the statement's outermost select list, in order;
// empty when the text is not a select or cannot be read.
QList<FonteData> fontesDataSelecao(const QString& sql);

} // namespace platform
