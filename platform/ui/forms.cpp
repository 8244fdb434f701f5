/*
 * Provides scrolling containers and the forms built on them, with focus, activation, closing and
 * modal running. Scrolling really moves the child controls, so a scroll range is worked out from
 * child positions plus the current offset. A form registers with its screen, which tracks the
 * active form and calls back to activate it. Showing a form without a parent creates its peers,
 * while a docked form hands focus requests to the top form. Event handlers may refocus, hide or
 * delete a form midway, so several methods check their state again after calling them. Released
 * forms are deleted later, by the event loop or by ProcessReleases().
 */
#include "platform/ui/forms.h"

#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace zentra {

namespace {
const TEnumInfo& formStyleInfo()
{
    static const TEnumInfo info{"TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}};
    return info;
}
const TEnumInfo& windowStateInfo()
{
    static const TEnumInfo info{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
    return info;
}
const TEnumInfo& positionInfo()
{
    static const TEnumInfo info{"TPosition",
                                {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                                 "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
    return info;
}

// Guards g_modalHandler, which all threads share. The list of released forms needs no lock because
// each thread has its own.
std::mutex g_modalMutex;
ui::ModalHandler g_modalHandler;
thread_local std::vector<TRef<TCustomForm>> t_released;

// Pixel sizes shared by NonClientInsets() and Paint(); both must use the same values or the drawn
// frame and the client area drift apart.
constexpr int kFrame = 3, kCaption = 22, kToolCaption = 16, kMenuBar = 19;
}  // namespace

void ui::SetModalHandler(ModalHandler handler)
{
    std::lock_guard lock(g_modalMutex);
    g_modalHandler = std::move(handler);
}

// Deletes the forms that Release() queued on the calling thread. The list is moved out first, so a
// release made by a destructor lands in the emptied list and waits for the next call instead of
// changing the vector under the loop. A reference whose form is already gone yields null, and
// deleting null does nothing.
void ui::ProcessReleases()
{
    auto pending = std::move(t_released);
    t_released.clear();
    for (auto& ref : pending)
        delete ref.get();
}

const TClassInfo* TControlScrollBar::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TControlScrollBar, TPersistent>("TControlScrollBar", [](PropBuilder<TControlScrollBar>& b) {
            b.Int("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement, "TScrollBarInc")
                .Int("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition)
                .Int("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange)
                .Bool("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible);
        });
    return info;
}

// Largest offset, 0 if everything fits. A range of 500 in a client size of 300 gives 200, plus
// kThickness when the other bar shows, since that bar covers part of the view. The other bar is
// judged by its range alone: asking its IsScrollBarVisible() would come back here and could
// recurse without end.
int TControlScrollBar::MaxPosition() const
{
    const int client = m_vertical ? m_control->ClientHeight() : m_control->ClientWidth();
    if (m_range <= client)
        return 0;
    const TControlScrollBar& other = m_vertical ? *m_control->m_horz : *m_control->m_vert;
    const int otherClient = m_vertical ? m_control->ClientWidth() : m_control->ClientHeight();
    const bool otherShown = other.m_visible && other.m_range > otherClient;
    return m_range - client + (otherShown ? kThickness : 0);
}

bool TControlScrollBar::IsScrollBarVisible() const
{
    return m_visible && MaxPosition() > 0;
}

// Clamps the position to the valid range and moves the children by the difference. Going from 0 to
// 50 gives a delta of -50, so they shift up or left by 50.
void TControlScrollBar::SetPosition(int position)
{
    m_control->computeRanges();
    position = std::clamp(position, 0, MaxPosition());
    int delta = m_position - position;
    if (!delta)
        return;
    // Stored before the children move, because computeRanges() adds this offset to their
    // positions; with the old value a recalculation after the move would give a wrong range.
    m_position = position;
    if (m_vertical)
        m_control->ScrollBy(0, delta);
    else
        m_control->ScrollBy(delta, 0);
    m_control->Changed(TPeerChange::Scroll);
}

void TControlScrollBar::SetVisible(bool on)
{
    m_visible = on;
    m_control->Changed(TPeerChange::Scroll);
}

// Setting the same position again clamps it to the new range. While AutoScroll is on,
// SetPosition() recomputes the ranges and so overrides the value given here.
void TControlScrollBar::SetRange(int range)
{
    m_range = std::max(range, 0);
    SetPosition(m_position);
}

const TClassInfo* TScrollingWinControl::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TScrollingWinControl, TWinControl>(
        "TScrollingWinControl", [](PropBuilder<TScrollingWinControl>& b) {
            // The null setters publish both bars without a way to replace them; they are created
            // with the container and live as long as it does.
            b.Bool("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll)
                .Object("HorzScrollBar", "TControlScrollBar", &TScrollingWinControl::HorzScrollBar,
                        static_cast<void (TScrollingWinControl::*)(TControlScrollBar*)>(nullptr))
                .Object("VertScrollBar", "TControlScrollBar", &TScrollingWinControl::VertScrollBar,
                        static_cast<void (TScrollingWinControl::*)(TControlScrollBar*)>(nullptr));
        });
    return info;
}

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner), m_horz(new TControlScrollBar(this, false)), m_vert(new TControlScrollBar(this, true))
{}

TScrollingWinControl::~TScrollingWinControl()
{
    Destroying();
}

void TScrollingWinControl::SetAutoScroll(bool on)
{
    m_autoScroll = on;
    UpdateScrollRange();
}

void TScrollingWinControl::ScrollBy(int dx, int dy)
{
    if (!dx && !dy)
        return;
    // Alignment is held off until all children have moved, so that none is realigned while its
    // siblings are still at their old places.
    DisableAlign();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
    EnableAlign();
    Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* control)
{
    if (!control || !ContainsControl(control) || control == this)
        return;
    // The control's rectangle in our client coordinates.
    TPoint tl = control->ClientToParent({0, 0}, this);
    // ClientToParent() maps the control's client origin, so its insets are subtracted to get the
    // outer corner.
    TRect nc = control->NonClientInsets();
    TRect r = Bounds(tl.X - nc.Left, tl.Y - nc.Top, control->Width(), control->Height());
    // The smaller of two distances keeps the near edge visible. In a client width of 200, a
    // control from 150 to 260 scrolls by min(60, 150) = 60, while one from 20 to 400 scrolls by
    // min(200, 20) = 20 and stops with its left edge at 0.
    if (r.Left < 0)
        m_horz->SetPosition(m_horz->Position() + r.Left);
    else if (r.Right > ClientWidth())
        m_horz->SetPosition(m_horz->Position() + std::min(r.Right - ClientWidth(), r.Left));
    if (r.Top < 0)
        m_vert->SetPosition(m_vert->Position() + r.Top);
    else if (r.Bottom > ClientHeight())
        m_vert->SetPosition(m_vert->Position() + std::min(r.Bottom - ClientHeight(), r.Top));
}

// Assigning each bar its own position clamps it again after the ranges change. If the position is
// 150 and the maximum falls to 100, the children move back by 50.
void TScrollingWinControl::UpdateScrollRange()
{
    computeRanges();
    m_horz->SetPosition(m_horz->m_position);
    m_vert->SetPosition(m_vert->m_position);
    Changed(TPeerChange::Scroll);
}

// Derives both ranges from the visible children. With AutoScroll off, the ranges set through
// SetRange() stay. It writes m_range directly, since SetRange() leads back here through
// SetPosition(). A child at Left -50 with width 100 and an offset of 50 still counts as reaching
// 100.
void TScrollingWinControl::computeRanges()
{
    if (!m_autoScroll)
        return;
    int right = 0, bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // Children that fill the client area say nothing about how much room is needed. For the
        // same reason the tests below leave out an aligned child in the direction where its place
        // follows the container.
        if (!c->Visible() || c->Align() == alClient)
            continue;
        // Positions are scrolled; the range counts from the unscrolled origin.
        if (c->Align() != alRight && c->Align() != alTop && c->Align() != alBottom)
            right = std::max(right, c->Left() + c->Width() + m_horz->m_position);
        if (c->Align() != alBottom && c->Align() != alLeft && c->Align() != alRight)
            bottom = std::max(bottom, c->Top() + c->Height() + m_vert->m_position);
    }
    m_horz->m_range = right;
    m_vert->m_range = bottom;
}

// The base class gets the wheel first, then the vertical bar, then the horizontal one. One notch
// is 120, so a delta of -120 with an increment of 8 raises the position by 24. Returns false when
// neither bar is visible.
bool TScrollingWinControl::MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    if (TWinControl::MouseWheel(shift, wheelDelta, mousePos))
        return true;
    computeRanges();
    TControlScrollBar* bar = m_vert->IsScrollBarVisible()   ? m_vert.get()
                             : m_horz->IsScrollBarVisible() ? m_horz.get()
                                                            : nullptr;
    if (!bar)
        return false;
    // Three increments per notch of the wheel.
    bar->SetPosition(bar->Position() - wheelDelta * 3 * bar->Increment() / 120);
    return true;
}

void TScrollingWinControl::AlignControls()
{
    // The children must be in their final places first, because the ranges are computed from their
    // bounds.
    TWinControl::AlignControls();
    UpdateScrollRange();
}

const TClassInfo* TCustomForm::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TCustomForm, TScrollingWinControl>("TCustomForm", [](PropBuilder<TCustomForm>& b) {
            b.Peer(peers::Form);
            b.Object("ActiveControl", "TWinControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
                .Enum("BorderStyle", BorderStyleInfo(), &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle)
                .Enum("FormStyle", formStyleInfo(), &TCustomForm::FormStyle, &TCustomForm::SetFormStyle)
                .Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
                .Object("Menu", "TMainMenu", &TCustomForm::Menu, &TCustomForm::SetMenu)
                .Int("ModalResult", &TCustomForm::ModalResult, &TCustomForm::SetModalResult, "TModalResult")
                .Enum("Position", positionInfo(), &TCustomForm::Position, &TCustomForm::SetPosition)
                .Enum("WindowState", windowStateInfo(), &TCustomForm::WindowState, &TCustomForm::SetWindowState)
                .Event("OnActivate", "TNotifyEvent", &TCustomForm::OnActivate)
                .Event("OnClose", "TCloseEvent", &TCustomForm::OnClose)
                .Event("OnCloseQuery", "TCloseQueryEvent", &TCustomForm::OnCloseQuery)
                .Event("OnDeactivate", "TNotifyEvent", &TCustomForm::OnDeactivate)
                .Event("OnHide", "TNotifyEvent", &TCustomForm::OnHide)
                .Event("OnPaint", "TNotifyEvent", &TCustomForm::OnPaint)
                .Event("OnShow", "TNotifyEvent", &TCustomForm::OnShow);
        });
    return info;
}

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner)
{
    m_screen = Screen();
    m_screen->addForm(this);
    // The first form the application owns is its main form.
    if (auto* app = dynamic_cast<TApplication*>(owner); app && !app->MainForm())
        app->SetMainForm(this);
    // A form starts hidden, unlike other controls.
    SetVisible(false);
    SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm()
{
    Destroying();
    // Leaves the screen's list before the peers are destroyed, so nothing set off by their
    // destruction finds this form there.
    if (m_screen)
        m_screen->removeForm(this);
    DestroyPeerTree();
}

// The menu is not owned by the form. SetMenu() asks for this notice, so that a menu deleted first
// does not leave a dangling pointer.
void TCustomForm::Notification(TComponent* component, TOperation operation)
{
    TScrollingWinControl::Notification(component, operation);
    if (operation == opRemove && component == m_menu) {
        m_menu = nullptr;
        Changed(TPeerChange::Menu);
    }
}

// Space taken by the frame, caption and menu bar; none for a borderless or docked form. A normal
// form with a filled menu has a top inset of 3 + 22 + 19 = 44, a tool window without one 3 + 16 =
// 19.
TRect TCustomForm::NonClientInsets() const
{
    if (m_borderStyle == bsNone || Parent())
        return {};
    bool tool = m_borderStyle == bsToolWindow || m_borderStyle == bsSizeToolWin;
    int menu = m_menu && m_menu->Items()->Count() > 0 ? kMenuBar : 0;
    return {kFrame, kFrame + (tool ? kToolCaption : kCaption) + menu, kFrame, kFrame};
}

bool TCustomForm::Showing() const
{
    return Visible() && (!Parent() || Parent()->Showing());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    // Read before the style changes, because the client size depends on the insets. Going from
    // bsNone to a normal frame with a client height of 200 makes the form 200 + 25 + 3 = 228 high.
    int cw = ClientWidth(), ch = ClientHeight();
    m_borderStyle = style;
    // The client area keeps its size; the outer size follows the frame.
    SetClientWidth(cw);
    SetClientHeight(ch);
}

void TCustomForm::SetWindowState(TWindowState state)
{
    if (state == m_windowState)
        return;
    m_windowState = state;
    Changed(TPeerChange::State);
}

void TCustomForm::SetMenu(TMainMenu* menu)
{
    if (menu == m_menu)
        return;
    // As with the border style, the client size is taken first, since a menu bar that appears or
    // goes changes the top inset.
    int cw = ClientWidth(), ch = ClientHeight();
    if (m_menu)
        RemoveFreeNotification(m_menu);
    m_menu = menu;
    if (menu)
        FreeNotification(menu);
    SetClientWidth(cw);
    SetClientHeight(ch);
    Changed(TPeerChange::Menu);
}

void TCustomForm::SetVisible(bool visible)
{
    // The base class sets the flag first, because CreatePeerTree() does nothing for a hidden form.
    TScrollingWinControl::SetVisible(visible);
    if (visible && !Parent())
        CreatePeerTree();
}

void TCustomForm::SetParent(TWinControl* parent)
{
    TScrollingWinControl::SetParent(parent);
    if (!parent && Visible())
        CreatePeerTree();  // undocked: a window of its own
}

void TCustomForm::VisibleChanged()
{
    if (Visible()) {
        // A form comes up with the focus on its active control, else on the first
        // control in tab order.
        if (!m_active && !Parent())
            if (TWinControl* first = FindNextControl(nullptr, true, true, false))
                FocusControl(first);
        if (OnShow)
            OnShow(this);
        // Visible() is tested again because an OnShow handler may have hidden the form.
        if (!Parent() && Visible())
            Activate();
    } else {
        if (OnHide)
            OnHide(this);
        // The next shown form of the screen takes over.
        if (m_screen && m_screen->ActiveForm() == this) {
            // Takes the first other visible, undocked form in the screen's order. If there is
            // none, the screen is left with no active form.
            TCustomForm* next = nullptr;
            for (int i = 0; i < m_screen->FormCount() && !next; ++i)
                if (TCustomForm* f = m_screen->Forms(i); f != this && f->Visible() && !f->Parent())
                    next = f;
            m_screen->SetActiveForm(next);
        }
    }
}

void TCustomForm::CreatePeerTree()
{
    if (Parent()) {
        TScrollingWinControl::CreatePeerTree();
        return;
    }
    // Does nothing if the window already exists, the form is hidden or peers cannot be made, so
    // repeated calls are harmless.
    if (m_peer || !Visible() || !ui::CanCreatePeers())
        return;
    // The form's own peer comes before those of its children, and it is told to become visible
    // only once they exist.
    m_peer = CreatePeer(this);
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->CreatePeerTree();
    if (m_peer)
        m_peer->Changed(TPeerChange::Visible);
    // The control the form chose before it had a window keeps the focus; the window
    // system would otherwise give it to the first control in tab order.
    if (TWinControl* active = m_active.get(); active && active->Peer())
        active->Peer()->SetFocus();
}

// Depth-first search in child order. A hidden or disabled container is skipped with everything
// inside it, so a button there never answers the dialog keys.
static TControl* findDialogButton(const TWinControl* parent, bool isDefault)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible() || !c->Enabled())
            continue;
        if (auto* b = dynamic_cast<TButton*>(c); b && (isDefault ? b->Default() : b->Cancel()))
            return b;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TControl* found = findDialogButton(w, isDefault))
                return found;
    }
    return nullptr;
}

