#pragma once
// Hand-overs that happen inside Qt's library, told to ThreadSanitizer. Qt is not
// built with it, so the mutexes Qt locks internally (QWaitCondition::wait, the end
// of a QThread seen by QThread::wait) are invisible to it; without these notes it
// reports races on data that is in fact handed over. No code in other builds.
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

} // namespace tsan
