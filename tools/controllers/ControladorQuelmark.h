#pragma once
// A "Quelmark" line controller: a TCP server the station connects to. While a station is
// connected it pushes one text every interval, each text in one write followed by the
// terminator, as 8-bit text. What the station sends is read and ignored.
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

class ControladorQuelmark : public QObject {
    Q_OBJECT
public:
    explicit ControladorQuelmark(QObject* parent = nullptr);
    ~ControladorQuelmark() override;

    bool escutar(quint16 porta = 0, const QHostAddress& endereco = QHostAddress::LocalHost);
    quint16 porta() const { return m_servidor.serverPort(); }
    QString erro() const { return m_servidor.errorString(); }

    void definirIntervalo(int milissegundos) { m_intervalo.setInterval(milissegundos); }
    void definirTerminador(const QByteArray& terminador) { m_terminador = terminador; }
    // Queued texts go out one per interval while a station is connected.
    void adicionarTextos(const QStringList& textos);
    // Sends at once to every connected station.
    void enviar(const QString& texto);
    // Sends bytes as they are, without the terminator: a part of a text, several texts
    // at once, garbage.
    void enviarBruto(const QByteArray& bytes);
    void derrubarConexoes();
    // Closes every connection once what was sent has gone out.
    void fecharConexoes();
    int conexoes() const { return int(m_clientes.size()); }

signals:
    void clienteConectado();
    void clienteDesconectado();
    void textoEnviado(int numero, const QString& texto);
    // The queue ran empty after its last text.
    void terminado();

private:
    void aceitar();
    void enviarProximo();
    void ajustarRelogio();

    QTcpServer m_servidor;
    QList<QTcpSocket*> m_clientes;
    QStringList m_fila;
    QByteArray m_terminador = QByteArrayLiteral("\r\n");
    QTimer m_intervalo;
    int m_enviados = 0;
};