TControl* TCustomForm::DialogButton(bool isDefault) const
{
    return findDialogButton(this, isDefault);
}

// Moves the form's focus; a null control clears it. From an edit in panel A to one in panel B, the
// order is: exit edit, exit A, enter B, enter edit. Containers that hold both controls see neither
// call.
void TCustomForm::FocusControl(TWinControl* control)
{
    // A form docked into another window: the top form keeps the focus.
    if (Parent()) {
        if (TCustomForm* top = GetParentForm(); top && top != this)
            top->FocusControl(control);
        return;
    }
    TWinControl* old = m_active.get();
    if (control == old)
        return;
    // Thrown before any state changes, so a refused request leaves the old focus in place.
    if (control && (control->GetParentForm() != this || !control->CanFocus()))
        throw EComponentError(QStringLiteral("Cannot focus a disabled or invisible window"));
    // Set before the handlers run. If one of them moves the focus, the nested call changes
    // m_active, and the checks below see this and stop.
    m_active = control;
    // Leave the old control and its containers up to the one shared with the new control.
    for (TWinControl* c = old; c && c != this && !(control && c->ContainsControl(control)); c = c->Parent()) {
        c->DoExit();
        if (m_active.get() != control)
            return;  // a handler moved the focus elsewhere
    }
    // Gathered from the inside out and then walked in reverse, so outer containers are entered
    // before the controls they hold.
    std::vector<TWinControl*> entered;
    for (TWinControl* c = control; c && c != this && !(old && c->ContainsControl(old)); c = c->Parent())
        entered.push_back(c);
    for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
        (*it)->DoEnter();
        if (m_active.get() != control)
            return;
    }
    // Told only after all exit and enter handlers have run without moving the focus again.
    if (m_screen)
        m_screen->activeControlChanged(this);
    // Containers that scroll bring the focused control into view.
    for (TWinControl* p = control ? control->Parent() : nullptr; p; p = p->Parent())
        if (auto* scroller = dynamic_cast<TScrollingWinControl*>(p); scroller && scroller->AutoScroll())
            scroller->ScrollInView(control);
    if (control && control->Peer())
        control->Peer()->SetFocus();
}

