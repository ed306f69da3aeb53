/*
 * Hands queued texts to the connected clients, one per timer tick. m_fila and m_clientes together
 * decide whether m_intervalo runs, so code that changes either one calls ajustarRelogio
 * afterwards. A tick goes through enviarProximo to enviar, which adds the terminator; enviarBruto
 * bypasses the queue, the terminator and the count.
 */
#include "ControladorQuelmark.h"

#include <QTcpSocket>

ControladorQuelmark::ControladorQuelmark(QObject* parent) : QObject(parent)
{
    m_intervalo.setInterval(3000);
    connect(&m_servidor, &QTcpServer::newConnection, this, &ControladorQuelmark::aceitar);
    connect(&m_intervalo, &QTimer::timeout, this, &ControladorQuelmark::enviarProximo);
}

ControladorQuelmark::~ControladorQuelmark()
{
    // The sockets are children of m_servidor, which is destroyed after m_clientes; their
    // disconnected handlers must be cut while that list still exists.
    derrubarConexoes();
}

bool ControladorQuelmark::escutar(quint16 porta, const QHostAddress& endereco)
{
    return m_servidor.listen(endereco, porta);
}

void ControladorQuelmark::adicionarTextos(const QStringList& textos)
{
    m_fila << textos;
    ajustarRelogio();
}

void ControladorQuelmark::enviar(const QString& texto)
{
    const QByteArray bytes = texto.toLatin1() + m_terminador;
    for (QTcpSocket* cliente : std::as_const(m_clientes))
        cliente->write(bytes);
    // One number per text, however many clients it was written to.
    emit textoEnviado(++m_enviados, texto);
}

void ControladorQuelmark::enviarBruto(const QByteArray& bytes)
{
    for (QTcpSocket* cliente : std::as_const(m_clientes))
        cliente->write(bytes);
}

void ControladorQuelmark::derrubarConexoes()
{
    const QList<QTcpSocket*> clientes = std::exchange(m_clientes, {});
    for (QTcpSocket* cliente : clientes) {
        // abort() emits disconnected; cutting the handler first keeps it from running here, so a
        // drop emits no clienteDesconectado.
        cliente->disconnect(this);
        cliente->abort();
        cliente->deleteLater();
    }
    ajustarRelogio();
}

void ControladorQuelmark::fecharConexoes()
{
    for (QTcpSocket* cliente : std::as_const(m_clientes))
        cliente->disconnectFromHost();
}

void ControladorQuelmark::aceitar()
{
    while (QTcpSocket* cliente = m_servidor.nextPendingConnection()) {
        m_clientes << cliente;
        connect(cliente, &QTcpSocket::readyRead, cliente, [cliente] { cliente->readAll(); });
        connect(cliente, &QTcpSocket::disconnected, this, [this, cliente] {
            m_clientes.removeOne(cliente);
            cliente->deleteLater();
            ajustarRelogio();
            emit clienteDesconectado();
        });
        emit clienteConectado();
    }
    ajustarRelogio();
}

void ControladorQuelmark::enviarProximo()
{
    if (m_fila.isEmpty() || m_clientes.isEmpty())
        return;
    enviar(m_fila.takeFirst());
    if (m_fila.isEmpty())
        emit terminado();
    ajustarRelogio();
}

void ControladorQuelmark::ajustarRelogio()
{
    const bool trabalho = !m_fila.isEmpty() && !m_clientes.isEmpty();
    // A running timer is left alone: restarting it for each new text or client would keep putting
    // off the next text.
    if (trabalho && !m_intervalo.isActive())
        m_intervalo.start();
    else if (!trabalho)
        m_intervalo.stop();
}
