#include "TsiLangDispatcher.h"

#include <QCoreApplication>

TsiLangDispatcher::TsiLangDispatcher(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("siLangDispatcher_Main"));
}

TsiLangDispatcher::~TsiLangDispatcher()
{
    removerTradutor();
}

QStringList TsiLangDispatcher::Languages()
{
    return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
}

void TsiLangDispatcher::setActiveLanguage(int idioma)
{
    if (idioma < 1 || idioma > Languages().size())
        idioma = 1;
    removerTradutor();
    m_activeLanguage = idioma;

    static const char* const recursos[] = {nullptr, ":/translations/station_es.qm",
                                           ":/translations/station_en.qm"};
    const char* recurso = recursos[idioma - 1];
    if (!recurso)
        return;
    auto tradutor = std::make_unique<QTranslator>();
    // A build without translations shows the source texts.
    if (tradutor->load(QString::fromLatin1(recurso)) && QCoreApplication::installTranslator(tradutor.get()))
        m_tradutor = std::move(tradutor);
}

void TsiLangDispatcher::removerTradutor()
{
    if (m_tradutor)
        QCoreApplication::removeTranslator(m_tradutor.get());
    m_tradutor.reset();
}
