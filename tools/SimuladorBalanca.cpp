#include "SimuladorBalanca.h"

#include "PseudoTerminal.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

SimuladorBalanca::SimuladorBalanca(const ProtocoloBalanca& protocolo, QObject* parent)
    : QObject(parent), m_protocolo(protocolo)
{
    m_relogio.setInterval(100);
    connect(&m_relogio, &QTimer::timeout, this, &SimuladorBalanca::pulso);
}

SimuladorBalanca::~SimuladorBalanca() = default;

QString SimuladorBalanca::abrirSerial(const QString& link)
{
    m_pty = std::make_unique<PseudoTerminal>();
    if (!link.isEmpty())
        m_pty->link(link);
    m_relogio.start();
    return m_pty->slavePath();
}

quint16 SimuladorBalanca::escutarTcp(quint16 porta)
{
    m_servidor = new QTcpServer(this);
    connect(m_servidor, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* cliente = m_servidor->nextPendingConnection()) {
            connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
            connect(cliente, &QTcpSocket::readyRead, cliente, [cliente] { cliente->readAll(); });
            m_clientes << cliente;
        }
    });
    if (!m_servidor->listen(QHostAddress::LocalHost, porta))
        return 0;
    m_relogio.start();
    return m_servidor->serverPort();
}

int SimuladorBalanca::clientesTcp() const
{
    int n = 0;
    for (const QPointer<QTcpSocket>& c : m_clientes)
        n += (c && c->state() == QAbstractSocket::ConnectedState) ? 1 : 0;
    return n;
}

void SimuladorBalanca::definirIntervalo(int ms)
{
    m_relogio.setInterval(qMax(1, ms));
}

void SimuladorBalanca::definirPeso(double peso, bool estavel)
{
    m_sequencia.clear();
    m_peso = peso;
    m_estavel = estavel;
}

void SimuladorBalanca::tocarSequencia(const QList<double>& pesos, bool estavelNoFim)
{
    m_sequencia = pesos;
    m_estavelNoFim = estavelNoFim;
}

void SimuladorBalanca::silenciar(bool silencio)
{
    m_silencio = silencio;
}

void SimuladorBalanca::enviarBruto(const QByteArray& dados)
{
    enviar(dados);
}

void SimuladorBalanca::pulso()
{
    if (!m_sequencia.isEmpty()) {
        m_peso = m_sequencia.takeFirst();
        m_estavel = m_sequencia.isEmpty() && m_estavelNoFim;
    }
    if (m_silencio)
        return;
    const QByteArray quadro = quadroBalanca(m_protocolo, m_peso, m_estavel);
    enviar(quadro);
    emit quadroEnviado(quadro);
}

void SimuladorBalanca::enviar(const QByteArray& dados)
{
    if (m_pty) {
        m_pty->readAvailable();   // commands of the station are not answered
        m_pty->write(dados);
    }
    m_clientes.removeAll(nullptr);
    for (const QPointer<QTcpSocket>& cliente : std::as_const(m_clientes)) {
        if (cliente->state() == QAbstractSocket::ConnectedState)
            cliente->write(dados);
    }
}
