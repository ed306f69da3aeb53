/*
 * Builds the tag server and its script on the second thread and destroys them there, because Qt
 * sockets and timers belong to the thread that uses them.
 */
#include "PlcEmThread.h"

PlcEmThread::PlcEmThread(const NomesTagsPlc& nomes) : m_contexto(std::make_unique<QObject>())
{
    m_contexto->moveToThread(&m_thread);
    m_thread.start();
    naThread([&] {
        m_servidor = std::make_unique<ServidorTagsPlc>();
        m_roteiro = std::make_unique<RoteiroCaixasPlc>(*m_servidor, nomes);
        m_roteiro->definirIntervalo(0);
        // When listening fails, porta() stays 0.
        if (m_servidor->escutar())
            m_porta = m_servidor->porta();
    });
}

PlcEmThread::~PlcEmThread()
{
    naThread([&] {
        // The script was built on a reference to the server, so it goes first.
        m_roteiro.reset();
        m_servidor.reset();
        m_contexto.get()->deleteLater(); // not inside its own call; runs as the thread ends
    });
    (void)m_contexto.release();
    m_thread.quit();
    m_thread.wait();
}
