#pragma once
#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QTranslator>
#include <memory>

// Switches the language of the module's texts. Portuguese is the language the
// texts are written in; the others come from compiled translations. Qt's own
// texts (dialogs, calendars, key names) follow from Qt's translations, and
// the default locale (dates, numbers shown) from the language.
class TsiLangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit TsiLangDispatcher(QObject* parent = nullptr);
    ~TsiLangDispatcher() override;

    // Numbered from 1: "Portuguese", "Spanish", "English".
    static QStringList Languages();
    // The locale of a language: the system's when it speaks that language
    // (its country's dates), else the language's usual one.
    static QLocale LocaleDoIdioma(int idioma);

    int ActiveLanguage() const { return m_activeLanguage; }
    // A number outside the languages selects Portuguese.
    void setActiveLanguage(int idioma);

    // True while a translation is installed in the application.
    bool TraducaoInstalada() const { return m_tradutor != nullptr; }
    // True while Qt's own translation is installed.
    bool TraducaoQtInstalada() const { return m_tradutorQt != nullptr; }

private:
    void removerTradutores();

    int m_activeLanguage = 1;
    std::unique_ptr<QTranslator> m_tradutor;
    std::unique_ptr<QTranslator> m_tradutorQt;
};
