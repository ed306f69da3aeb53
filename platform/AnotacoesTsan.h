#pragma once
// Hand-overs that happen inside Qt's library, told to ThreadSanitizer. Qt is not
// built with it, so the mutexes Qt locks internally (QWaitCondition::wait, the end
// of a QThread seen by QThread::wait) are invisible to it; without these notes it
// reports races on data that is in fact handed over. No code in other builds.
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <utility>
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace tsan {

// The calling thread lets go of `mutex` (a QMutex about to be handed to QWaitCondition::wait).
inline void MutexSolto(void* mutex)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_mutex_post_unlock(mutex, 0);
#else
    (void)mutex;
#endif
}

// The calling thread holds `mutex` again (QWaitCondition::wait returned).
inline void MutexRetomado(void* mutex)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_mutex_post_lock(mutex, 0, 0);
#else
    (void)mutex;
#endif
}

// condicao.wait(&mutex, prazo), with the hand-over of `mutex` told to ThreadSanitizer:
// it sees the mutex let go for the wait instead of held through it (else: false double
// locks and races on everything the mutex guards).
inline bool Esperar(QWaitCondition& condicao, QMutex& mutex,
                    QDeadlineTimer prazo = QDeadlineTimer(QDeadlineTimer::Forever))
{
    MutexSolto(&mutex);
    const bool acordou = condicao.wait(&mutex, prazo);
    MutexRetomado(&mutex);
    return acordou;
}

// The last step of a thread's run: all it did happens before ThreadTerminada(objeto).
inline void FimDaThread(const void* objeto)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(objeto));
#else
    (void)objeto;
#endif
}

// After QThread::wait() returned for the thread that called FimDaThread(objeto).
inline void ThreadTerminada(const void* objeto)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(objeto));
#else
    (void)objeto;
#endif
}

// Qt's own end of a thread's run (the finished signal, the queued calls it makes)
// happens after run() returns. Called from run(), before the run's work: connected
// after every other receiver of finished, it marks the end (FimDaThread) once Qt
// has made those calls. Connects nothing in other builds.
inline void FimDaThreadAoTerminar(QThread* thread)
{
#if defined(__SANITIZE_THREAD__)
    QObject::connect(thread, &QThread::finished, thread, [thread] { FimDaThread(thread); }, Qt::DirectConnection);
#else
    (void)thread;
#endif
}

// A queued call (QMetaObject::invokeMethod with a function) hands its function and
// what it captured to another thread through Qt's posted-event list, whose lock is
// inside Qt. Entregue(funcao) is that function, told to ThreadSanitizer: every copy
// or move of it (the last one is made by the posting thread into Qt's own storage)
// releases its own address, and the call acquires it before it runs, so all the
// posting thread did before posting happens before the call. In other builds it is
// the function itself.
#if defined(__SANITIZE_THREAD__)
template <typename F>
class ChamadaEntregue {
public:
    explicit ChamadaEntregue(F funcao) : m_funcao(std::move(funcao)) { __tsan_release(this); }
    ChamadaEntregue(const ChamadaEntregue& outra) : m_funcao(outra.m_funcao) { __tsan_release(this); }
    ChamadaEntregue(ChamadaEntregue&& outra) noexcept : m_funcao(std::move(outra.m_funcao)) { __tsan_release(this); }
    ChamadaEntregue& operator=(const ChamadaEntregue&) = delete;
    ChamadaEntregue& operator=(ChamadaEntregue&&) = delete;
    ~ChamadaEntregue() { __tsan_acquire(this); }

    decltype(auto) operator()()
    {
        __tsan_acquire(this);
        return m_funcao();
    }

private:
    F m_funcao;
};

template <typename F>
ChamadaEntregue<F> Entregue(F funcao)
{
    return ChamadaEntregue<F>(std::move(funcao));
}
#else
template <typename F>
F Entregue(F funcao)
{
    return funcao;
}
#endif

} // namespace tsan
