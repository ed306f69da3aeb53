#include "NumeroMascara.h"

QString FormatarNumeroMascara(qint64 valor, const QString& mascara)
{
    const QString padrao = mascara.isEmpty() ? QStringLiteral("00000000") : mascara;
    const bool negativo = valor < 0;
    // The magnitude as digits, also for the smallest 64-bit value.
    const QString digitos = QString::number(negativo ? -(valor + 1) + 1ULL : quint64(valor));
    const bool significativo = digitos != QLatin1String("0");

    qsizetype primeiraPosicao = -1;
    for (qsizetype i = 0; i < padrao.size(); ++i)
        if (padrao[i] == u'0' || padrao[i] == u'#') {
            primeiraPosicao = i;
            break;
        }
    // A mask without places still writes the value: it is longer than its
    // mask, so it is written in full after the mask's text (a mask copied
    // alone would give every box one number).
    if (primeiraPosicao < 0)
        return padrao + (negativo ? u'-' + digitos : digitos);

    // Fill the places from the right; digits left over go to the first place.
    QString resultado;
    qsizetype resta = significativo ? digitos.size() : 0;
    for (qsizetype i = padrao.size() - 1; i >= 0; --i) {
        const QChar c = padrao[i];
        if (c != u'0' && c != u'#') {
            resultado.prepend(c);
            continue;
        }
        QString parte;
        if (resta > 0)
            parte = digitos.at(--resta);
        else if (c == u'0')
            parte = QStringLiteral("0");
        if (i == primeiraPosicao && resta > 0) {
            parte.prepend(digitos.left(resta));
            resta = 0;
        }
        resultado.prepend(parte);
    }
    return negativo ? u'-' + resultado : resultado;
}
