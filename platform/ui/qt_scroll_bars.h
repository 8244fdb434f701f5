#pragma once
// The scroll bars of a scrolling container (a form docked in a page smaller than its
// fields, a scroll box): real QScrollBars laid over the right and bottom edges of the
// container's client area, kept in step with the model's TControlScrollBar pair. The
// model moves the children; the bars only show where the view is and let the user move it.

#include <QPointer>

class QScrollBar;
class QWidget;

namespace zentra {

class QtPeer;
class TScrollingWinControl;

class ScrollBarOverlay {
public:
    ScrollBarOverlay(QtPeer& peer, TScrollingWinControl& control, QWidget& host);
    ~ScrollBarOverlay();
    // Shows, places and sets the bars from the model (range, position, client size).
    void Sync();

private:
    void syncBar(QScrollBar* bar, bool vertical, bool shown, bool otherShown);
    QtPeer& m_peer;
    TScrollingWinControl& m_control;
    QPointer<QWidget> m_host;
    QPointer<QScrollBar> m_horz, m_vert;
};

}  // namespace zentra
