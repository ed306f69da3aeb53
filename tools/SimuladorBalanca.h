#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

#include "ProtocoloBalanca.h"

class PseudoTerminal;
class QTcpServer;
class QTcpSocket;

// A scale as the station hears it: every interval it sends the frame of its
// current weight, on a pseudo-terminal it made or to every client of its TCP
// server. A sequence plays weights one per interval (unstable), then holds
// the last one, stable when asked.
class SimuladorBalanca : public QObject {
    Q_OBJECT
public:
    explicit SimuladorBalanca(const ProtocoloBalanca& protocolo, QObject* parent = nullptr);
    ~SimuladorBalanca() override;

    // Serial: the slave's path, for the station to open. Throws on failure.
    QString abrirSerial(const QString& link = QString());
    // TCP on 127.0.0.1; port 0 lets the system choose. 0 on failure.
    quint16 escutarTcp(quint16 porta = 0);

    void definirIntervalo(int ms);
    void definirPeso(double peso, bool estavel);
    // The held weight keeps its value and changes its stability.
    void definirEstabilidade(bool estavel) { definirPeso(m_peso, estavel); }
    void tocarSequencia(const QList<double>& pesos, bool estavelNoFim);
    // A silent scale sends nothing until resumed.
    void silenciar(bool silencio);
    // Bytes on the line as they are (bad frames, floods).
    void enviarBruto(const QByteArray& dados);

    const ProtocoloBalanca& protocolo() const { return m_protocolo; }
    int clientesTcp() const;

signals:
    void quadroEnviado(const QByteArray& quadro);

private:
    void pulso();
    void enviar(const QByteArray& dados);

    ProtocoloBalanca m_protocolo;
    std::unique_ptr<PseudoTerminal> m_pty;
    QTcpServer* m_servidor = nullptr;
    QList<QPointer<QTcpSocket>> m_clientes;
    QTimer m_relogio;
    double m_peso = 0;
    bool m_estavel = true;
    QList<double> m_sequencia;
    bool m_estavelNoFim = true;
    bool m_silencio = false;
};
