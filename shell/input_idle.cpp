/*
 * Measures idle time by restarting a clock on each input event that passes the application's event
 * filter. The constructor starts the clock and installs the filter, and the destructor takes it
 * out.
 */
#include "shell/input_idle.h"

#include <QCoreApplication>
#include <QEvent>

namespace zentra {

bool IsUserInputEvent(int eventType)
{
    switch (eventType) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate: return true;
    default: return false;
    }
}

TInputIdleWatch::TInputIdleWatch()
{
    m_sinceInput.start();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TInputIdleWatch::~TInputIdleWatch()
{
    // Asked for again because the application object may already be gone when the watch ends.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TInputIdleWatch::eventFilter(QObject* watched, QEvent* event)
{
    // Synthesized events count too: the demo playback is input the user watches.
    if (IsUserInputEvent(event->type()))
        m_sinceInput.restart();
    // The base class returns false, so the event goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

}  // namespace zentra
