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
        return;
    }
    reabrir();
    if (modo == Modo::Normal)
        for (QTcpSocket* conexao : m_recebido.keys())
            ler(conexao);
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
        connect(conexao, &QTcpSocket::readyRead, this, [this, conexao] { ler(conexao); });
        connect(conexao, &QTcpSocket::disconnected, this, [this, conexao] { encerrar(conexao); });
        ler(conexao);
    }
}

void SimuladorImpressora::ler(QTcpSocket* conexao)
{
    // A stalled printer leaves the bytes in the socket: the sender blocks
    // once the buffers are full.
    if (m_modo == Modo::Parar)
        return;
    m_recebido[conexao] += conexao->readAll();
}

void SimuladorImpressora::encerrar(QTcpSocket* conexao)
{
    if (m_modo != Modo::Parar)
        m_recebido[conexao] += conexao->readAll();
    const QByteArray dados = m_recebido.take(conexao);
    conexao->deleteLater();
    if (dados.isEmpty())
        return;
    const int numero = ++m_total;
    const QString nome = arquivoTrabalho(numero);
    QFile arquivo(nome);
    if (arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        arquivo.write(dados);
    emit trabalhoRecebido(numero, nome, dados.size());
}
