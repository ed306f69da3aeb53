#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A print scheduler (cupsd) of the test's own: private ServerRoot, spool and
// logs in a temporary folder, listening on a local socket there, with raw
// queues whose device is a TCP printer. Stopped by its own process id.
class ServidorCups {
public:
    struct Fila {
        QString nome;
        quint16 porta;   // socket://127.0.0.1:porta
    };

    ServidorCups();
    ~ServidorCups();
    ServidorCups(const ServidorCups&) = delete;
    ServidorCups& operator=(const ServidorCups&) = delete;

    // Writes the configuration, starts cupsd and waits until it answers.
    // libcups of this process is pointed at it (CUPS_SERVER) first.
    bool iniciar(const QList<Fila>& filas, QString* erro);
    void parar();

    QString socket() const { return m_pasta.filePath(QStringLiteral("cups.sock")); }
    QString logErros() const;

private:
    QTemporaryDir m_pasta;
    QProcess m_cupsd;
};
