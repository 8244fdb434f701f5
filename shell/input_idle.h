#pragma once
// How long the user has been idle: an application-wide event filter that notes every key,
// mouse and wheel event Qt delivers to any window of the process (menus and dialogs too,
// which the component model's hook does not see). The main window owns one.

#include <QElapsedTimer>
#include <QObject>

namespace zentra {

class TInputIdleWatch : public QObject {
public:
    // Watches the running Qt application's events (none without one).
    TInputIdleWatch();
    ~TInputIdleWatch() override;

    // Milliseconds since the last input event (since the watch began when none came). A
    // monotonic clock: the count does not wrap while the program runs.
    qint64 IdleMilliseconds() const { return m_sinceInput.elapsed(); }
    int IdleSeconds() const { return int(IdleMilliseconds() / 1000); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer m_sinceInput;
};

// Whether a Qt event is the user's own input (keys, mouse buttons and moves, wheel, touch).
bool IsUserInputEvent(int eventType);

}  // namespace zentra