void TCustomForm::ControlRemoved(TWinControl* control)
{
    TWinControl* active = m_active.get();
    // Also covers an active control nested inside the removed one. The focus is just forgotten; no
    // exit handlers run.
    if (active && control->ContainsControl(active))
        m_active = nullptr;
}

void TCustomForm::Activate()
{
    if (m_isActive)
        return;
    // The screen deactivates the form active before and calls back here.
    if (m_screen && m_screen->ActiveForm() != this) {
        m_screen->SetActiveForm(this);
        return;
    }
    m_isActive = true;
    if (OnActivate)
        OnActivate(this);
}

void TCustomForm::Deactivate()
{
    if (!m_isActive)
        return;
    m_isActive = false;
    if (OnDeactivate)
        OnDeactivate(this);
}

// Closing is allowed unless a handler sets canClose to false.
bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

// Asks CloseQuery() first, then lets OnClose change the proposed action: minimize for an MDI
// child, hide for other forms. The modal branch only sets the result; ShowModal() then hides the
// form, and OnClose is not called.
void TCustomForm::Close()
{
    if (m_modal) {
        // A modal form closes by ending its modal loop.
        if (CloseQuery())
            SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = m_formStyle == fsMDIChild ? caMinimize : caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    case caNone: break;
    }
}

