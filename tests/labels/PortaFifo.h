#pragma once
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <thread>

// A printer port that is a named pipe: everything written to it, in order,
// whoever opens it and however often.
class PortaFifo {
public:
    explicit PortaFifo(const QString& caminho);
    ~PortaFifo();
    PortaFifo(const PortaFifo&) = delete;
    PortaFifo& operator=(const PortaFifo&) = delete;

    QString caminho() const { return m_caminho; }
    QByteArray dados() const;
    // The ZPL labels received so far (^XA ... ^XZ), in order.
    QStringList etiquetas() const;

private:
    void ler();

    QString m_caminho;
    mutable QMutex m_trava;
    QByteArray m_dados;
    std::atomic<bool> m_parar{false};
    std::thread m_leitor;
};
