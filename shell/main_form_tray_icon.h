#pragma once
// TTrayIcon: the application's icon in the desktop's notification area. A click on it
// restores the application; minimizing hides the main window (and its task-bar button).
// The model runs without a display; in interactive mode a Qt tray icon shows it where
// the desktop has a notification area.

#include "platform/ui/control.h"

#include <memory>

namespace zentra {

class TPicture;
class TPopupMenu;

class TTrayIcon : public TComponent {
public:
    // Mouse messages over the icon, as the notification area reports them.
    enum IconMessage : quint32 {
        WM_MOUSEMOVE = 0x200,
        WM_LBUTTONDOWN = 0x201,
        WM_LBUTTONUP = 0x202,
        WM_LBUTTONDBLCLK = 0x203,
        WM_RBUTTONDOWN = 0x204,
        WM_RBUTTONUP = 0x205,
        WM_RBUTTONDBLCLK = 0x206,
        WM_MBUTTONDOWN = 0x207,
        WM_MBUTTONUP = 0x208,
        WM_MBUTTONDBLCLK = 0x209,
    };
    static constexpr int MaxTipLength = 63;

    // Starts with the application's icon and its title as the tip.
    explicit TTrayIcon(TComponent* owner);
    ~TTrayIcon() override;

    const QString& Hint() const { return m_hint; }
    virtual void SetHint(const QString& hint);
    // The tip shown over the icon: the hint (or the application title), cut to 63 characters.
    const QString& Tip() const { return m_tip; }
    TPicture* Icon() const { return m_icon.get(); }
    virtual void SetIcon(const TPicture* icon);
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu) { m_popupMenu = menu; }

    // A mouse message over the icon, with the keyboard's shift state and the cursor's
    // screen position at that moment.
    virtual void HandleIconMessage(quint32 message, TShiftState shift, int x, int y);
    // Hides the main window, then fires OnMinimize.
    virtual void Minimize();
    // Shows the main window restored and brings it to the front.
    virtual void Restore();
    virtual void Click() { Restore(); }
    virtual void DblClick() { Restore(); }
    // Shows the pop-up menu at the cursor, only while the main window is hidden.
    virtual void DoPopup(int x, int y);
    // Sends the tip and the icon to the notification area; RemoveIcon takes it away.
    virtual void UpdateIcon();
    virtual void RemoveIcon();

    TNotifyEvent OnMinimize;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseDown, OnMouseUp;

private:
    void setTip(const QString& text);
    QString m_hint, m_tip;
    std::unique_ptr<TPicture> m_icon;
    TPopupMenu* m_popupMenu = nullptr;  // not owned
    bool m_leftPressed = false;
    struct Peer;
    std::unique_ptr<Peer> m_peer;
};

}  // namespace zentra
