#include "shell/main_form_tray_icon.h"

#include "platform/ui/application.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace zentra {

// The desktop's icon; only in interactive mode and where a notification area exists.
struct TTrayIcon::Peer {
    QSystemTrayIcon icon;
};

namespace {

TShiftState keyboardShift()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    TShiftState shift = 0;
    if (m & Qt::ShiftModifier)
        shift |= 1u << ssShift;
    if (m & Qt::AltModifier)
        shift |= 1u << ssAlt;
    if (m & Qt::ControlModifier)
        shift |= 1u << ssCtrl;
    return shift;
}

}  // namespace

TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner), m_icon(std::make_unique<TPicture>())
{
    setTip(Application()->Title());
    if (ui::CanCreatePeers() && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_peer = std::make_unique<Peer>();
        QObject::connect(&m_peer->icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
            const QPoint p = QCursor::pos();
            const TShiftState shift = keyboardShift();
            switch (r) {
            case QSystemTrayIcon::Trigger:
                HandleIconMessage(WM_LBUTTONDOWN, shift, p.x(), p.y());
                HandleIconMessage(WM_LBUTTONUP, shift, p.x(), p.y());
                break;
            case QSystemTrayIcon::DoubleClick: HandleIconMessage(WM_LBUTTONDBLCLK, shift, p.x(), p.y()); break;
            case QSystemTrayIcon::Context:
                HandleIconMessage(WM_RBUTTONDOWN, shift, p.x(), p.y());
                HandleIconMessage(WM_RBUTTONUP, shift, p.x(), p.y());
                break;
            case QSystemTrayIcon::MiddleClick:
                HandleIconMessage(WM_MBUTTONDOWN, shift, p.x(), p.y());
                HandleIconMessage(WM_MBUTTONUP, shift, p.x(), p.y());
                break;
            default: break;
            }
        });
        UpdateIcon();
        m_peer->icon.show();
    }
}

TTrayIcon::~TTrayIcon()
{
    RemoveIcon();
}

void TTrayIcon::setTip(const QString& text)
{
    m_tip = text.left(MaxTipLength);
}

void TTrayIcon::SetHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    setTip(hint);
    UpdateIcon();
}

void TTrayIcon::SetIcon(const TPicture* icon)
{
    if (icon == m_icon.get())
        return;
    m_icon->Assign(icon);
    UpdateIcon();
}

void TTrayIcon::UpdateIcon()
{
    if (!m_peer)
        return;
    m_peer->icon.setToolTip(m_tip);
    if (!m_icon->Empty())
        m_peer->icon.setIcon(QIcon(QPixmap::fromImage(m_icon->Image())));
}

void TTrayIcon::RemoveIcon()
{
    m_peer.reset();
}

void TTrayIcon::HandleIconMessage(quint32 message, TShiftState shift, int x, int y)
{
    switch (message) {
    case WM_MOUSEMOVE:
        if (OnMouseMove)
            OnMouseMove(this, shift, x, y);
        break;
    case WM_LBUTTONDOWN:
        if (OnMouseDown)
            OnMouseDown(this, mbLeft, shift | (1u << ssLeft), x, y);
        m_leftPressed = true;
        break;
    case WM_LBUTTONUP:
        // Only a release after a press over the icon is a click.
        if (m_leftPressed) {
            m_leftPressed = false;
            Click();
        }
        if (OnMouseUp)
            OnMouseUp(this, mbLeft, shift | (1u << ssLeft), x, y);
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: DblClick(); break;
    case WM_RBUTTONDOWN:
        if (OnMouseDown)
            OnMouseDown(this, mbRight, shift | (1u << ssRight), x, y);
        DoPopup(x, y);
        break;
    case WM_RBUTTONUP:
        if (OnMouseUp)
            OnMouseUp(this, mbRight, shift | (1u << ssRight), x, y);
        break;
    case WM_MBUTTONDOWN:
        if (OnMouseDown)
            OnMouseDown(this, mbMiddle, shift | (1u << ssMiddle), x, y);
        break;
    case WM_MBUTTONUP:
        if (OnMouseUp)
            OnMouseUp(this, mbMiddle, shift | (1u << ssMiddle), x, y);
        break;
    default: break;
    }
}

namespace {
// The window the icon stands for: the application's main form, else the owner form.
TCustomForm* mainWindow(const TComponent* owner)
{
    if (TCustomForm* main = Application()->MainForm())
        return main;
    return dynamic_cast<TCustomForm*>(const_cast<TComponent*>(owner));
}
}  // namespace

void TTrayIcon::DoPopup(int x, int y)
{
    TCustomForm* window = mainWindow(Owner());
    if (m_popupMenu && !(window && window->Visible()))
        m_popupMenu->Popup(x, y);
}

void TTrayIcon::Minimize()
{
    if (TCustomForm* window = mainWindow(Owner()))
        window->Hide();
    if (OnMinimize)
        OnMinimize(this);
}

void TTrayIcon::Restore()
{
    TCustomForm* window = mainWindow(Owner());
    if (!window)
        return;
    if (window->WindowState() == wsMinimized)
        window->SetWindowState(wsNormal);
    window->Show();
    window->BringToFront();
    window->Activate();
}

}  // namespace zentra
