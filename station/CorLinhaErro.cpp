/*
 * Turns the message of a station record into an error number and that number into a row colour; a
 * text without a usable code gives 0, which leaves the row uncoloured.
 */
#include "CorLinhaErro.h"

namespace cores {

namespace {

// Whole-number text as the enterprise system reads it: leading blanks and a
// sign allowed, nothing after the digits.
int inteiroOuZero(const QString& texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto.at(i) == u' ')
        ++i;
    const QString resto = texto.mid(i);
    qsizetype inicioDigitos = (resto.startsWith(u'+') || resto.startsWith(u'-')) ? 1 : 0;
    if (resto.size() <= inicioDigitos)
        return 0;
    // The limit of 127 is needed because isDigit also accepts digits of other scripts.
    for (qsizetype k = inicioDigitos; k < resto.size(); ++k)
        if (!resto.at(k).isDigit() || resto.at(k).unicode() > 127)
            return 0;
    bool ok = false;
    const int valor = resto.toInt(&ok);
    return ok ? valor : 0;
}

} // namespace

int CodigoErro(const QString& mensagem)
{
    const QString texto = mensagem.trimmed();
    if (!texto.contains(QLatin1String("ERROR")))
        return 0;
    // "ERROR 0005: x" yields "0005" and so 5, but "ERROR 5: x" yields "5: x" and so 0.
    return inteiroOuZero(texto.mid(6, 4));
}

QColor CorLinha(const QVariant& mensagem)
{
    if (mensagem.isNull() || !mensagem.isValid())
        return {};
    const int codigo = CodigoErro(mensagem.toString());
    if (codigo == 5)
        return ERROR_0005;
    if (codigo >= 1 && codigo <= 9999)
        return ERROR_9999;
    return {};
}

} // namespace cores
