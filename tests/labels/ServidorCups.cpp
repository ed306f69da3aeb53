#include "ServidorCups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cups/cups.h>
#include <csignal>
#include <sys/stat.h>

namespace {

bool gravar(const QString& caminho, const QString& texto)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) && arquivo.write(texto.toUtf8()) >= 0;
}

} // namespace

ServidorCups::ServidorCups()
{
    // The backends run as lp and must reach the spool.
    ::chmod(m_pasta.path().toLocal8Bit().constData(), 0755);
}

ServidorCups::~ServidorCups() { parar(); }

bool ServidorCups::iniciar(const QList<Fila>& filas, QString* erro, int maximoTrabalhos)
{
    const QDir pasta(m_pasta.path());
    for (const char* sub : {"spool", "tmp", "cache", "state", "log"})
        pasta.mkpath(QLatin1String(sub));
    ::chmod(pasta.filePath(QStringLiteral("spool")).toLocal8Bit().constData(), 0755);
    ::chmod(pasta.filePath(QStringLiteral("tmp")).toLocal8Bit().constData(), 01777);

    const QString cupsd = QStringLiteral(
        "Listen %1\n"
        "LogLevel warn\n"
        "Browsing No\n"
        "DefaultAuthType None\n"
        "WebInterface No\n"
        "MaxLogSize 0\n"
        // A line's burst of labels may outrun the printer by far more than
        // the default 500 jobs; beyond the limit new jobs would be refused.
        "MaxJobs %2\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                              .arg(socket())
                              .arg(maximoTrabalhos);
    const QString arquivos = QStringLiteral(
        "ServerRoot %1\n"
        "RequestRoot %1/spool\n"
        "TempDir %1/tmp\n"
        "CacheDir %1/cache\n"
        "StateDir %1/state\n"
        "ErrorLog %1/log/error_log\n"
        "AccessLog %1/log/access_log\n"
        "PageLog %1/log/page_log\n"
        "FileDevice No\n")
                                 .arg(m_pasta.path());
    QString impressoras;
    for (const Fila& fila : filas)
        impressoras += QStringLiteral(
            "<Printer %1>\nInfo %1\nDeviceURI socket://127.0.0.1:%2%3\nState Idle\nAccepting Yes\nShared No\n"
            "JobSheets none none\nQuotaPeriod 0\nPageLimit 0\nKLimit 0\nOpPolicy default\nErrorPolicy abort-job\n"
            "</Printer>\n")
                           .arg(fila.nome)
                           .arg(fila.porta)
                           .arg(fila.opcoes.isEmpty() ? QString() : QStringLiteral("/?") + fila.opcoes);
    if (!gravar(pasta.filePath(QStringLiteral("cupsd.conf")), cupsd)
        || !gravar(pasta.filePath(QStringLiteral("cups-files.conf")), arquivos)
        || !gravar(pasta.filePath(QStringLiteral("printers.conf")), impressoras)) {
        *erro = QStringLiteral("configuration not written");
        return false;
    }

    qputenv("CUPS_SERVER", socket().toLocal8Bit());
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    qputenv("HOME", m_pasta.path().toLocal8Bit());   // no user lpoptions
    cupsSetServer(socket().toLocal8Bit().constData());

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                  {QStringLiteral("-f"), QStringLiteral("-c"), pasta.filePath(QStringLiteral("cupsd.conf")),
                   QStringLiteral("-s"), pasta.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd.waitForStarted(10000)) {
        *erro = QStringLiteral("cupsd not started: ") + m_cupsd.errorString();
        return false;
    }
    // Ready when its socket answers with the queues.
    const QDeadlineTimer prazo(20000);
    while (!prazo.hasExpired()) {
        if (m_cupsd.state() != QProcess::Running) {
            *erro = QStringLiteral("cupsd ended: ") + QString::fromLocal8Bit(m_cupsd.readAll()) + logErros();
            return false;
        }
        if (QFileInfo::exists(socket())) {
            cups_dest_t* destinos = nullptr;
            const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
            cupsFreeDests(n, destinos);
            if (n == filas.size())
                return true;
        }
        QThread::msleep(50);
    }
    *erro = QStringLiteral("cupsd did not answer: ") + logErros();
    return false;
}

void ServidorCups::parar()
{
    if (m_cupsd.state() == QProcess::NotRunning)
        return;
    const qint64 pid = m_cupsd.processId();
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
    if (!m_cupsd.waitForFinished(10000))
        m_cupsd.kill();
    m_cupsd.waitForFinished(5000);
}

QString ServidorCups::logErros() const
{
    QFile log(QDir(m_pasta.path()).filePath(QStringLiteral("log/error_log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}
