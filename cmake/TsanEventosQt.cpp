// Linked into every program of a ThreadSanitizer build (cmake/Sanitizers.cmake).
//
// Posting an event to an object of another thread (a queued call, deleteLater,
// postEvent) inserts it into that thread's posted-event list, and the thread
// takes its events out of the list again; both sides hold a QMutex of the list,
// locked inside libQt6Core. Qt is not built with ThreadSanitizer and that QMutex
// is futex-based, so the lock is invisible, while the C library calls Qt makes on
// the list are checked (memmove when an event goes in before others of a lower
// priority, realloc when the list grows): every post from another thread looks
// like a race on the list's memory, with no frame of ours on the list's side.
//
// These definitions interpose the three Qt functions through which the project's
// code posts (Qt Core binds its own internal calls to them locally, so only calls
// from outside Qt Core come here). Each calls Qt's own function with the calling
// thread's memory accesses ignored for the duration of the post; its
// synchronisation is still followed, and nothing of the project runs in between:
// a queued call's function was built before the call and runs on the receiving
// thread, and a call that would run at once (a direct or same-thread automatic
// call) is passed on without the ignore. What ThreadSanitizer no longer checks is
// what Qt Core does to its own event bookkeeping for such a post.
#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <dlfcn.h>

#include "../platform/AnotacoesTsan.h"

namespace {

// Qt Core's own definition of `simbolo` (the next one after this program's).
template <typename F>
F FuncaoDoQt(const char* simbolo)
{
    void* funcao = dlvsym(RTLD_NEXT, simbolo, "Qt_6");
    if (!funcao)
        qFatal("ThreadSanitizer build: %s not found in Qt Core", simbolo);
    return reinterpret_cast<F>(funcao);
}

} // namespace

// The mangled names of QMetaObject::invokeMethodImpl(QObject*, QSlotObjectBase*,
// Qt::ConnectionType, void*), QObject::deleteLater() and
// QCoreApplication::postEvent(QObject*, QEvent*, int); the program exports them
// (CMakeLists.txt) so that a library it loads (the module) calls these too.
#define TSAN_INVOKE_METHOD_IMPL "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv"
#define TSAN_DELETE_LATER "_ZN7QObject11deleteLaterEv"
#define TSAN_POST_EVENT "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi"

extern "C" bool tsanInvokeMethodImpl(QObject* objeto, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType tipo,
                                     void* retorno) asm(TSAN_INVOKE_METHOD_IMPL);
extern "C" void tsanDeleteLater(QObject* objeto) asm(TSAN_DELETE_LATER);
extern "C" void tsanPostEvent(QObject* receptor, QEvent* evento, int prioridade) asm(TSAN_POST_EVENT);

extern "C" bool tsanInvokeMethodImpl(QObject* objeto, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType tipo,
                                     void* retorno)
{
    using Funcao = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const Funcao doQt = FuncaoDoQt<Funcao>(TSAN_INVOKE_METHOD_IMPL);
    const bool postada = objeto
        && (tipo == Qt::QueuedConnection || tipo == Qt::BlockingQueuedConnection
            || (tipo == Qt::AutoConnection && objeto->thread() != QThread::currentThread()));
    if (!postada)
        return doQt(objeto, slot, tipo, retorno);
    // Qt drops its references to the function when it returns, and the receiving
    // thread may be done with it by then: the reference held here makes sure the
    // function (project code, its captures' destructors) is freed outside the ignore.
    slot->ref();
    bool resultado;
    {
        tsan::IgnorarAcessos ignorar;
        resultado = doQt(objeto, slot, tipo, retorno);
    }
    slot->destroyIfLastRef();
    return resultado;
}

extern "C" void tsanDeleteLater(QObject* objeto)
{
    using Funcao = void (*)(QObject*);
    static const Funcao doQt = FuncaoDoQt<Funcao>(TSAN_DELETE_LATER);
    tsan::IgnorarAcessos ignorar;
    doQt(objeto);
}

extern "C" void tsanPostEvent(QObject* receptor, QEvent* evento, int prioridade)
{
    using Funcao = void (*)(QObject*, QEvent*, int);
    static const Funcao doQt = FuncaoDoQt<Funcao>(TSAN_POST_EVENT);
    tsan::IgnorarAcessos ignorar;
    doQt(receptor, evento, prioridade);
}
