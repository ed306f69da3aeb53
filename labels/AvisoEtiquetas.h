#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>

#include "U_MensagemPadrao.h"

class QWidget;

// The operator's one message for a run of label failures. A failure never
// waits for the operator: the first opens the message (beside the window it
// belongs to, without taking the keyboard from it, so F10 and "Parar" keep
// working), the next ones while it is open update it with their count and
// the last failure. Every failure is logged. Lives on the user-interface
// thread; Informar may be called from any thread. F10 on the message calls
// the window's "pararEstacao", when it has one.
class AvisoEtiquetas : public QObject {
    Q_OBJECT
public:
    static AvisoEtiquetas& instancia();

    // Never waits. Without a user interface (or once refused) the failure is
    // only logged.
    void Informar(const QString& texto, int tamanhoFonte, bool som);

    // The window the messages belong to (the station window); without one
    // they belong to the window active when they open.
    void DefinirJanela(QWidget* dona);

    // Failures after this are logged only (the module is closing), and an
    // open message is closed.
    void Recusar(bool recusar);

    // The labels waiting for their printer, and the one at their head that
    // the printer does not take (0: none); shown on the open message, which
    // then offers to drop that one. Never waits; any thread.
    void Pendentes(int aguardando, qint64 idCabeca, const QString& numeroCaixaCabeca);
    int pendentes() const { return m_pendentes; }

    // The open message, if any, and the failures it counts.
    TF_MensagemPadrao* mensagemAberta() const { return m_mensagem; }
    int falhasNaMensagem() const { return m_falhas; }

signals:
    // Each failure, on the user-interface thread, as it reaches the message.
    void falhaInformada(const QString& texto, int tamanhoFonte, bool som);
    // The count of labels waiting changed (user-interface thread).
    void pendentesAlterados(int aguardando);

private:
    AvisoEtiquetas() = default;
    void mostrar(const QString& texto, int tamanhoFonte, bool som);
    void atualizarPendentes(int aguardando, qint64 idCabeca, const QString& numeroCaixaCabeca);
    void escreverMensagem();

    QPointer<QWidget> m_dona;
    QPointer<TF_MensagemPadrao> m_mensagem;
    int m_falhas = 0;
    QString m_ultimaFalha;
    int m_tamanhoFonte = 14;
    int m_pendentes = 0;
    qint64 m_idCabeca = 0;
    QString m_caixaCabeca;
    std::atomic<bool> m_recusar{false};
};
