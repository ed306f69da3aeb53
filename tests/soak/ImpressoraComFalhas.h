#pragma once
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <thread>

// A label printer's port (a named pipe, reached through a symbolic link) that
// can stall (nobody reads: the writer's open blocks, as on a jammed printer)
// and refuse (the link points nowhere: the open fails, as on a printer that
// is off). Keeps the number of labels read.
class ImpressoraComFalhas {
public:
    explicit ImpressoraComFalhas(const QString& pasta);
    ~ImpressoraComFalhas();
    ImpressoraComFalhas(const ImpressoraComFalhas&) = delete;
    ImpressoraComFalhas& operator=(const ImpressoraComFalhas&) = delete;

    // The port name the station is given.
    QString porta() const { return m_link; }
    void parar(bool parada) { m_parada = parada; }
    void recusar(bool recusa);
    int etiquetas() const;
    // The box numbers of the labels read (their bar code), in the order read.
    QStringList caixas() const;

private:
    void ler();

    QString m_fifo;
    QString m_link;
    QString m_destinoRecusa;
    std::atomic<bool> m_parada{false};
    std::atomic<bool> m_fim{false};
    mutable QMutex m_trava;
    QByteArray m_dados;
    std::thread m_leitor;
};