// Hides the form now and deletes it later, so it can be called from one of the form's own
// handlers. With an event loop on the application's thread a zero timer deletes it; otherwise it
// waits until this thread calls ProcessReleases(). The reference turns null if the form dies
// sooner.
void TCustomForm::Release()
{
    Hide();
    TRef<TCustomForm> self(this);
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread() && QAbstractEventDispatcher::instance()) {
        QTimer::singleShot(0, app, [self] { delete self.get(); });
        return;
    }
    t_released.push_back(self);
}

void TCustomForm::SetModalResult(TModalResult result)
{
    m_modalResult = result;
    Changed(TPeerChange::State);
}

// Shows the form and returns once it has a result, is hidden or deleted, or the application ends.
// An end without a result counts as mrCancel.
TModalResult TCustomForm::ShowModal()
{
    // A program that is ending asks nothing more: the dialog counts as cancelled.
    if (Application()->Terminated())
        return mrCancel;
    // Cleared before showing, or a result left from an earlier run would end this one at once.
    m_modalResult = mrNone;
    m_modal = true;
    TRef<TCustomForm> self(this);
    Show();
    if (m_peer) {
        QEventLoop loop;
        QTimer poll;
        // Checked every 20 ms rather than signalled, so the loop notices each way of ending,
        // including deletion. The reference is tested first because the other tests use the form.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!self || self->m_modalResult != mrNone || !self->Visible() || Application()->Terminated())
                loop.quit();
        });
        poll.start(20);
        loop.exec();
    } else {
        // Without a peer there is no window to wait on, so the registered handler stands in for
        // the user. It is copied under the lock and called outside it, so it may open another
        // modal form or replace the handler without deadlock. A result already set on the form
        // wins over the handler's return value.
        ui::ModalHandler handler;
        {
            std::lock_guard lock(g_modalMutex);
            handler = g_modalHandler;
        }
        TModalResult r = handler ? handler(this) : mrCancel;
        if (self && self->m_modalResult == mrNone)
            self->m_modalResult = r == mrNone ? mrCancel : r;
    }
    if (!self)
        return mrCancel;
    m_modal = false;
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel;
    // Copied before Hide(), whose OnHide handler could change the result or delete the form.
    TModalResult r = m_modalResult;
    Hide();
    return r;
}

