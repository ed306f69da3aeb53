/*
 * Plays a label printer behind a symbolic link and collects the bytes written to it. A background
 * thread drains the named pipe into one buffer, under a mutex that the counting and parsing
 * methods also take. Stalling pauses that thread between writers; refusing only repoints the link,
 * so the thread and the pipe stay as they are.
 */
#include "ImpressoraComFalhas.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void apontar(const QString& link, const QString& destino)
{
    // Replaced in one step: a writer sees the old target or the new one.
    const QString novo = link + QStringLiteral(".novo");
    // symlink() fails if the name exists, so a leftover from an interrupted call must go first.
    QFile::remove(novo);
    if (::symlink(QFile::encodeName(destino).constData(), QFile::encodeName(novo).constData()) != 0
        || ::rename(QFile::encodeName(novo).constData(), QFile::encodeName(link).constData()) != 0)
        throw std::runtime_error("printer link not set");
}

} // namespace

ImpressoraComFalhas::ImpressoraComFalhas(const QString& pasta)
    : m_fifo(QDir(pasta).filePath(QStringLiteral("impressora-fifo"))),
      m_link(QDir(pasta).filePath(QStringLiteral("impressora"))),
      m_destinoRecusa(QDir(pasta).filePath(QStringLiteral("desligada/impressora")))
{
    if (::mkfifo(QFile::encodeName(m_fifo).constData(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    apontar(m_link, m_fifo);
    // Started last, since ler() opens the pipe by name.
    m_leitor = std::thread([this] { ler(); });
}

ImpressoraComFalhas::~ImpressoraComFalhas()
{
    m_fim = true;
    m_parada = false;
    // The reader may be waiting in open() for a writer: be that writer.
    const int fd = ::open(QFile::encodeName(m_fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    m_leitor.join();
}

void ImpressoraComFalhas::recusar(bool recusa)
{
    // Nothing here creates the folder "desligada", so even an open that may create files fails.
    apontar(m_link, recusa ? m_destinoRecusa : m_fifo);
}

int ImpressoraComFalhas::etiquetas() const
{
    QMutexLocker trava(&m_trava);
    return int(m_dados.count("^XA"));
}

QStringList ImpressoraComFalhas::caixas() const
{
    // The field data must directly follow the bar code command: "^BCN,80^FD300001^FS" gives
    // "300001".
    static const QRegularExpression codigo(QStringLiteral("\\^BC[^^]*\\^FD([^^]*)\\^FS"));
    QString dados;
    {
        // Copied under the lock, so matching doesn't hold up the reader.
        QMutexLocker trava(&m_trava);
        dados = QString::fromUtf8(m_dados);
    }
    QStringList numeros;
    for (const QRegularExpressionMatch& m : codigo.globalMatch(dados))
        numeros << m.captured(1);
    return numeros;
}

void ImpressoraComFalhas::ler()
{
    while (!m_fim) {
        // Checked only between writers: one already connected is still read to its end.
        if (m_parada) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        const int fd = ::open(QFile::encodeName(m_fifo).constData(), O_RDONLY);
        if (fd < 0) {
            if (errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        char bloco[4096];
        for (;;) {
            const ssize_t lidos = ::read(fd, bloco, sizeof bloco);
            if (lidos < 0 && errno == EINTR)
                continue;
            // Zero means every writer has closed; the pipe is then reopened for the next.
            if (lidos <= 0)
                break;
            QMutexLocker trava(&m_trava);
            m_dados.append(bloco, lidos);
        }
        ::close(fd);
    }
}
