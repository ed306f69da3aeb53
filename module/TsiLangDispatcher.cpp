#include "TsiLangDispatcher.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "FormatoData.h"

#include <iterator>

namespace {

struct Idioma {
    const char* recurso;  // the module's translation; none for the source texts
    QLocale::Language lingua;
    QLocale::Territory territorio;
};

constexpr Idioma idiomas[] = {
    {nullptr, QLocale::Portuguese, QLocale::Brazil},
    {":/translations/station_es.qm", QLocale::Spanish, QLocale::Spain},
    {":/translations/station_en.qm", QLocale::English, QLocale::UnitedStates},
};

int valido(int idioma)
{
    return idioma < 1 || idioma > int(std::size(idiomas)) ? 1 : idioma;
}

// Installed in the application, or none.
std::unique_ptr<QTranslator> instalar(std::unique_ptr<QTranslator> tradutor, bool carregado)
{
    if (carregado && QCoreApplication::installTranslator(tradutor.get()))
        return tradutor;
    return nullptr;
}

} // namespace

TsiLangDispatcher::TsiLangDispatcher(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("siLangDispatcher_Main"));
}

TsiLangDispatcher::~TsiLangDispatcher()
{
    removerTradutores();
}

QStringList TsiLangDispatcher::Languages()
{
    return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
}

QLocale TsiLangDispatcher::LocaleDoIdioma(int idioma)
{
    const Idioma& escolhido = idiomas[valido(idioma) - 1];
    const QLocale sistema = QLocale::system();
    return sistema.language() == escolhido.lingua ? sistema : QLocale(escolhido.lingua, escolhido.territorio);
}

void TsiLangDispatcher::setActiveLanguage(int idioma)
{
    idioma = valido(idioma);
    removerTradutores();
    m_activeLanguage = idioma;

    // What the station writes and reads back keeps the locale it runs under.
    FixarLocaleDaSessao();
    const QLocale local = LocaleDoIdioma(idioma);
    QLocale::setDefault(local);

    // Qt's texts first, so the module's own win where both know a text. A
    // machine without Qt's translations shows them in English.
    auto tradutorQt = std::make_unique<QTranslator>();
    const bool qtCarregado = tradutorQt->load(local, QStringLiteral("qtbase"), QStringLiteral("_"),
                                              QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    m_tradutorQt = instalar(std::move(tradutorQt), qtCarregado);

    const char* recurso = idiomas[idioma - 1].recurso;
    if (!recurso)
        return;
    // A build without translations shows the source texts.
    auto tradutor = std::make_unique<QTranslator>();
    const bool carregado = tradutor->load(QString::fromLatin1(recurso));
    m_tradutor = instalar(std::move(tradutor), carregado);
}

void TsiLangDispatcher::removerTradutores()
{
    for (std::unique_ptr<QTranslator>* tradutor : {&m_tradutor, &m_tradutorQt}) {
        if (*tradutor)
            QCoreApplication::removeTranslator(tradutor->get());
        tradutor->reset();
    }
}
