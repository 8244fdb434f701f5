/*
 * Routes keyboard and mouse messages to hook handlers and controls. DeliverInput is the centre: it
 * records the input, runs the hook chain, lets a drag end, and only then calls the target's events
 * and the form's key handling. PostInput defers a message and the Send functions build one, both
 * leading back to DeliverInput. The message travels by reference, so a handler that rewrites its
 * key or target changes what the later steps do. The hook list and the input state are
 * process-wide, each behind its own mutex.
 */
#include "platform/ui/app_hook.h"

#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>

#include <bitset>
#include <vector>

namespace zentra {

namespace {
struct HookEntry {
    int id;
    TAppHookHandler handler;
};
// Guards both the list and the id counter. It is not recursive, so no handler may be called while
// it is held.
QMutex g_hookMutex;
std::vector<HookEntry> g_hooks;
int g_nextHookId = 1;

// The user's last input and the keys held, read by the idle handler.
QElapsedTimer& sinceLastInput()
{
    // A QElapsedTimer gives defined results only once started, so the initializer starts it at the
    // first call, whichever function makes it.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
QMutex g_inputMutex;
std::bitset<256> g_keysDown;

// Runs before the hook chain, so a key that a handler later swallows or rewrites still counts as
// input and is recorded under its arriving code.
void noteInput(const TAppMessage& m)
{
    QMutexLocker lock(&g_inputMutex);
    sinceLastInput().restart();
    // The mask keeps the index within the 256 bits, since bitset's operator[] checks no bounds.
    if (m.Kind == TAppMessageKind::KeyDown || m.Kind == TAppMessageKind::KeyUp)
        g_keysDown[m.Key & 0xFF] = m.Kind == TAppMessageKind::KeyDown;
}
}  // namespace

qint64 AppHook::IdleMilliseconds()
{
    QMutexLocker lock(&g_inputMutex);
    return sinceLastInput().elapsed();
}

bool AppHook::IsKeyDown(quint16 key)
{
    QMutexLocker lock(&g_inputMutex);
    return key < 256 && g_keysDown[key];
}

int AppHook::Install(TAppHookHandler handler)
{
    QMutexLocker lock(&g_hookMutex);
    int id = g_nextHookId++;
    g_hooks.push_back({id, std::move(handler)});
    return id;
}

void AppHook::Remove(int id)
{
    QMutexLocker lock(&g_hookMutex);
    std::erase_if(g_hooks, [id](const HookEntry& e) { return e.id == id; });
}

// Works on a copy of the list with the lock released. A handler removed during the run is
// therefore still called for this message, and one installed waits for the next. Changes to the
// message are seen by the handlers after.
bool AppHook::Run(TAppMessage& message)
{
    std::vector<HookEntry> chain;
    {
        QMutexLocker lock(&g_hookMutex);
        chain = g_hooks;  // a handler may install or remove handlers
    }
    bool handled = false;
    for (auto& entry : chain) {
        entry.handler(message, handled);
        if (handled)
            return true;
    }
    return false;
}

// Buttons other than left and right share the base 0x207. A right double click gives 0x204 + 2 =
// 0x206.
TMessageWords MessageWords(const TAppMessage& m)
{
    TMessageWords w;
    // The mouse button numbers step by 3 per button: down, up, double click.
    int buttonBase = m.Button == mbLeft ? 0x201 : m.Button == mbRight ? 0x204 : 0x207;
    switch (m.Kind) {
    case TAppMessageKind::KeyDown: w.Msg = 0x100; break;
    case TAppMessageKind::KeyUp: w.Msg = 0x101; break;
    case TAppMessageKind::Char: w.Msg = 0x102; break;
    case TAppMessageKind::MouseMove: w.Msg = 0x200; break;
    case TAppMessageKind::MouseDown: w.Msg = quint32(buttonBase); break;
    case TAppMessageKind::MouseUp: w.Msg = quint32(buttonBase + 1); break;
    case TAppMessageKind::MouseDblClick: w.Msg = quint32(buttonBase + 2); break;
    case TAppMessageKind::MouseWheel: w.Msg = 0x20A; break;
    case TAppMessageKind::DragDrop: w.Msg = 0x233; break;  // WM_DROPFILES, the nearest there is
    }
    // The three keyboard numbers lie below 0x200 and finish here. The others, DragDrop's 0x233
    // included, carry button flags and a position.
    if (w.Msg < 0x200) {
        w.WParam = m.Kind == TAppMessageKind::Char ? m.Char.unicode() : m.Key;
        w.LParam = 1;  // repeat count
        return w;
    }
    quint64 flags = 0;
    if (m.Shift & ShiftBit(ssLeft))
        flags |= 0x01;
    if (m.Shift & ShiftBit(ssRight))
        flags |= 0x02;
    if (m.Shift & ShiftBit(ssShift))
        flags |= 0x04;
    if (m.Shift & ShiftBit(ssCtrl))
        flags |= 0x08;
    if (m.Shift & ShiftBit(ssMiddle))
        flags |= 0x10;
    // Going through quint16 stops a negative delta from filling the higher bits: -120 becomes
    // 0xFF88, so the flags gain 0xFF880000.
    if (m.Kind == TAppMessageKind::MouseWheel)
        flags |= quint64(quint16(qint16(m.WheelDelta))) << 16;
    w.WParam = flags;
    // The same narrowing keeps each coordinate in its own 16 bits: X 10 and Y -5 pack to
    // 0xFFFB000A. A reader must sign-extend each half to get them back.
    w.LParam = qint64(quint16(qint16(m.X))) | (qint64(quint16(qint16(m.Y))) << 16);
    return w;
}

// Searches from the target outwards, so the shortcut of an inner popup menu wins over one further
// out, and the form's main menu comes last.
static bool menuShortCut(TWinControl* target, TCustomForm* form, quint16 key, TShiftState shift)
{
    for (TControl* c = target; c; c = c->Parent())
        if (c->PopupMenu() && c->PopupMenu()->IsShortCut(key, shift))
            return true;
    return form && form->Menu() && form->Menu()->IsShortCut(key, shift);
}

// Alt plus a letter: the first showing, enabled control whose caption marks it.
static bool dialogChar(TWinControl* parent, quint16 key)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        // Skipping a hidden or disabled container skips everything inside it as well.
        if (!c->Visible() || !c->Enabled())
            continue;
        if (c->DialogChar(key))
            return true;
        // The container itself was asked first; now its children are searched before its next
        // sibling.
        if (auto* w = dynamic_cast<TWinControl*>(c); w && dialogChar(w, key))
            return true;
    }
    return false;
}

