#pragma once
// The link between a control of the model and the native widget that shows it. Peers
// exist only in interactive mode and on the main thread; the model never needs one.

#include <memory>

class QWidget;

namespace zentra {

class TControl;

// What changed on the model side, so the peer copies just that.
enum class TPeerChange {
    Bounds,
    Visible,
    Enabled,
    Text,
    Font,
    Color,
    Items,
    State,
    ZOrder,
    Cursor,
    Hint,
    Repaint,
    Menu,
    Redraw,
    Scroll  // a scrolling container's range or position
};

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

// Makes the peer of a control: the factory its class names (TClassInfo::PeerFactory), given
// the widget of the control's parent; none while the parent has no widget.
std::unique_ptr<TControlPeer> CreatePeer(TControl* control);

// The factories of the platform's own controls (TPeerFactory), named in their classes.
namespace peers {
// Shows what the model paints: every control whose class names no other peer.
std::unique_ptr<TControlPeer> Painted(TControl* control, QWidget* parent);
// A window for a form without a parent; a docked form is painted like any control.
std::unique_ptr<TControlPeer> Form(TControl* control, QWidget* parent);
// Native widgets (qt_std_peers.cpp).
std::unique_ptr<TControlPeer> Edit(TControl* control, QWidget* parent);
std::unique_ptr<TControlPeer> Memo(TControl* control, QWidget* parent);
std::unique_ptr<TControlPeer> Button(TControl* control, QWidget* parent);
std::unique_ptr<TControlPeer> CheckBox(TControl* control, QWidget* parent);
std::unique_ptr<TControlPeer> RadioButton(TControl* control, QWidget* parent);
std::unique_ptr<TControlPeer> ComboBox(TControl* control, QWidget* parent);
std::unique_ptr<TControlPeer> ListBox(TControl* control, QWidget* parent);
std::unique_ptr<TControlPeer> ScrollBar(TControl* control, QWidget* parent);
std::unique_ptr<TControlPeer> ProgressBar(TControl* control, QWidget* parent);
}  // namespace peers
// The model control a widget shows, or null.
TControl* ControlOfWidget(const QWidget* widget);

}  // namespace zentra
