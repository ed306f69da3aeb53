#pragma once
#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

// The lock and wake-up shared by the window's mailboxes. A waiting reader
// notes the generation, checks what it waits for, then sleeps until the
// generation moves (any write, or a run asked to stop) or its deadline passes.
class TQuadroCaixas {
public:
    quint64 Geracao() const;
    // Returns false when the deadline passed without a change.
    bool AguardarMudanca(quint64 geracaoVista, QDeadlineTimer prazo = QDeadlineTimer(QDeadlineTimer::Forever));
    // Wakes every waiter (a write, or a run asked to terminate).
    void Despertar();
    // How many readers sleep in AguardarMudanca now (what a test waits for
    // before it feeds a device whose earlier data a new cycle discards).
    int Aguardando() const;

private:
    friend class TCaixaPostal;
    mutable QMutex m_mutex;
    QWaitCondition m_mudou;
    quint64 m_geracao = 0;
    int m_aguardando = 0;
};

// One text mailbox: device and socket events leave the latest text, the
// reading thread takes it. Each write replaces the previous text; a stream
// that must not lose chunks (the TCP scale) appends instead.
class TCaixaPostal {
public:
    explicit TCaixaPostal(TQuadroCaixas& quadro) : m_quadro(quadro) {}
    TCaixaPostal(const TCaixaPostal&) = delete;
    TCaixaPostal& operator=(const TCaixaPostal&) = delete;

    void Escrever(const QString& texto);
    // Adds the text to what the mailbox holds, keeping at most the last
    // `limite` characters: a sender nobody reads never grows it without bound.
    void Acrescentar(const QString& texto, qsizetype limite);
    QString Ler() const;
    // Reads and empties the mailbox in one step.
    QString Retirar();
    void Limpar() { Escrever(QString()); }

private:
    TQuadroCaixas& m_quadro;
    QString m_texto;
};
