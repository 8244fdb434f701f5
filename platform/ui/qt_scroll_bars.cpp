#include "platform/ui/qt_scroll_bars.h"

#include "platform/ui/forms.h"
#include "platform/ui/qt_peer.h"

#include <QScrollBar>

namespace zentra {

ScrollBarOverlay::ScrollBarOverlay(QtPeer& peer, TScrollingWinControl& control, QWidget& host)
    : m_peer(peer), m_control(control), m_host(&host)
{
    for (bool vertical : {false, true}) {
        auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, &host);
        bar->setFocusPolicy(Qt::NoFocus);  // the fields keep the keyboard
        bar->hide();
        // The user's move goes to the model, which moves the children; the model's answer
        // is not pushed back while the peer runs the user's call.
        QObject::connect(bar, &QScrollBar::valueChanged, bar, [this, vertical](int value) {
            TControlScrollBar* model = vertical ? m_control.VertScrollBar() : m_control.HorzScrollBar();
            if (model->Position() != value)
                m_peer.fromUser([&] { model->SetPosition(value); });
        });
        (vertical ? m_vert : m_horz) = bar;
    }
}

ScrollBarOverlay::~ScrollBarOverlay()
{
    // A bar may be delivering the user's drag that ended the peer: freed from the event loop.
    for (QScrollBar* bar : {m_horz.data(), m_vert.data()})
        if (bar) {
            QObject::disconnect(bar, nullptr, nullptr, nullptr);
            bar->hide();
            bar->deleteLater();
        }
}

void ScrollBarOverlay::Sync()
{
    if (!m_host || !m_horz || !m_vert)
        return;
    const bool horz = m_control.HorzScrollBar()->IsScrollBarVisible();
    const bool vert = m_control.VertScrollBar()->IsScrollBarVisible();
    syncBar(m_horz, false, horz, vert);
    syncBar(m_vert, true, vert, horz);
}

void ScrollBarOverlay::syncBar(QScrollBar* bar, bool vertical, bool shown, bool otherShown)
{
    if (!shown) {
        bar->hide();
        return;
    }
    const TControlScrollBar* model = vertical ? m_control.VertScrollBar() : m_control.HorzScrollBar();
    const TPoint o = ChildOrigin(&m_control);
    const int w = m_control.ClientWidth(), h = m_control.ClientHeight();
    const int t = TControlScrollBar::kThickness, corner = otherShown ? t : 0;
    if (vertical)
        bar->setGeometry(o.X + w - t, o.Y, t, std::max(h - corner, 0));
    else
        bar->setGeometry(o.X, o.Y + h - t, std::max(w - corner, 0), t);
    const QSignalBlocker quiet(bar);
    bar->setRange(0, model->MaxPosition());
    bar->setPageStep(vertical ? h : w);
    bar->setSingleStep(model->Increment());
    bar->setValue(model->Position());
    bar->show();
    bar->raise();  // above the children's widgets, which the model moved under it
}

}  // namespace zentra
