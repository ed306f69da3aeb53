#pragma once
// The PLC simulator on a thread of its own: the library's calls block the test's thread,
// and the tag server must go on answering them.
#include "AnotacoesTsan.h"
#include "RoteiroCaixasPlc.h"
#include "ServidorTagsPlc.h"

#include <QThread>
#include <atomic>
#include <memory>
#include <type_traits>

class PlcEmThread {
public:
    explicit PlcEmThread(const NomesTagsPlc& nomes = {});
    ~PlcEmThread();

    quint16 porta() const { return m_porta; }

    // Runs the function on the simulator's thread and returns its result.
    template <typename Funcao>
    auto executar(Funcao funcao)
    {
        using Resultado = std::invoke_result_t<Funcao, ServidorTagsPlc&, RoteiroCaixasPlc&>;
        if constexpr (std::is_void_v<Resultado>) {
            naThread([&] { funcao(*m_servidor, *m_roteiro); });
        } else {
            Resultado resultado{};
            naThread([&] { resultado = funcao(*m_servidor, *m_roteiro); });
            return resultado;
        }
    }

private:
    // Runs the function on the simulator's thread and waits for it.
    // ThreadSanitizer cannot see the semaphore of Qt's blocking queued call:
    // tsan::Entregue marks the way there, the atomic the way back.
    template <typename Funcao>
    void naThread(Funcao funcao)
    {
        std::atomic<int> passo{0};
        QMetaObject::invokeMethod(m_contexto.get(), tsan::Entregue([&] {
            funcao();
            passo.store(1, std::memory_order_release);
        }), Qt::BlockingQueuedConnection);
        (void)passo.load(std::memory_order_acquire);
    }

    QThread m_thread;
    std::unique_ptr<QObject> m_contexto;
    std::unique_ptr<ServidorTagsPlc> m_servidor;
    std::unique_ptr<RoteiroCaixasPlc> m_roteiro;
    quint16 m_porta = 0;
};
