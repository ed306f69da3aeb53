/*
 * Turns dates, numbers and variants into text, and reads dates and numbers back, under two shared
 * settings: the short date format and the session's locale. The date functions fetch the format on
 * each call, so a change applies from the next one. VariantParaTexto reuses them but writes
 * floating-point values without a locale.
 */
#include "FormatoData.h"

#include <QLocale>

#include <QMutex>
#include <QMutexLocker>
#include <QTime>

#include <optional>

namespace {

// Guards both the date format and localeSessao. It is not recursive, so code holding it must not
// call FormatoDataCurta or LocaleDaSessao.
QMutex mutexFormato;
QString formatoDataCurta = QStringLiteral("dd/mm/yyyy");

// Qt writes the month as "M"; a short date format has no minutes.
QString formatoQt()
{
    return FormatoDataCurta().replace(QLatin1Char('m'), QLatin1Char('M'));
}

} // namespace

QString FormatoDataCurta()
{
    QMutexLocker trava(&mutexFormato);
    return formatoDataCurta;
}

void DefinirFormatoDataCurta(const QString& formato)
{
    QMutexLocker trava(&mutexFormato);
    formatoDataCurta = formato;
}

QString DataParaTexto(const QDate& data)
{
    return data.isValid() ? data.toString(formatoQt()) : QString();
}

QString DataHoraParaTexto(const QDateTime& dataHora)
{
    if (!dataHora.isValid())
        return QString();
    QString texto = DataParaTexto(dataHora.date());
    if (dataHora.time() != QTime(0, 0))
        texto += dataHora.time().toString(QStringLiteral(" hh:mm:ss"));
    return texto;
}

QDateTime TextoParaDataHora(const QString& texto)
{
    const QString limpo = texto.trimmed();
    const QString formato = formatoQt();
    // The whole text must fit a form: "05/03/2024 7:30" fails the first two and matches the last.
    for (const QString& sufixo : {QString(), QStringLiteral(" h:mm:ss"), QStringLiteral(" h:mm")}) {
        const QDateTime valor = QDateTime::fromString(limpo, formato + sufixo);
        if (valor.isValid())
            return valor;
    }
    return QDateTime();
}

namespace {

std::optional<QLocale> localeSessao;

QLocale localNumeros()
{
    QLocale local = LocaleDaSessao();
    local.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return local;
}

} // namespace

QLocale LocaleDaSessao()
{
    QMutexLocker trava(&mutexFormato);
    // Until a locale is fixed, this follows the current default.
    return localeSessao.value_or(QLocale());
}

// TsiLangDispatcher calls this before it changes the default locale; afterwards the language's
// locale would be kept instead.
void FixarLocaleDaSessao()
{
    QMutexLocker trava(&mutexFormato);
    if (!localeSessao)
        localeSessao = QLocale();
}

// Fifteen digits hide binary rounding: 0.1 + 0.2 is written as 0.3, with the session's separator.
QString NumeroParaTexto(double valor) { return localNumeros().toString(valor, 'g', 15); }

bool TextoParaNumero(const QString& texto, double& valor)
{
    bool ok = false;
    const double lido = localNumeros().toDouble(texto.trimmed(), &ok);
    // On failure the caller's `valor` keeps its previous content.
    if (ok)
        valor = lido;
    return ok;
}

QString VariantParaTexto(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return DataParaTexto(valor.toDate());
    case QMetaType::QDateTime:
        return DataHoraParaTexto(valor.toDateTime());
    case QMetaType::Double:
        // QString::number ignores locales, so 2.5 keeps its point even where NumeroParaTexto
        // writes "2,5".
        return QString::number(valor.toDouble(), 'g', 15);
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Qt would turn these into a character; they are small numbers here.
        return QString::number(valor.toInt());
    case QMetaType::Float:
        // A single holds about 7 digits; more would show its binary noise.
        return QString::number(valor.toFloat(), 'g', 7);
    default:
        return valor.toString();
    }
}
