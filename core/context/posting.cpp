/*
 * Carries pairs of numbers from any thread to a receiver on the main thread. Post queues a pair
 * under the lock and then asks the Qt event loop for a wake-up, which runs DeliverPosted. Setting
 * a receiver asks for one too, so pairs that waited for it go out. The lock is not held while the
 * receiver runs, so a receiver may itself post or set another receiver.
 */
#include "core/context/posting.h"

#include "core/context/process_context.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace zentra {

namespace {

Exception postingFailed()
{
    return Exception(QStringLiteral("PostMessage to main thread failed"));
}

}  // namespace

void PostToMainThread(qintptr wParam, qintptr lParam)
{
    ProcessContext* context = ProcessContext::Instance();
    if (!context)
        throw postingFailed();
    context->State<MainThreadPosts>().Post(wParam, lParam);
}

void MainThreadPosts::Post(qintptr wParam, qintptr lParam)
{
    {
        std::lock_guard guard(m_lock);
        if (m_closed)
            throw postingFailed();
        m_pairs.emplace_back(wParam, lParam);
    }
    scheduleDelivery();
}

void MainThreadPosts::scheduleDelivery()
{
    QCoreApplication* app = QCoreApplication::instance();
    // The exchange tests and claims the wake-up in one step, so of several threads posting at once
    // only one queues it. Without an application object the flag stays clear, and a later call can
    // still schedule.
    if (!app || m_wakeScheduled.exchange(true))
        return;
    // The queue is looked up when the wake-up comes: its context may have ended meanwhile.
    QMetaObject::invokeMethod(
        app,
        [] {
            if (MainThreadPosts* posts = ProcessPort<MainThreadPosts>())
                posts->DeliverPosted();
        },
        Qt::QueuedConnection);
}

void MainThreadPosts::SetReceiver(Receiver receiver)
{
    {
        std::lock_guard guard(m_lock);
        m_receiver = std::move(receiver);
    }
    scheduleDelivery();
}

int MainThreadPosts::DeliverPosted()
{
    // Cleared before the queue is read: a pair posted during the loop is either taken here or
    // brings its own wake-up. Clearing it after the loop could leave a pair queued with nothing to
    // deliver it.
    m_wakeScheduled = false;
    int delivered = 0;
    for (;;) {
        std::pair<qintptr, qintptr> pair;
        Receiver receiver;
        {
            std::lock_guard guard(m_lock);
            if (m_pairs.empty() || !m_receiver)
                return delivered;
            pair = m_pairs.front();
            m_pairs.pop_front();
            receiver = m_receiver;  // a copy: the handler may set another
        }
        ++delivered;
        try {
            receiver(pair.first, pair.second);
        } catch (const std::exception& error) {
            MessageBox(ExceptionMessage(error), QStringLiteral("PostToMainThreadperform error"), MB_OK);
        }
    }
}

int MainThreadPosts::PendingCount()
{
    std::lock_guard guard(m_lock);
    return int(m_pairs.size());
}

void MainThreadPosts::Close()
{
    std::lock_guard guard(m_lock);
    m_closed = true;
    m_pairs.clear();
}

void MainThreadPosts::Reopen()
{
    std::lock_guard guard(m_lock);
    m_closed = false;
}

}  // namespace zentra
