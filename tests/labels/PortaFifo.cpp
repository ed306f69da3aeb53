#include "PortaFifo.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PortaFifo::PortaFifo(const QString& caminho) : m_caminho(caminho)
{
    if (mkfifo(caminho.toLocal8Bit().constData(), 0600) != 0)
        qFatal("mkfifo failed");
    m_leitor = std::thread([this] { ler(); });
}

PortaFifo::~PortaFifo()
{
    m_parar = true;
    // The reader waits in open() for a writer: become one, briefly.
    const QByteArray nome = m_caminho.toLocal8Bit();
    for (int tentativa = 0; tentativa < 200; ++tentativa) {
        const int fd = ::open(nome.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        QThread::msleep(5);
    }
    m_leitor.join();
    ::unlink(nome.constData());
}

void PortaFifo::ler()
{
    const QByteArray nome = m_caminho.toLocal8Bit();
    while (!m_parar) {
        const int fd = ::open(nome.constData(), O_RDONLY);
        if (fd < 0)
            return;
        char bloco[4096];
        for (;;) {
            const ssize_t lidos = ::read(fd, bloco, sizeof bloco);
            if (lidos <= 0)
                break;
            QMutexLocker trava(&m_trava);
            m_dados.append(bloco, lidos);
        }
        ::close(fd);
    }
}

QByteArray PortaFifo::dados() const
{
    QMutexLocker trava(&m_trava);
    return m_dados;
}

QStringList PortaFifo::etiquetas() const
{
    static const QRegularExpression etiqueta(QStringLiteral("\\^XA.*?\\^XZ"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QStringList lista;
    const QString texto = QString::fromUtf8(dados());
    for (auto it = etiqueta.globalMatch(texto); it.hasNext();)
        lista << it.next().captured();
    return lista;
}