namespace {
TRef<TComponent>& dragSource()
{
    static TRef<TComponent> source;
    return source;
}
}  // namespace

void AppDrag::Begin(TComponent* source)
{
    dragSource() = source;
}

void AppDrag::Cancel()
{
    dragSource() = nullptr;
}

TComponent* AppDrag::Source()
{
    return dragSource().get();
}

// While something is dragged, the left button's release drops it; Esc and the right
// button put it down. True when the message ended the drag.
static bool endDrag(const TAppMessage& m)
{
    TComponent* source = AppDrag::Source();
    if (!source)
        return false;
    const bool drop = m.Kind == TAppMessageKind::MouseUp && m.Button == mbLeft;
    const bool putDown = (m.Kind == TAppMessageKind::KeyDown && m.Key == VK_ESCAPE)
                         || (m.Kind == TAppMessageKind::MouseDown && m.Button == mbRight);
    if (!drop && !putDown)
        return false;
    // The drag is over before the handlers run, so they find no source in AppDrag and may begin a
    // new drag without it being cleared afterwards.
    AppDrag::Cancel();
    if (drop) {
        // A copy, so the caller's message stays a MouseUp. The chain has already seen that MouseUp
        // and now gets the drop as a second message; its result is not needed, as the release is
        // consumed either way.
        TAppMessage dropped = m;
        dropped.Kind = TAppMessageKind::DragDrop;
        dropped.DragSource = source;
        AppHook::Run(dropped);
    }
    return true;
}

