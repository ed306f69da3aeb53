#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <deque>

#include "ConferenciaCodigoBarras.h"
#include "FilaEtiquetas.h"

// One printed label as checked: its picture (framed in red when its barcodes
// do not read as its box's number) and what they read.
struct EtiquetaConferida {
    QImage imagem;
    QString numeroCaixa;
    ResultadoConferencia resultado = ResultadoConferencia::SemCodigo;
    QList<CodigoLido> lidos;
};

// Every label a printer took, checked as printed: drawn, its barcodes read
// back and compared with its box's number, on a thread of its own at the
// lowest priority, so neither the line nor the printer waits for a check. A
// label whose barcodes do not read as its number is logged and counted. When
// the checks fall behind (a line at full speed on a busy machine), the oldest
// label not yet checked gives way to the newer ones and counts as skipped.
// Lives on the user-interface thread; Conferir may be called from any thread.
class ConferenciaEtiquetas : public QObject {
    Q_OBJECT
public:
    struct Contagem {
        qint64 conferem = 0;
        qint64 naoConferem = 0;
        qint64 semCodigo = 0;   // labels without a barcode: nothing to compare
        qint64 puladas = 0;     // not checked: the checks fell behind
    };

    static ConferenciaEtiquetas& instancia();

    // Queues the label's bytes as the printer received them. Never waits.
    void Conferir(QByteArray texto, QString numeroCaixa);

    Contagem contagem() const;
    // No label waiting or being checked.
    bool ocioso() const;

    // Labels not checked yet are dropped and new ones refused; the check
    // under way finishes first (the module is closing). Reabrir allows again.
    void Encerrar();
    void Reabrir();

    // Labels waiting for their check, at most; more push out the oldest.
    static constexpr std::size_t kMaxAguardando = 32;

signals:
    // Each label checked, on the user-interface thread: the last one is the
    // label as printed.
    void etiquetaConferida(const EtiquetaConferida& etiqueta);

private:
    ConferenciaEtiquetas() = default;
    void conferirAguardando();

    struct Aguardando {
        QByteArray texto;
        QString numeroCaixa;
    };
    mutable QMutex m_trava;
    std::deque<Aguardando> m_aguardando;
    bool m_agendada = false;   // a job on the queue is (or will be) checking
    bool m_encerrada = false;
    Contagem m_contagem;
    FilaEtiquetas m_fila;
};
