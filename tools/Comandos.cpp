#include "Comandos.h"

#include <unistd.h>

LeitorComandos::LeitorComandos(QObject* parent)
    : QObject(parent), m_aviso(STDIN_FILENO, QSocketNotifier::Read)
{
    connect(&m_aviso, &QSocketNotifier::activated, this, &LeitorComandos::ler);
}

void LeitorComandos::ler()
{
    char bloco[4096];
    const ssize_t n = ::read(STDIN_FILENO, bloco, sizeof bloco);
    if (n <= 0) {
        m_aviso.setEnabled(false);
        emit fimEntrada();
        return;
    }
    m_pendente.append(bloco, n);
    qsizetype fimLinha;
    while ((fimLinha = m_pendente.indexOf('\n')) >= 0) {
        const QString texto = QString::fromUtf8(m_pendente.left(fimLinha)).trimmed();
        m_pendente.remove(0, fimLinha + 1);
        if (!texto.isEmpty())
            emit linha(texto);
    }
}

QByteArray decodificarEscapes(const QString& texto)
{
    const QByteArray entrada = texto.toLatin1();
    QByteArray saida;
    for (qsizetype i = 0; i < entrada.size(); ++i) {
        const char c = entrada[i];
        if (c != '\\' || i + 1 >= entrada.size()) {
            saida += c;
            continue;
        }
        const char proximo = entrada[++i];
        switch (proximo) {
        case 'r': saida += '\r'; break;
        case 'n': saida += '\n'; break;
        case 't': saida += '\t'; break;
        case 'x': {
            bool ok = false;
            const int valor = entrada.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                saida += char(valor);
                i += 2;
            } else {
                saida += "\\x";
            }
            break;
        }
        default: saida += proximo; break;
        }
    }
    return saida;
}
