#pragma once
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <deque>
#include <functional>

// One long-lived thread that runs the label jobs one after another, in the
// order they came, so a label never overtakes the label of an earlier box.
// No job waits for a person, and every wait on a printer has a deadline, so
// the queue always moves. The thread keeps its own database connection
// between jobs: opening one per label (a thread, the stand-in's six attached
// files, its functions) cost more than composing the label.
class FilaEtiquetas : public QThread {
public:
    using Trabalho = std::function<void()>;

    ~FilaEtiquetas() override;

    // Queues a job and starts the thread when it is not running.
    void Enfileirar(Trabalho trabalho);
    // Lets the queued jobs finish, then ends the thread (and its connection).
    // The caller waits for the thread.
    void Encerrar();

protected:
    void run() override;

private:
    mutable QMutex m_trava;
    QWaitCondition m_sinal;
    std::deque<Trabalho> m_fila;
    bool m_encerrar = false;
    bool m_ativa = false;   // the thread is in its loop (or about to be started)
};
