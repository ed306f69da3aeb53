#pragma once
// The PLC simulator on a thread of its own: the library's calls block the test's thread,
// and the tag server must go on answering them.
#include "RoteiroCaixasPlc.h"
#include "ServidorTagsPlc.h"

#include <QThread>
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
            QMetaObject::invokeMethod(m_contexto.get(), [&] { funcao(*m_servidor, *m_roteiro); },
                                      Qt::BlockingQueuedConnection);
        } else {
            Resultado resultado{};
            QMetaObject::invokeMethod(m_contexto.get(), [&] { resultado = funcao(*m_servidor, *m_roteiro); },
                                      Qt::BlockingQueuedConnection);
            return resultado;
        }
    }

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_contexto;
    std::unique_ptr<ServidorTagsPlc> m_servidor;
    std::unique_ptr<RoteiroCaixasPlc> m_roteiro;
    quint16 m_porta = 0;
};
