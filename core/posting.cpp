/*
 * Hands pairs from any thread to the main thread through one locked queue. A post appends its pair
 * and schedules a wake-up in the Qt event loop, and DeliverPosted then drains the queue. The
 * receiver is called with the lock released, so it may itself post, register another receiver or
 * close the queue without a deadlock.
 */
#include "core/posting.h"

#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

namespace zentra {

namespace {

struct PostQueue {
    std::mutex lock;
    std::deque<std::pair<qintptr, qintptr>> pairs;
    posting::Receiver receiver;
    bool closed = false;
    std::atomic<bool> wakeScheduled{false};
};

PostQueue& queue()
{
    // Built on first use, which the language makes thread-safe, so the first post may come from
    // any thread.
    static PostQueue q;
    return q;
}

// Asks the Qt event loop (which runs on the main thread) to deliver; at most one request
// is outstanding, so a burst of posts costs one wake-up.
void scheduleDelivery()
{
    QCoreApplication* app = QCoreApplication::instance();
    // The application is tested first: without one the flag stays clear, and a later call can
    // still schedule. exchange returns the old value, so true means a wake-up is already on its
    // way.
    if (!app || queue().wakeScheduled.exchange(true))
        return;
    QMetaObject::invokeMethod(
        app, [] { posting::DeliverPosted(); }, Qt::QueuedConnection);
}

}  // namespace

void PostToMainThread(qintptr wParam, qintptr lParam)
{
    PostQueue& q = queue();
    {
        std::lock_guard guard(q.lock);
        if (q.closed)
            throw Exception(QStringLiteral("PostMessage to main thread failed"));
        q.pairs.emplace_back(wParam, lParam);
    }
    scheduleDelivery();
}

namespace posting {

void SetReceiver(Receiver receiver)
{
    {
        std::lock_guard guard(queue().lock);
        queue().receiver = std::move(receiver);
    }
    // Pairs posted before there was a receiver may have used up their wake-up without being
    // delivered, so a new one is requested.
    scheduleDelivery();
}

int DeliverPosted()
{
    PostQueue& q = queue();
    // Cleared before draining: a post arriving after the last empty check then schedules its own
    // wake-up instead of waiting for the next post.
    q.wakeScheduled = false;
    int delivered = 0;
    for (;;) {
        std::pair<qintptr, qintptr> pair;
        Receiver receiver;
        {
            std::lock_guard guard(q.lock);
            if (q.pairs.empty() || !q.receiver)
                return delivered;
            pair = q.pairs.front();
            q.pairs.pop_front();
            receiver = q.receiver;  // a copy: the handler may register another
        }
        ++delivered;
        try {
            receiver(pair.first, pair.second);
        } catch (const std::exception& error) {
            MessageBox(ExceptionMessage(error), QStringLiteral("PostToMainThreadperform error"), MB_OK);
        }
    }
}

int PendingCount()
{
    std::lock_guard guard(queue().lock);
    return int(queue().pairs.size());
}

void Close()
{
    std::lock_guard guard(queue().lock);
    queue().closed = true;
    // The receiver stays registered, so posts made after Reopen reach it again.
    queue().pairs.clear();
}

void Reopen()
{
    std::lock_guard guard(queue().lock);
    queue().closed = false;
}

}  // namespace posting
}  // namespace zentra
