#include "PseudoTerminal.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    char nome[128] = {};
    if (::ptsname_r(m_master, nome, sizeof nome) != 0)
        throw std::runtime_error("cannot name the pseudo-terminal");
    m_slavePath = QString::fromLocal8Bit(nome);
    m_slave = ::open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        throw std::runtime_error("cannot open the pseudo-terminal's slave");
    // Raw, 8 data bits, no parity: the bytes pass unchanged and nothing echoes.
    termios modo{};
    ::tcgetattr(m_slave, &modo);
    ::cfmakeraw(&modo);
    ::tcsetattr(m_slave, TCSANOW, &modo);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal()
{
    if (!m_link.isEmpty())
        QFile::remove(m_link);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PseudoTerminal::write(const QByteArray& data)
{
    qsizetype enviado = 0;
    while (enviado < data.size()) {
        const ssize_t n = ::write(m_master, data.constData() + enviado, size_t(data.size() - enviado));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        enviado += n;
    }
    return true;
}

QByteArray PseudoTerminal::readAvailable()
{
    QByteArray lido;
    char bloco[1024];
    for (;;) {
        const ssize_t n = ::read(m_master, bloco, sizeof bloco);
        if (n <= 0)
            break;
        lido.append(bloco, n);
    }
    return lido;
}

bool PseudoTerminal::link(const QString& path)
{
    QFile::remove(path);
    if (!QFile::link(m_slavePath, path))
        return false;
    m_link = path;
    return true;
}
