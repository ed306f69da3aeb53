#include "SimuladorImpressora.h"

#include <QFile>
#include <QTcpSocket>

SimuladorImpressora::SimuladorImpressora(const QString& pasta, QObject* parent)
    : QObject(parent), m_pasta(pasta)
{
    m_pasta.mkpath(QStringLiteral("."));
    connect(&m_servidor, &QTcpServer::newConnection, this, &SimuladorImpressora::aceitar);
}

bool SimuladorImpressora::escutar(quint16 porta, bool todasInterfaces)
{
    m_endereco = todasInterfaces ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
    if (!m_servidor.listen(m_endereco, porta))
        return false;
    m_porta = m_servidor.serverPort();
    return true;
}

bool SimuladorImpressora::reabrir()
{
    return m_servidor.isListening() || m_servidor.listen(m_endereco, m_porta);
}

void SimuladorImpressora::definirModo(Modo modo)
{
    m_modo = modo;
    if (modo == Modo::Recusar) {
        // A printer that is off: connections are refused. Those the system
        // already completed are taken first: closing the listener would
        // reset them after their sender had written its job.
        while (m_servidor.waitForNewConnection(0)) {
        }
        m_servidor.close();
    } else {
        reabrir();
    }
    // A stall stops the connections reading; its end reads what they were
    // sent meanwhile (a sender that hung up is seen once its bytes are read).
    for (QTcpSocket* conexao : m_recebido.keys()) {
        limitarLeitura(conexao);
        ler(conexao);
    }
}

QString SimuladorImpressora::arquivoTrabalho(int numero) const
{
    return m_pasta.filePath(QStringLiteral("job-%1.prn").arg(numero, 4, 10, QLatin1Char('0')));
}

QByteArray SimuladorImpressora::trabalho(int numero) const
{
    QFile arquivo(arquivoTrabalho(numero));
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

void SimuladorImpressora::aceitar()
{
    while (QTcpSocket* conexao = m_servidor.nextPendingConnection()) {
        conexao->setParent(this);
        m_recebido.insert(conexao, {});
        limitarLeitura(conexao);
        connect(conexao, &QTcpSocket::readyRead, this, [this, conexao] { ler(conexao); });
        connect(conexao, &QTcpSocket::disconnected, this, [this, conexao] { encerrar(conexao); });
        ler(conexao);
    }
}

void SimuladorImpressora::limitarLeitura(QTcpSocket* conexao)
{
    // A stalled printer takes one byte into the socket's buffer at most and
    // then leaves the rest in the system's: the sender blocks once those are
    // full, and its hang-up is not seen (it comes after the bytes). 0 is no
    // limit.
    conexao->setReadBufferSize(m_modo == Modo::Parar ? 1 : 0);
}

void SimuladorImpressora::ler(QTcpSocket* conexao)
{
    // Any read makes the socket read from the system again: none while stalled.
    if (m_modo == Modo::Parar)
        return;
    m_recebido[conexao] += conexao->readAll();
}

void SimuladorImpressora::encerrar(QTcpSocket* conexao)
{
    // Only a printer that reads sees a hang-up; the bytes still in the
    // socket's buffer belong to the job whatever the mode is now.
    QByteArray dados = m_recebido.take(conexao) + conexao->readAll();
    conexao->deleteLater();
    if (dados.isEmpty())
        return;
    const int numero = ++m_total;
    const QString nome = arquivoTrabalho(numero);
    {
        QFile arquivo(nome);
        if (arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            arquivo.write(dados);
    }
    // Told once the file is complete: whoever hears of it may read it.
    emit trabalhoRecebido(numero, nome, dados.size());
}