void TCustomForm::PaintFace(TCanvas& canvas)
{
    m_canvas = &canvas;
    TScrollingWinControl::PaintFace(canvas);
    m_canvas = nullptr;
}

void TCustomForm::Paint(TCanvas& canvas)
{
    TRect nc = NonClientInsets();
    QPainter* p = canvas.Painter();
    if (nc.Top > 0) {
        // Frame and caption bar, then the menu bar.
        TRect outer = Bounds(0, 0, Width(), Height());
        canvas.Brush()->SetColor(clBtnFace);
        canvas.FillRect(outer);
        canvas.Frame3D(outer, cl3DLight, cl3DDkShadow, 1);
        canvas.Frame3D(outer, clBtnHighlight, clBtnShadow, 1);
        // Works the caption height back from the top inset: with a menu 44 - 3 - 19 = 22.
        int captionH = nc.Top - kFrame - (m_menu && m_menu->Items()->Count() > 0 ? kMenuBar : 0);
        TRect bar = Rect(kFrame, kFrame, Width() - kFrame, kFrame + captionH - 1);
        canvas.Brush()->SetColor(m_isActive || !Parent() ? clActiveCaption : clInactiveCaption);
        canvas.FillRect(bar);
        canvas.Font()->Assign(Font());
        canvas.Font()->SetStyle(FontStyle(fsBold));
        canvas.Font()->SetColor(clCaptionText);
        TRect textRect = bar.Inflated(-4, 0);
        canvas.DrawText(Caption(), textRect, dtSingleLine | dtVCenter | dtEndEllipsis | dtNoPrefix);
        // True only when a menu bar was subtracted above, which also means that m_menu is set.
        if (captionH < nc.Top - kFrame) {
            TRect menuBar = Rect(kFrame, kFrame + captionH, Width() - kFrame, nc.Top);
            canvas.Brush()->SetColor(clMenuBar);
            canvas.FillRect(menuBar);
            canvas.Font()->Assign(Font());
            canvas.Font()->SetColor(clMenuText);
            int x = menuBar.Left + 6;
            // Each visible title takes its text width plus 12 pixels and begins where the last one
            // ended; hidden items leave no gap.
            for (int i = 0; i < m_menu->Items()->Count(); ++i) {
                TMenuItem* item = m_menu->Items()->Items(i);
                if (!item->Visible())
                    continue;
                QString text = item->Caption();
                TRect r = Rect(x, menuBar.Top, x + canvas.TextWidth(text) + 12, menuBar.Bottom);
                canvas.DrawText(text, r, dtSingleLine | dtVCenter | dtCenter);
                x = r.Right;
            }
        }
    }
    // Shifts the origin to the client area, so the fill and the OnPaint handler draw from (0, 0)
    // whatever the frame size. The painter is restored afterwards.
    p->save();
    p->translate(nc.Left, nc.Top);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(Bounds(0, 0, ClientWidth(), ClientHeight()));
    canvas.Font()->Assign(Font());
    if (OnPaint)
        OnPaint(this);
    p->restore();
}

const TClassInfo* TForm::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TForm, TCustomForm>("TForm", [](auto&) {});
    return info;
}

// --- TScrollBox ---

const TClassInfo* TScrollBox::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TScrollBox, TScrollingWinControl>("TScrollBox", [](PropBuilder<TScrollBox>& b) {
            b.Enum("BorderStyle", BorderStyleInfo(), &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle);
        });
    return info;
}

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner)
{
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TFormBorderStyle style)
{
    // Any style other than bsNone is stored as a single border, since the box has just one kind of
    // frame.
    m_borderStyle = style == bsNone ? bsNone : bsSingle;
    Realign();
    Invalidate();
}

// The 2 pixels match the two one-pixel frames drawn in Paint(); change both together.
TRect TScrollBox::NonClientInsets() const
{
    return m_borderStyle == bsNone ? TRect{} : TRect{2, 2, 2, 2};
}

void TScrollBox::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(r);
    if (m_borderStyle != bsNone) {
        canvas.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
        canvas.Frame3D(r, cl3DDkShadow, cl3DLight, 1);
    }
}

}  // namespace zentra
