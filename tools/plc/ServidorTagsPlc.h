#pragma once
// A PLC's tag server as our WTClient library reaches it: a TCP server speaking the line
// protocol of PlcWire.h. Tags hold an integer, a text or nothing; writes must be integers.
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QVariant>

#include <memory>
#include <unordered_map>

class QTcpSocket;

class ServidorTagsPlc : public QObject {
    Q_OBJECT
public:
    explicit ServidorTagsPlc(QObject* parent = nullptr);
    ~ServidorTagsPlc() override;

    // Port 0: the system chooses. False when the port cannot be taken.
    bool escutar(quint16 porta = 0, const QHostAddress& endereco = QHostAddress::LocalHost);
    quint16 porta() const;
    QString erro() const;

    // Creates the tag (appended to the browse list) or sets its value: an int, a text, or
    // an invalid QVariant for nothing.
    void definirTag(const QString& nome, const QVariant& valor);
    QVariant valor(const QString& nome) const;
    QStringList nomes() const { return m_ordem; }

    // While refusing, a new connection is closed as soon as it is accepted.
    void recusarConexoes(bool recusar) { m_recusar = recusar; }
    // Closes every open connection.
    void derrubarConexoes();
    // Closes every connection once the replies already given have gone out.
    void fecharConexoes();
    int conexoes() const { return int(m_clientes.size()); }

signals:
    void tagEscrita(const QString& nome, const QVariant& valor);
    void conexaoAceita();
    void conexaoRecusada();
    void conexaoEncerrada();

private:
    struct Tag {
        QVariant valor;
        QDateTime alterada;
    };
    struct Cliente;

    // A copy: closing a connection takes it out of m_clientes.
    QList<QTcpSocket*> sockets() const;
    void aceitar();
    void ler(QTcpSocket* socket);
    void encerrar(QTcpSocket* socket);
    QByteArray responder(Cliente& cliente, const QList<QByteArray>& pedido);
    QByteArray lerItem(const Cliente& cliente, const QByteArray& item) const;
    QByteArray escreverItem(const Cliente& cliente, const QByteArray& item, const QByteArray& valor);

    QTcpServer m_servidor;
    QStringList m_ordem;
    QHash<QString, Tag> m_tags;
    std::unordered_map<QTcpSocket*, std::unique_ptr<Cliente>> m_clientes;
    bool m_recusar = false;
};
