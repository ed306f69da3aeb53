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
        QString opcoes = {};   // of the device URI, such as "contimeout=1"
    };

    ServidorCups();
    ~ServidorCups();
    ServidorCups(const ServidorCups&) = delete;
    ServidorCups& operator=(const ServidorCups&) = delete;

    // Writes the configuration, starts cupsd and waits until it answers.
    // libcups of this process is pointed at it (CUPS_SERVER) first.
    // `maximoTrabalhos` limits the jobs it keeps (0: no limit).
    bool iniciar(const QList<Fila>& filas, QString* erro, int maximoTrabalhos = 0);
    void parar();

    QString socket() const { return m_pasta.filePath(QStringLiteral("cups.sock")); }
    QString logErros() const;

private:
    QTemporaryDir m_pasta;
    QProcess m_cupsd;
};
