#pragma once
#include <QObject>
#include <QStringList>
#include <QTranslator>
#include <memory>

// Switches the language of the module's texts. Portuguese is the language the
// texts are written in; the others come from compiled translations.
class TsiLangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit TsiLangDispatcher(QObject* parent = nullptr);
    ~TsiLangDispatcher() override;

    // Numbered from 1: "Portuguese", "Spanish", "English".
    static QStringList Languages();

    int ActiveLanguage() const { return m_activeLanguage; }
    // A number outside the languages selects Portuguese.
    void setActiveLanguage(int idioma);

    // True while a translation is installed in the application.
    bool TraducaoInstalada() const { return m_tradutor != nullptr; }

private:
    void removerTradutor();

    int m_activeLanguage = 1;
    std::unique_ptr<QTranslator> m_tradutor;
};
