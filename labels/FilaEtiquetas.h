#pragma once
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <deque>
#include <functional>

// One long-lived thread that runs the port label jobs one after another, in
// the order they came. The thread keeps its own database connection between
// jobs: opening one per label (a thread, the stand-in's six attached files,
// its functions) cost more than composing the label.
class FilaEtiquetasPorta : public QThread {
public:
    using Trabalho = std::function<void()>;

    ~FilaEtiquetasPorta() override;

    // Queues a job and starts the thread when it is not running.
    void Enfileirar(Trabalho trabalho);
    // No job queued or running.
    bool Ociosa() const;
    // The number of jobs queued so far; AguardarAte(marca) returns once every
    // one of them has run, so a label printed elsewhere keeps its place after
    // the port labels requested before it.
    quint64 Marca() const;
    void AguardarAte(quint64 marca);
    // Lets the queued jobs finish, then ends the thread (and its connection).
    // The caller waits for the thread.
    void Encerrar();

protected:
    void run() override;

private:
    mutable QMutex m_trava;
    QWaitCondition m_sinal;
    QWaitCondition m_concluido;
    std::deque<Trabalho> m_fila;
    quint64 m_enfileirados = 0;
    quint64 m_concluidos = 0;
    bool m_ocupada = false;
    bool m_encerrar = false;
    bool m_ativa = false;   // the thread is in its loop (or about to be started)
};
