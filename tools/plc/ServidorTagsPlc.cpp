#include "ServidorTagsPlc.h"

#include "PlcWire.h"
#include "WtFileTime.h"

#include <QTcpSocket>

// One connection of the WTClient library: its buffer and the items it added.
struct ServidorTagsPlc::Cliente {
    plcwire::LineBuffer buffer;
    QHash<int, QString> itens;
    int proximoItem = 1;
};

namespace {
QByteArray erroLinha(const QByteArray& motivo)
{
    return plcwire::line({"ERR", motivo});
}
} // namespace

ServidorTagsPlc::ServidorTagsPlc(QObject* parent) : QObject(parent)
{
    connect(&m_servidor, &QTcpServer::newConnection, this, &ServidorTagsPlc::aceitar);
}

ServidorTagsPlc::~ServidorTagsPlc()
{
    derrubarConexoes();
}

bool ServidorTagsPlc::escutar(quint16 porta, const QHostAddress& endereco)
{
    return m_servidor.listen(endereco, porta);
}

quint16 ServidorTagsPlc::porta() const
{
    return m_servidor.serverPort();
}

QString ServidorTagsPlc::erro() const
{
    return m_servidor.errorString();
}

void ServidorTagsPlc::definirTag(const QString& nome, const QVariant& valor)
{
    if (!m_tags.contains(nome))
        m_ordem << nome;
    m_tags[nome] = Tag{valor, QDateTime::currentDateTimeUtc()};
}

QVariant ServidorTagsPlc::valor(const QString& nome) const
{
    return m_tags.value(nome).valor;
}

QList<QTcpSocket*> ServidorTagsPlc::sockets() const
{
    QList<QTcpSocket*> lista;
    for (const auto& [socket, cliente] : m_clientes)
        lista << socket;
    return lista;
}

void ServidorTagsPlc::derrubarConexoes()
{
    for (QTcpSocket* socket : sockets())
        encerrar(socket);
}

void ServidorTagsPlc::fecharConexoes()
{
    for (QTcpSocket* socket : sockets())
        socket->disconnectFromHost();
}

void ServidorTagsPlc::aceitar()
{
    while (QTcpSocket* socket = m_servidor.nextPendingConnection()) {
        if (m_recusar) {
            socket->abort();
            socket->deleteLater();
            emit conexaoRecusada();
            continue;
        }
        m_clientes.emplace(socket, std::make_unique<Cliente>());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ler(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { encerrar(socket); });
        emit conexaoAceita();
    }
}

void ServidorTagsPlc::encerrar(QTcpSocket* socket)
{
    if (m_clientes.erase(socket) == 0)
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    emit conexaoEncerrada();
}

void ServidorTagsPlc::ler(QTcpSocket* socket)
{
    const auto achado = m_clientes.find(socket);
    if (achado == m_clientes.end())
        return;
    achado->second->buffer.append(socket->readAll());
    // Looked up again on every line: a write's signal may have closed the connection.
    for (auto cliente = achado; cliente != m_clientes.end(); cliente = m_clientes.find(socket)) {
        const auto linha = cliente->second->buffer.next();
        if (!linha) {
            if (cliente->second->buffer.overflowed()) // not our client: lines without end
                encerrar(socket);
            return;
        }
        socket->write(responder(*cliente->second, plcwire::fields(*linha)));
    }
}

QByteArray ServidorTagsPlc::responder(Cliente& cliente, const QList<QByteArray>& pedido)
{
    const QByteArray comando = pedido.value(0);
    if (comando == "HELLO")
        return plcwire::line({"OK", "PLC", QByteArray::number(plcwire::kVersion)});
    if (comando == "COUNT")
        return plcwire::line({"OK", QByteArray::number(m_ordem.size())});
    if (comando == "NAME") {
        bool ok = false;
        const int indice = pedido.value(1).toInt(&ok);
        if (!ok || indice < 0 || indice >= m_ordem.size())
            return erroLinha("no-such-index");
        return plcwire::line({"OK", m_ordem.at(indice).toLatin1()});
    }
    if (comando == "ADD" && pedido.size() == 2) {
        const QString nome = QString::fromLatin1(pedido.at(1));
        if (!m_tags.contains(nome))
            return erroLinha("no-such-item");
        const int item = cliente.proximoItem++;
        cliente.itens.insert(item, nome);
        return plcwire::line({"OK", QByteArray::number(item)});
    }
    if (comando == "READ" && pedido.size() == 2)
        return lerItem(cliente, pedido.at(1));
    if (comando == "WRITE" && pedido.size() == 3)
        return escreverItem(cliente, pedido.at(1), pedido.at(2));
    if (comando == "REMOVE" && pedido.size() == 2) {
        return cliente.itens.remove(pedido.at(1).toInt()) ? plcwire::line({"OK"})
                                                          : erroLinha("no-such-item");
    }
    return erroLinha("bad-request");
}

QByteArray ServidorTagsPlc::lerItem(const Cliente& cliente, const QByteArray& item) const
{
    const auto nome = cliente.itens.constFind(item.toInt());
    if (nome == cliente.itens.cend())
        return erroLinha("no-such-item");
    const Tag tag = m_tags.value(*nome);
    const QByteArray tempo = QByteArray::number(wtclient::fileTimeTicks(wtclient::fileTimeFromDateTime(tag.alterada)));
    const QByteArray qualidade = QByteArray::number(WT_QUALITY_GOOD);
    if (!tag.valor.isValid())
        return plcwire::line({"OK", qualidade, tempo, "EMPTY"});
    if (tag.valor.typeId() == QMetaType::Int)
        return plcwire::line({"OK", qualidade, tempo, "I4", QByteArray::number(tag.valor.toInt())});
    return plcwire::line({"OK", qualidade, tempo, "STR", tag.valor.toString().toUtf8()});
}

QByteArray ServidorTagsPlc::escreverItem(const Cliente& cliente, const QByteArray& item, const QByteArray& valor)
{
    const auto nome = cliente.itens.constFind(item.toInt());
    if (nome == cliente.itens.cend())
        return erroLinha("no-such-item");
    bool ok = false;
    const int numero = valor.trimmed().toInt(&ok);
    if (!ok)
        return erroLinha("type-mismatch");
    definirTag(*nome, numero);
    emit tagEscrita(*nome, numero);
    return plcwire::line({"OK"});
}
