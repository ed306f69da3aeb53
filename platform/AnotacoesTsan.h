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
extern "C" {
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}
#endif

namespace tsan {

#if defined(__SANITIZE_THREAD__)
// The calling thread's memory accesses are ignored from IgnorarAcessosInicio() to
// IgnorarAcessosFim() (its synchronisation is still followed); IgnorarAcessos
// does both for a scope. ThreadSanitizer builds only.
inline void IgnorarAcessosInicio()
{
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
}

inline void IgnorarAcessosFim()
{
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
}

struct IgnorarAcessos {
    IgnorarAcessos() { IgnorarAcessosInicio(); }
    ~IgnorarAcessos() { IgnorarAcessosFim(); }
    IgnorarAcessos(const IgnorarAcessos&) = delete;
    IgnorarAcessos& operator=(const IgnorarAcessos&) = delete;
};
#endif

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
// happens after run() returns. Held by run() for its whole length, made before the
// run's work: connected after every other receiver of finished, it marks the end
// (FimDaThread) once Qt has made those calls. Between the end of run() and that
// mark only Qt runs on the thread (the window's receiver of finished is queued):
// the thread's memory accesses are ignored there, because Qt posts those calls into
// the receiving thread's event list under a lock of its own, which ThreadSanitizer
// cannot see (see cmake/TsanEventosQt.cpp); its synchronisation is still followed.
// Nothing in other builds.
class FimDaThreadAoTerminar {
public:
    explicit FimDaThreadAoTerminar(QThread* thread)
    {
#if defined(__SANITIZE_THREAD__)
        QObject::connect(
            thread, &QThread::finished, thread,
            [thread] {
                IgnorarAcessosFim();
                FimDaThread(thread);
            },
            Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
#else
        (void)thread;
#endif
    }
    ~FimDaThreadAoTerminar()
    {
#if defined(__SANITIZE_THREAD__)
        IgnorarAcessosInicio();
#endif
    }
    FimDaThreadAoTerminar(const FimDaThreadAoTerminar&) = delete;
    FimDaThreadAoTerminar& operator=(const FimDaThreadAoTerminar&) = delete;
};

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
