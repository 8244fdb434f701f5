#pragma once
// Posting to the main thread: any thread hands the main window a (wParam, lParam) pair and
// returns at once; the main thread delivers the pairs, in the order posted, to the receiver
// the main window registers. Pairs posted before a receiver exists (or without any display)
// wait in the queue until one is registered and the main thread drains it.

#include <QtGlobal>

#include <functional>

namespace zentra {

// Queues the pair for the main window; raises "PostMessage to main thread failed" once
// posting has been closed (the program is ending).
void PostToMainThread(qintptr wParam, qintptr lParam);

namespace posting {
// The main window's handler of posted pairs (null: none; pairs stay queued).
using Receiver = std::function<void(qintptr wParam, qintptr lParam)>;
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
}  // namespace posting

}  // namespace zentra
