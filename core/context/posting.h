#pragma once
// Posting to the main thread: any thread hands the main window a (wParam, lParam) pair and
// returns at once; the main thread delivers the pairs, in the order posted, to the receiver
// the main window sets. Pairs posted before a receiver exists (or without any display)
// wait in the queue until one is set and the main thread drains it. The queue is state of
// the process context (`context.State<MainThreadPosts>()`): it lives and dies with it.

#include <QtGlobal>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace zentra {

class MainThreadPosts {
public:
    // The main window's handler of posted pairs (null: none; pairs stay queued).
    using Receiver = std::function<void(qintptr wParam, qintptr lParam)>;

    // Queues the pair; raises "PostMessage to main thread failed" once posting has been
    // closed (the program is ending).
    void Post(qintptr wParam, qintptr lParam);
    void SetReceiver(Receiver receiver);
    // Delivers every queued pair to the receiver; main thread only. An exception raised by
    // the receiver is shown in the "PostToMainThreadperform error" message box and delivery
    // goes on with the next pair. Returns the number delivered. With a running Qt event loop
    // this happens by itself shortly after each post.
    int DeliverPosted();
    // Pairs waiting for delivery.
    int PendingCount();
    // The end of the program: later posts raise; queued pairs are dropped.
    void Close();
    // Opens posting again (tests, and a new main window after Close).
    void Reopen();

private:
    // Asks the Qt event loop (which runs on the main thread) to deliver; at most one request
    // is outstanding, so a burst of posts costs one wake-up.
    void scheduleDelivery();

    std::mutex m_lock;
    std::deque<std::pair<qintptr, qintptr>> m_pairs;
    Receiver m_receiver;
    bool m_closed = false;
    std::atomic<bool> m_wakeScheduled{false};
};

// Queues the pair for the main window of this process (the process context's
// MainThreadPosts); raises "PostMessage to main thread failed" once posting has been closed,
// and in a process without a context, which has no main window.
void PostToMainThread(qintptr wParam, qintptr lParam);

}  // namespace zentra
