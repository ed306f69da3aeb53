/*
 * Loads component texts from an INI-style translation file and looks them up by key in the
 * selected language. Loading builds a complete new list, swaps it in and then fits the selected
 * index to it. Lookups give the caller's default until the object is active and a language exists.
 */
#include "TcxLocalizer.h"

#include <QFile>
#include <QStringDecoder>
#include <stdexcept>

namespace {

// Files come from Windows tools as UTF-8 or as the ANSI code page.
QString decodificar(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8(bytes);
    // One invalid sequence makes the whole file be decoded again, so the two encodings are never
    // mixed.
    if (utf8.hasError())
        texto = QString::fromLatin1(bytes);
    return texto;
}

QString semAspas(const QString& valor)
{
    // The size check keeps a lone quote character as it is.
    if (valor.size() >= 2 && valor.startsWith(QLatin1Char('"')) && valor.endsWith(QLatin1Char('"')))
        return valor.mid(1, valor.size() - 2);
    return valor;
}

} // namespace

TcxLocalizer::TcxLocalizer(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("cxLocalizer"));
}

void TcxLocalizer::LoadFromFile(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Não foi possível ler o arquivo de tradução " + caminho + ": "
                                  + arquivo.errorString()).toStdString());

    // Parsed by hand: QSettings would lose the order of the languages.
    QList<Idioma> idiomas;
    const QStringList linhas = decodificar(arquivo.readAll()).split(QLatin1Char('\n'));
    for (const QString& bruta : linhas) {
        const QString linha = bruta.trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char(';')) || linha.startsWith(QLatin1Char('#')))
            continue;
        if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
            idiomas.append({linha.mid(1, linha.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        // Skips lines without a key or without "=", and entries before the first section, which
        // have no language to go to.
        if (igual <= 0 || idiomas.isEmpty())
            continue;
        // Only the first "=" separates, so "a=b=c" stores "b=c" under "a"; a repeated key keeps
        // its last text.
        idiomas.last().textos.insert(linha.left(igual).trimmed(), semAspas(linha.mid(igual + 1).trimmed()));
    }
    m_idiomas = idiomas;
    // Fits the old index to the new list: -1 becomes 0, and 4 becomes 2 when three languages were
    // read.
    setLanguageIndex(m_languageIndex);
}

QStringList TcxLocalizer::Languages() const
{
    QStringList nomes;
    for (const Idioma& idioma : m_idiomas)
        nomes.append(idioma.nome);
    return nomes;
}

void TcxLocalizer::setLanguageIndex(int indice)
{
    m_languageIndex = m_idiomas.isEmpty() ? -1 : qBound(0, indice, int(m_idiomas.size()) - 1);
}

QString TcxLocalizer::Text(const QString& nome, const QString& padrao) const
{
    if (!m_active || m_languageIndex < 0)
        return padrao;
    // The index is within the list here, as both loading and selecting go through the clamp; a
    // missing key gives `padrao`.
    return m_idiomas.at(m_languageIndex).textos.value(nome, padrao);
}
