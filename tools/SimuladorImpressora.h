#pragma once
#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A network label printer on raw TCP (port 9100 or a chosen one): whatever a
// connection sends is one job, stored as a file when the sender hangs up.
// It can be told to refuse connections or to stall: accept and read nothing,
// so that the system's buffers fill and a sender of a large job blocks, and
// keep every connection; once it reads again every job it was sent is
// stored, those whose sender hung up during the stall included.
class SimuladorImpressora : public QObject {
    Q_OBJECT
public:
    enum class Modo { Normal, Recusar, Parar };

    // Jobs are stored in `pasta` as job-0001.prn, job-0002.prn, ...
    explicit SimuladorImpressora(const QString& pasta, QObject* parent = nullptr);

    // Listens on 127.0.0.1 (or every address); port 0 lets the system choose.
    bool escutar(quint16 porta, bool todasInterfaces = false);
    quint16 porta() const { return m_porta; }

    void definirModo(Modo modo);
    Modo modo() const { return m_modo; }

    int totalTrabalhos() const { return m_total; }
    // The bytes of job `numero` (from 1); empty when there is no such job.
    QByteArray trabalho(int numero) const;
    QString arquivoTrabalho(int numero) const;

signals:
    void trabalhoRecebido(int numero, const QString& arquivo, qint64 bytes);

private:
    void aceitar();
    void ler(QTcpSocket* conexao);
    void limitarLeitura(QTcpSocket* conexao);
    void encerrar(QTcpSocket* conexao);
    bool reabrir();

    QDir m_pasta;
    QTcpServer m_servidor;
    QHostAddress m_endereco;
    quint16 m_porta = 0;
    Modo m_modo = Modo::Normal;
    int m_total = 0;
    QHash<QTcpSocket*, QByteArray> m_recebido;
};
