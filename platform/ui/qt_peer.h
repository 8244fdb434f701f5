#pragma once
// The base of every Qt Widgets peer: it maps its widget to the control, copies what changed
// in the model to the widget (`apply`), and runs what the user does in the widget through
// `fromUser`, so the model's events fire without echoing back. A layer that adds a control
// with a widget of its own derives its peer from this class and names its factory in the
// control's class information (`PropBuilder::Peer`).

#include "platform/ui/graphics.h"
#include "platform/ui/peer.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace zentra {

class ScrollBarOverlay;
class TWinControl;

// Offset of a parent's children inside the parent's widget (a top-level form's widget is its
// client area and menu bar; a docked control's is its whole bounds).
TPoint ChildOrigin(const TWinControl* parent);

class QtPeer : public TControlPeer {
public:
    // `nativeInput`: the widget handles keys and mouse itself (an edit box), rather than
    // showing what the model paints.
    QtPeer(TControl* control, QWidget* widget, bool nativeInput);
    ~QtPeer() override;

    QWidget* Widget() const override { return m_widget; }
    bool NativeInput() const { return m_nativeInput; }
    // Whether a press and release of the mouse make a click in the model; buttons, check
    // boxes and lists report their clicks from the widget's own signals instead.
    bool ClicksFromMouse() const { return !m_nativeInput || m_clicksFromMouse; }

    void SetFocus() override;
    void Changed(TPeerChange what) override;
    // Copies the whole state of the model (a new peer calls it once its widget is set up).
    void syncAll();

    // Runs a model call made for the user's input; the call may free the peer itself. Its
    // failure is told to the user: nothing may leave through Qt's event handling, which
    // would end the program with the windows and what was typed in them.
    template <class F>
    void fromUser(F f)
    {
        QPointer<QObject> alive = m_context.get();
        m_syncing = true;
        try {
            f();
        } catch (...) {
            if (alive)
                m_syncing = false;
            ReportInputFailure();
            return;
        }
        if (alive)
            m_syncing = false;
    }
    // The exception in flight, handed to the application's handler (a message to the user).
    static void ReportInputFailure();

protected:
    // Copies one kind of change to the widget; peers handle theirs and pass the rest on.
    virtual void apply(TPeerChange what);

    TControl* m_control;
    QPointer<QWidget> m_widget;
    // Context of the widget's signal connections: they end with the peer.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    bool m_nativeInput;
    bool m_clicksFromMouse = false;
    // The bars of a scrolling container, made when it first needs them.
    std::unique_ptr<ScrollBarOverlay> m_scrollBars;
    bool m_syncing = false;
};

}  // namespace zentra
