#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class PseudoTerminal;

// A code reader on a serial line: each code it reads goes out wrapped in the
// configured start and stop texts.
class SimuladorLeitor : public QObject {
    Q_OBJECT
public:
    SimuladorLeitor(const QByteArray& inicio, const QByteArray& fim, QObject* parent = nullptr);
    ~SimuladorLeitor() override;

    // The slave's path, for the station to open. Throws on failure.
    QString abrirSerial(const QString& link = QString());

    void enviarCodigo(const QString& codigo);
    void enviarBruto(const QByteArray& dados);
    // What the station sent back (feedback), without waiting.
    QByteArray recebido();

private:
    QByteArray m_inicio;
    QByteArray m_fim;
    std::unique_ptr<PseudoTerminal> m_pty;
};
