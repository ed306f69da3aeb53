// Linked into every program of a ThreadSanitizer build (cmake/Sanitizers.cmake).
//
// Qt Gui's raster paint engine splits large fills and image conversions into
// tasks it runs on Qt's global thread pool and waits for (the offscreen
// windows of the station and of the tests paint this way). The hand-over of
// those tasks is guarded inside libQt6Core and libQt6Gui, which are not built
// with ThreadSanitizer, so every task looks like a race between the painting
// thread and a pool thread, with no frame of ours on either side. No code of
// this project runs on the pool's threads: before anything paints, every pool
// thread is started, kept for the life of the process and told to ThreadSanitizer
// to ignore its memory accesses (its synchronisation is still followed). Races
// in the project's own threads stay visible.
#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

#include "../platform/AnotacoesTsan.h"

namespace {

void ignorarThreadsDoQt()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int threads = pool->maxThreadCount();
    // Static: a task may still be leaving liberados.acquire() when this returns.
    static QSemaphore prontos;
    static QSemaphore liberados;
    for (int i = 0; i < threads; ++i)
        pool->start([] {
            // Until the thread ends (a thread must not end with its ignores on).
            thread_local tsan::IgnorarAcessos ignorar;
            prontos.release();
            // Each task holds its thread until all are running: one task per thread.
            liberados.acquire();
        });
    prontos.acquire(threads);
    // Not waitForDone(): it would end the pool's threads.
    liberados.release(threads);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ignorarThreadsDoQt)
