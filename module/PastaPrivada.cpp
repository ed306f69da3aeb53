#include "PastaPrivada.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor closed when it goes out of scope.
class Descritor {
public:
    explicit Descritor(int fd) : m_fd(fd) {}
    ~Descritor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

QString erroSistema(int codigo)
{
    return QString::fromLocal8Bit(std::strerror(codigo));
}

} // namespace

bool GarantirPastaPrivada(const QString& caminho)
{
    // Without a trailing separator: one would make the system follow a link.
    const QString pasta = QDir::cleanPath(caminho);
    const QByteArray nome = QFile::encodeName(pasta);
    // mkdir never follows a link: a name taken by one is EEXIST.
    if (::mkdir(nome.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning().noquote() << "Pasta privada não criada:" << pasta << erroSistema(errno);
        return false;
    }
    // The checks and the mode change apply to what was opened here, without
    // following a link, whatever the name is made to point to afterwards.
    const Descritor aberta(::open(nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (aberta.fd() < 0) {
        qWarning().noquote() << "Pasta privada recusada (um link ou não é uma pasta):" << pasta << erroSistema(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(aberta.fd(), &info) != 0) {
        qWarning().noquote() << "Pasta privada recusada:" << pasta << erroSistema(errno);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        qWarning().noquote() << "Pasta privada recusada: pertence a outro usuário:" << pasta;
        return false;
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(aberta.fd(), S_IRWXU) != 0) {
        qWarning().noquote() << "Pasta privada recusada: direitos não corrigidos:" << pasta << erroSistema(errno);
        return false;
    }
    return true;
}

bool CriarArquivoNovo(QFile& arquivo, const QString& base, const QString& extensao)
{
    for (int sufixo = 0; sufixo < 100; ++sufixo) {
        const QString marca = sufixo == 0 ? QString() : QLatin1Char('_') + QString::number(sufixo);
        arquivo.setFileName(base + marca + extensao);
        // NewOnly is O_CREAT | O_EXCL: whatever holds the name, a link
        // included, is left alone.
        if (arquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return true;
        // Only a name taken is worth another try.
        const QFileInfo ocupado(arquivo.fileName());
        if (!ocupado.exists() && !ocupado.isSymLink())
            return false;
    }
    return false;
}