// Event handlers consume a key by setting it to 0, or a character to null, which is why both are
// tested after the calls below.
bool DeliverInput(TAppMessage& m, bool nativeDefault)
{
    if (!m.Time)
        m.Time = QDateTime::currentMSecsSinceEpoch();
    noteInput(m);
    if (AppHook::Run(m))
        return true;
    if (endDrag(m))
        return true;
    // Read only after the hook chain, so a handler can redirect the message by changing its
    // target.
    TControl* target = m.Target;
    if (!target)
        return false;
    // Becomes null when the target is freed. Event handlers can close forms and destroy controls,
    // so it is tested before the target is used again.
    TRef<TControl> alive(target);
    TCustomForm* form = target->GetParentForm();
    auto* win = dynamic_cast<TWinControl*>(target);
    switch (m.Kind) {
    case TAppMessageKind::KeyDown: {
        if (!win)
            return false;
        // When the form is itself the target, the preview is skipped; otherwise it would get the
        // key twice.
        if (form && form->KeyPreview() && form != win) {
            form->KeyDown(m.Key, m.Shift);
            if (!m.Key || !alive)
                return true;
        }
        win->KeyDown(m.Key, m.Shift);
        if (!m.Key || !alive)
            return true;
        if (menuShortCut(win, form, m.Key, m.Shift))
            return true;
        if (!alive)
            return true;
        // Virtual key codes for letters and digits equal their upper-case ASCII codes. Alt with
        // Ctrl is left out because AltGr arrives that way on Windows and types characters.
        bool letter = (m.Key >= 'A' && m.Key <= 'Z') || (m.Key >= '0' && m.Key <= '9');
        if (letter && (m.Shift & ShiftBit(ssAlt)) && !(m.Shift & ShiftBit(ssCtrl)) && form && dialogChar(form, m.Key))
            return true;
        // Enter clicks a focused button, else the form's default button; Escape its cancel
        // button; unless the control keeps the key.
        if (m.Key == VK_RETURN || m.Key == VK_ESCAPE) {
            TControl* button = nullptr;
            // A focused button takes Enter without being asked whether it wants the key. When no
            // button is found, the key goes on to the default handling below.
            if (m.Key == VK_RETURN && dynamic_cast<TButton*>(win))
                button = win;
            else if (form && !win->WantsKey(m.Key, m.Shift))
                button = form->DialogButton(m.Key == VK_RETURN);
            if (button) {
                button->Click();
                return true;
            }
        }
        bool ctrl = m.Shift & ShiftBit(ssCtrl);
        // Tab is consumed even when there is no form to move the focus in. Shift reverses the
        // direction, and Ctrl+Tab passes through.
        if (m.Key == VK_TAB && !ctrl && !win->WantsKey(VK_TAB, m.Shift)) {
            if (form)
                form->SelectNext(win, !(m.Shift & ShiftBit(ssShift)), true);
            return true;
        }
        // With a native widget, the false result lets the widget act on the key itself; doing it
        // here too would type or move twice.
        if (!nativeDefault)
            win->DefaultKeyDown(m.Key, m.Shift);
        return false;
    }
    case TAppMessageKind::KeyUp:
        if (!win)
            return false;
        if (form && form->KeyPreview() && form != win) {
            form->KeyUp(m.Key, m.Shift);
            if (!m.Key || !alive)
                return true;
        }
        win->KeyUp(m.Key, m.Shift);
        return !m.Key;
    case TAppMessageKind::Char:
        if (!win)
            return false;
        if (form && form->KeyPreview() && form != win) {
            form->KeyPress(m.Char);
            if (m.Char.isNull() || !alive)
                return true;
        }
        win->KeyPress(m.Char);
        if (m.Char.isNull() || !alive)
            return true;
        if (!nativeDefault)
            win->DefaultKeyPress(m.Char);
        return false;
    case TAppMessageKind::MouseDown:
        // A right press opens a menu over the field the user is in and leaves it the focus.
        if (m.Button != mbRight && win && win->TabStop() && win->CanFocus() && !win->Focused())
            win->SetFocus();
        // Moving the focus may run handlers that free the target, hence the test before the press
        // is delivered.
        if (alive)
            target->MouseDown(m.Button, m.Shift, m.X, m.Y);
        return false;
    case TAppMessageKind::MouseUp:
        target->MouseUp(m.Button, m.Shift, m.X, m.Y);
        // The release clicks only inside the control, with the far edges excluded: at a width of
        // 80, X from 0 to 79 counts. `alive` comes before any use of the target, because MouseUp
        // may have freed it.
        if (!nativeDefault && alive && m.Button == mbLeft && m.X >= 0 && m.Y >= 0 && m.X < target->Width()
            && m.Y < target->Height() && target->Enabled())
            target->Click();
        if (alive && m.Button == mbRight && target->PopupMenu() && target->PopupMenu()->AutoPopup()) {
            TPoint p = target->ClientToParent({m.X, m.Y});
            target->PopupMenu()->SetPopupComponent(target);
            target->PopupMenu()->Popup(p.X, p.Y);
        }
        return false;
    case TAppMessageKind::MouseDblClick: target->DblClick(); return false;
    case TAppMessageKind::MouseMove: target->MouseMove(m.Shift, m.X, m.Y); return false;
    case TAppMessageKind::MouseWheel:
        if (target->MouseWheel(m.Shift, m.WheelDelta, {m.X, m.Y}))
            return true;
        // A control that scrolls nothing itself (a panel in a scroll box) leaves the wheel to
        // the containers around it, the nearest first; a native widget scrolls itself.
        if (nativeDefault)
            return false;
        // Each container gets the position in its own coordinates, converted afresh from the
        // target's.
        for (TWinControl* outer = target->Parent(); outer && alive; outer = outer->Parent())
            if (outer->MouseWheel(m.Shift, m.WheelDelta, target->ClientToParent({m.X, m.Y}, outer)))
                return true;
        return false;
    // A drop is meant for the hook chain alone, which has run by now, so no control event follows.
    case TAppMessageKind::DragDrop: return false;
    }
    return false;
}

