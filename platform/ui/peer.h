#pragma once
// The link between a control of the model and the native widget that shows it. Peers
// exist only in interactive mode and on the main thread; the model never needs one.

#include <memory>

class QWidget;

namespace zentra {

class TControl;

// What changed on the model side, so the peer copies just that.
enum class TPeerChange { Bounds, Visible, Enabled, Text, Font, Color, Items, State, ZOrder, Cursor, Hint, Repaint, Menu, Redraw };

class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    virtual void Changed(TPeerChange what) = 0;
    virtual void SetFocus() = 0;
    virtual QWidget* Widget() const = 0;
};

namespace ui {
// Interactive mode: controls get Qt Widgets peers. Needs a QApplication; only the thread
// that created it makes peers. Off by default, so servers and tests build bare models.
void SetInteractive(bool on);
bool IsInteractive();
// True when a control created now on this thread would get a peer.
bool CanCreatePeers();
}  // namespace ui

// Makes the peer that fits the control's class (qt_peers.cpp).
std::unique_ptr<TControlPeer> CreatePeer(TControl* control);
// The model control a widget shows, or null.
TControl* ControlOfWidget(const QWidget* widget);

}  // namespace zentra
