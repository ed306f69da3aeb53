/*
 * Runs jobs in arrival order on one thread, which Enfileirar starts again when needed. One mutex
 * guards the deque and both flags; m_ativa is cleared in the same locked step that finds the deque
 * empty, so a new job is seen by the loop or restarts the thread.
 */
#include "FilaEtiquetas.h"

#include "AnotacoesTsan.h"

FilaEtiquetas::~FilaEtiquetas()
{
    Encerrar();
    wait();
    tsan::ThreadTerminada(this);
}

void FilaEtiquetas::Enfileirar(Trabalho trabalho)
{
    bool iniciar = false;
    {
        QMutexLocker trava(&m_trava);
        m_encerrar = false;
        m_fila.push_back(std::move(trabalho));
        m_sinal.wakeOne();
        iniciar = !m_ativa;
        m_ativa = true;
    }
    // A thread that has left its loop may still be finishing: wait for it
    // before starting it again.
    if (iniciar) {
        wait();
        tsan::ThreadTerminada(this);
        start();
    }
}

void FilaEtiquetas::Encerrar()
{
    QMutexLocker trava(&m_trava);
    m_encerrar = true;
    m_sinal.wakeAll();
}

void FilaEtiquetas::run()
{
    QMutexLocker trava(&m_trava);
    for (;;) {
        while (m_fila.empty() && !m_encerrar)
            tsan::Esperar(m_sinal, m_trava);
        if (m_fila.empty()) {
            m_ativa = false;
            tsan::FimDaThread(this);
            return;
        }
        Trabalho trabalho = std::move(m_fila.front());
        m_fila.pop_front();
        trava.unlock();
        trabalho();
        // Destroys what the job captured while the lock is still free.
        trabalho = nullptr;
        trava.relock();
    }
}
