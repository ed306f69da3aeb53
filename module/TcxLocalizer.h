#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// Texts of the grid and editor components in the user's language, read from
// a translation file: each INI section is one language, each key one text.
class TcxLocalizer : public QObject {
    Q_OBJECT
public:
    explicit TcxLocalizer(QObject* parent = nullptr);

    // Replaces the languages by those of the file. Throws std::runtime_error
    // when the file cannot be read.
    void LoadFromFile(const QString& caminho);

    // Languages in the order the file defines them.
    QStringList Languages() const;
    // Index into Languages(), clamped to the languages there are (-1: none).
    int LanguageIndex() const { return m_languageIndex; }
    void setLanguageIndex(int indice);

    bool Active() const { return m_active; }
    void setActive(bool ativo) { m_active = ativo; }

    // The text of the selected language while active, else `padrao`.
    QString Text(const QString& nome, const QString& padrao = QString()) const;

private:
    struct Idioma {
        QString nome;
        QHash<QString, QString> textos;
    };
    QList<Idioma> m_idiomas;
    int m_languageIndex = -1;
    bool m_active = false;
};
