/*
 * Filters the application's events until a top-level widget gets a Show event, prints that
 * window's title once and then removes itself.
 */
#include "app/first_window_probe.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace zentra {

namespace {

class FirstWindowProbe final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            std::printf("first window: %s\n", static_cast<QWidget*>(watched)->windowTitle().toLocal8Bit().constData());
            // Output to a pipe is buffered, so without the flush a waiting reader would get the
            // line late.
            std::fflush(stdout);
            qApp->removeEventFilter(this);
            // This object's own method is still running, so its deletion waits for the event loop.
            deleteLater();
        }
        return false;
    }
};

}  // namespace

bool FirstWindowProbeAsked()
{
    return qEnvironmentVariableIsSet("ZENTRA_FIRST_WINDOW_PROBE");
}

void ReportFirstWindowWhenAsked()
{
    if (FirstWindowProbeAsked())
        qApp->installEventFilter(new FirstWindowProbe(qApp));
}

}  // namespace zentra