bool PostInputToPeer(const TAppMessage& message);  // qt_peers.cpp

// Tries the widget first; if that route declines, the message is queued for the model. A zero Time
// is filled in on delivery, not on posting.
void PostInput(const TAppMessage& message)
{
    if (message.Target && message.Target->Peer() && PostInputToPeer(message))
        return;
    if (!QAbstractEventDispatcher::instance()) {
        TAppMessage m = message;
        DeliverInput(m);
        return;
    }
    // The queued copy holds a raw pointer that may dangle by the time it runs, so the target is
    // taken from this reference instead. A message posted with no target is dropped there too.
    TRef<TControl> target(message.Target);
    QTimer::singleShot(0, [message, target] {
        if (!target)
            return;
        TAppMessage m = message;
        m.Target = target.get();
        DeliverInput(m);
    });
}

static TControl* keyTarget(TControl* target)
{
    if (auto* form = dynamic_cast<TCustomForm*>(target))
        if (form->ActiveControl())
            return form->ActiveControl();
    return target;
}

// The focused control is looked up again for the release because the press may move the focus:
// after Tab, the key-up goes to the newly focused control.
void SendKey(TControl* target, quint16 key, TShiftState shift)
{
    TAppMessage down{TAppMessageKind::KeyDown, key, QChar(), shift};
    down.Target = keyTarget(target);
    DeliverInput(down);
    TAppMessage up{TAppMessageKind::KeyUp, key, QChar(), shift};
    up.Target = keyTarget(target);
    DeliverInput(up);
}

// Sends characters without key-down or key-up, so shortcuts, default buttons and Tab moves are not
// triggered and IsKeyDown does not change.
void SendChars(TControl* target, const QString& text)
{
    for (QChar ch : text) {
        TAppMessage m{TAppMessageKind::Char, 0, ch};
        m.Target = keyTarget(target);
        DeliverInput(m);
    }
}

void SendClick(TControl* target, int x, int y, TMouseButton button)
{
    TRef<TControl> alive(target);
    TAppMessage down;
    down.Kind = TAppMessageKind::MouseDown;
    down.Button = button;
    down.X = x;
    down.Y = y;
    down.Target = target;
    DeliverInput(down);
    if (!alive)
        return;
    TAppMessage up = down;
    up.Kind = TAppMessageKind::MouseUp;
    // Delivery has stamped `down`, and the copy carries that time along; zero makes DeliverInput
    // stamp the release afresh.
    up.Time = 0;
    DeliverInput(up);
}

}  // namespace zentra
