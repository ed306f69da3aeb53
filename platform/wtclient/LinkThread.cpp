#include "LinkThread.h"

namespace wtclient {

LinkThread::LinkThread() : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("WTClient link"));
    m_context->moveToThread(&m_thread);
    // Deferred deletions still run after the event loop ends, on the thread itself.
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

LinkThread::~LinkThread()
{
    m_thread.quit();
    m_thread.wait();
}

} // namespace wtclient
