// Qt Widgets peers: each control of the model shown by a widget in interactive mode.
// Properties flow model -> widget through Changed(); what the user does in the widget
// flows back into the model, which fires the control's events. Here: the peer base, the
// painted peer, the window of a form, the input filter and menus; the peers of the
// standard controls are in qt_std_peers.cpp.

#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/focus_helper.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/qt_peer.h"
#include "platform/ui/qt_scroll_bars.h"
#include "platform/ui/window_placement.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QTextEdit>
#include <QThread>

#include <atomic>

namespace zentra {

TPoint ChildOrigin(const TWinControl* parent)
{
    if (!parent)
        return {};
    TRect nc = parent->NonClientInsets();
    if (auto* form = dynamic_cast<const TCustomForm*>(parent); form && !form->Parent()) {
        // A top-level form's widget is its client area plus the menu bar.
        int menu = form->Menu() && form->Menu()->Items()->Count() > 0 ? 19 : 0;
        return {0, menu};
    }
    return {nc.Left, nc.Top};
}

namespace {

std::atomic<bool> g_interactive{false};
QHash<const QWidget*, TControl*> g_widgetControls;  // main thread only

Qt::CursorShape toQtCursor(TCursor c)
{
    switch (c) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS:
    case crVSplit: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE:
    case crHSplit: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crAppStart: return Qt::BusyCursor;
    case crNo:
    case crNoDrop: return Qt::ForbiddenCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crNone: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
    }
}

// A widget that shows a control by painting the model's face.
class ModelWidget : public QWidget {
public:
    ModelWidget(TControl* control, QWidget* parent) : QWidget(parent), m_control(control) {}
    void Detach() { m_control = nullptr; }
    // True while the widget reports a change the window system made (a resize, a move, a
    // maximize) to the model: the model's change must not be pushed back at the window.
    bool Reporting() const { return m_reporting; }
    // The menu bar came or went in a window whose size the window manager holds: the
    // model's client area takes what the bar leaves, as after a resize.
    void SyncClientSize() { resizeEvent(nullptr); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_control)
            return;
        QPainter p(this);
        TCanvas canvas;
        canvas.Attach(&p);
        if (auto* form = dynamic_cast<TCustomForm*>(m_control); form && !form->Parent()) {
            TRect nc = form->NonClientInsets();
            TPoint o = ChildOrigin(form);
            p.translate(-nc.Left, -(nc.Top - o.Y));
        }
        m_control->PaintFace(canvas);
        canvas.Attach(nullptr);
    }
    void closeEvent(QCloseEvent* e) override
    {
        // The model decides: OnCloseQuery, OnClose and its action.
        if (auto* form = dynamic_cast<TCustomForm*>(m_control)) {
            e->ignore();
            form->Close();
        } else if (!m_control) {
            e->ignore();
        }
    }
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override
    {
        if (auto* form = dynamic_cast<TCustomForm*>(m_control); form && !form->Parent()) {
            if (e->type() == QEvent::WindowActivate)
                form->Activate();
            else if (e->type() == QEvent::WindowDeactivate)
                form->Deactivate();
        }
        return QWidget::event(e);
    }

private:
    // The top-level form this widget shows, or none.
    TCustomForm* topForm() const
    {
        auto* form = dynamic_cast<TCustomForm*>(m_control);
        return form && !form->Parent() && form->Peer() ? form : nullptr;
    }
    template <class F>
    void report(F f)
    {
        const bool outer = m_reporting;
        m_reporting = true;
        f();
        m_reporting = outer;
    }

    TControl* m_control;
    bool m_reporting = false;
};

// A menu item chosen in Qt's menus: a command that fails is reported as any user action's
// failure is; an exception let into Qt's event loop would end the program.
void ClickMenuItemFromQt(TMenuItem* item)
{
    if (!item)
        return;
    try {
        item->Click();
    } catch (const std::exception& e) {
        if (TApplication* app = Application())
            app->HandleException(e);
        else
            qWarning("Menu command failed: %s", e.what());
    }
}

}  // namespace

void QtPeer::ReportInputFailure()
{
    try {
        throw;
    } catch (const std::exception& e) {
        // The program's handler says it; without one (a bare component model) the warning
        // does, as a box nobody set up could block an event loop nobody watches.
        if (TApplication* app = Application(); app && app->OnException)
            app->HandleException(e);
        else
            qWarning("Input handler failed: %s", e.what());
    } catch (...) {
        qWarning("Input handler failed with an unknown error");
    }
}

QtPeer::QtPeer(TControl* control, QWidget* widget, bool nativeInput)
    : m_control(control), m_widget(widget), m_nativeInput(nativeInput)
{
    g_widgetControls.insert(widget, control);
    widget->setFocusPolicy(control->IsWinControl() && static_cast<TWinControl*>(control)->TabStop() ? Qt::StrongFocus
                                                                                                    : Qt::NoFocus);
    if (!nativeInput)
        widget->setMouseTracking(true);
}

QtPeer::~QtPeer()
{
    // The widget may be in the middle of delivering the event whose handler freed the
    // control: cut its links to the model now and free it from the event loop.
    m_context.reset();
    m_scrollBars.reset();
    g_widgetControls.remove(m_widget.data());
    if (QWidget* w = m_widget.data()) {
        if (auto* mw = dynamic_cast<ModelWidget*>(w))
            mw->Detach();
        w->hide();
        w->deleteLater();
    }
}

// Whether the focus is in a part of the control's own widget (the editor of a grid's cell,
// the line of a date box): the control holds it already, and taking it to the widget itself
// would close the editor or lose what the user types.
namespace {
bool focusInOwnPart(const TControl* control)
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (TControl* c = g_widgetControls.value(w, nullptr))
            return c == control;
    return false;
}
}  // namespace

void QtPeer::SetFocus()
{
    if (!m_widget || m_widget->hasFocus() || focusInOwnPart(m_control))
        return;
    // The model moves the focus for keys (Tab, Enter, the arrows between fields): the
    // window then shows focus frames as it does after Tab in the widgets themselves.
    m_widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    m_widget->setFocus(Qt::OtherFocusReason);
}

void LeaveFocusWith(TControl& helper, TControl* holder)
{
    QWidget* widget = helper.Peer() ? helper.Peer()->Widget() : nullptr;
    if (!widget)
        return;
    // Qt gives a click on a widget that takes no focus to the nearest parent that does (the
    // field's group): proxied to the holder, the click's focus goes to the holder, which
    // has it already.
    QWidget* other = holder && holder->Peer() ? holder->Peer()->Widget() : nullptr;
    if (other == widget)
        other = nullptr;
    widget->setFocusProxy(other);
    widget->setFocusPolicy(other ? Qt::ClickFocus : Qt::NoFocus);
}

void QtPeer::syncAll()
{
    for (auto what : {TPeerChange::Bounds, TPeerChange::Enabled, TPeerChange::Text, TPeerChange::Font,
                      TPeerChange::Color, TPeerChange::Items, TPeerChange::State, TPeerChange::Cursor,
                      TPeerChange::Hint, TPeerChange::Visible, TPeerChange::Scroll})
        Changed(what);
}

void QtPeer::Changed(TPeerChange what)
{
    if (!m_widget || m_syncing)
        return;
    m_syncing = true;
    apply(what);
    m_syncing = false;
}

void QtPeer::apply(TPeerChange what)
{
    QWidget* w = m_widget;
    switch (what) {
    case TPeerChange::Bounds: {
        TPoint o = ChildOrigin(m_control->Parent());
        w->setGeometry(m_control->Left() + o.X, m_control->Top() + o.Y, m_control->Width(), m_control->Height());
        break;
    }
    case TPeerChange::Visible: w->setVisible(m_control->Visible()); break;
    case TPeerChange::Enabled: w->setEnabled(m_control->Enabled()); break;
    case TPeerChange::Font:
        w->setFont(m_control->Font()->ToQFont());
        {
            QPalette pal = w->palette();
            pal.setColor(QPalette::WindowText, ToQColor(m_control->Font()->Color()));
            pal.setColor(QPalette::Text, ToQColor(m_control->Font()->Color()));
            w->setPalette(pal);
        }
        w->update();
        break;
    case TPeerChange::Color: {
        QPalette pal = w->palette();
        pal.setColor(m_nativeInput ? QPalette::Base : QPalette::Window, ToQColor(m_control->Color()));
        w->setPalette(pal);
        w->update();
        break;
    }
    case TPeerChange::Cursor: w->setCursor(toQtCursor(m_control->Cursor())); break;
    case TPeerChange::Redraw:
        if (auto* win = dynamic_cast<TWinControl*>(m_control))
            w->setUpdatesEnabled(!win->RedrawDisabled());
        break;
    case TPeerChange::Hint: w->setToolTip(m_control->ShowHint() ? m_control->Hint() : QString()); break;
    case TPeerChange::ZOrder:
        if (TWinControl* p = m_control->Parent()) {
            for (int i = 0; i < p->ControlCount(); ++i)
                if (p->Controls(i)->Peer())
                    p->Controls(i)->Peer()->Widget()->raise();
            p->Changed(TPeerChange::Scroll);  // the parent's bars stay above its children
        }
        break;
    case TPeerChange::Scroll:
        if (auto* scrolling = dynamic_cast<TScrollingWinControl*>(m_control)) {
            if (!m_scrollBars
                && (scrolling->HorzScrollBar()->IsScrollBarVisible()
                    || scrolling->VertScrollBar()->IsScrollBarVisible()))
                m_scrollBars = std::make_unique<ScrollBarOverlay>(*this, *scrolling, *w);
            if (m_scrollBars)
                m_scrollBars->Sync();
        }
        break;
    default: w->update(); break;
    }
}

namespace {

void ModelWidget::resizeEvent(QResizeEvent*)
{
    // The user or the window manager resized a top-level form: the model follows.
    TCustomForm* form = topForm();
    if (!form)
        return;
    TPoint o = ChildOrigin(form);
    if (width() != form->ClientWidth() || height() - o.Y != form->ClientHeight()) {
        report([&] {
            form->SetClientWidth(width());
            form->SetClientHeight(height() - o.Y);
        });
    }
}

void ModelWidget::moveEvent(QMoveEvent*)
{
    // A window of normal state moved by the user: the model's Left and Top follow (a
    // maximized window's place is the window manager's, not the form's).
    TCustomForm* form = topForm();
    if (!form || !isVisible() || windowState() != Qt::WindowNoState)
        return;
    const QPoint frame = pos();
    if (frame.x() != form->Left() || frame.y() != form->Top())
        report([&] { form->SetBounds(frame.x(), frame.y(), form->Width(), form->Height()); });
}

void ModelWidget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Maximized, minimized or restored by the window manager: the model's WindowState follows.
    TCustomForm* form = topForm();
    if (!form || e->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates s = windowState();
    const TWindowState state = s & Qt::WindowMinimized ? wsMinimized : s & Qt::WindowMaximized ? wsMaximized : wsNormal;
    if (state != form->WindowState())
        report([&] { form->SetWindowState(state); });
}

// A row of menu titles with an access letter ("&") each, for Alt plus that letter: a title
// that marks its own keeps it, the others take their first letter no title has taken.
QChar markedLetter(const QString& title)
{
    for (int i = 0; i + 1 < title.size(); ++i) {
        if (title[i] != u'&')
            continue;
        if (title[i + 1] != u'&')
            return title[i + 1].toLower();
        ++i;  // "&&" is a plain ampersand
    }
    return {};
}

QStringList withAccessLetters(const QStringList& titles)
{
    QSet<QChar> taken;
    for (const QString& title : titles)
        if (const QChar c = markedLetter(title); !c.isNull())
            taken.insert(c);
    QStringList result;
    for (const QString& title : titles) {
        QString marked = title;
        for (int i = 0; markedLetter(title).isNull() && i < title.size(); ++i) {
            const QChar c = title[i].toLower();
            if (c.isLetterOrNumber() && !taken.contains(c)) {
                taken.insert(c);
                marked = title.left(i) + u'&' + title.mid(i);
                break;
            }
        }
        result << marked;
    }
    return result;
}

class FormPeer : public QtPeer {
public:
    explicit FormPeer(TCustomForm* form) : QtPeer(form, new ModelWidget(form, nullptr), false), m_form(form)
    {
        m_widget->setAttribute(Qt::WA_DeleteOnClose, false);
        syncAll();
        rebuildMenu();
    }
    ~FormPeer() override
    {
        if (m_menuModel)
            m_menuModel->OnItemsChanged = nullptr;
    }

protected:
    void apply(TPeerChange what) override
    {
        if (what == TPeerChange::Menu) {
            rebuildMenu();
            return;
        }
        if (what == TPeerChange::Visible) {
            showOrHide();
            return;
        }
        // What the window system did is already the window's: the model's echo of it is
        // not pushed back.
        auto* widget = dynamic_cast<ModelWidget*>(m_widget.data());
        const bool echo = widget && widget->Reporting();
        if (what == TPeerChange::State) {
            if (echo)
                return;
            Qt::WindowStates s = m_form->WindowState() == wsMaximized   ? Qt::WindowMaximized
                                 : m_form->WindowState() == wsMinimized ? Qt::WindowMinimized
                                                                        : Qt::WindowNoState;
            m_widget->setWindowState(s);
            return;
        }
        if (what == TPeerChange::Bounds) {
            // A maximized or minimized window keeps its state (its bounds are the ones it
            // returns to), and a hidden one keeps the state it will be shown in.
            QWidget* w = m_widget;
            const Qt::WindowStates state = w->windowState();
            if (echo
                || (w->isVisible() && (state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))))
                return;
            // Left and Top place the frame (the title bar stays where it is asked to be);
            // the widget is the client area plus the menu bar.
            w->move(m_form->Left(), m_form->Top());
            w->resize(m_form->ClientWidth(), m_form->ClientHeight() + ChildOrigin(m_form).Y);
            if (!w->isVisible() && w->windowState() != state)
                w->setWindowState(state);
            return;
        }
        if (what == TPeerChange::Text)
            m_widget->setWindowTitle(m_form->Caption());
        QtPeer::apply(what);
    }

private:
    void showOrHide()
    {
        QWidget* w = m_widget;
        if (!m_form->Visible()) {
            w->hide();
            return;
        }
        if (w->isVisible())
            return;
        // Window kind, title bar buttons, modality and place are settled before the
        // window appears. Only a window of its own (single or sizeable border) offers
        // minimize and maximize; the system menu brings the close button.
        const TFormBorderStyle style = m_form->BorderStyle();
        const TBorderIcons icons = m_form->BorderIcons();
        Qt::WindowFlags flags = Qt::Window;
        if (style == bsDialog)
            flags = Qt::Dialog;
        else if (style == bsToolWindow || style == bsSizeToolWin)
            flags = Qt::Tool;
        if (style == bsNone) {
            flags |= Qt::FramelessWindowHint;
        } else {
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (icons & biSystemMenu)
                flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (style == bsSingle || style == bsSizeable) {
                if (icons & biMinimize)
                    flags |= Qt::WindowMinimizeButtonHint;
                if (icons & biMaximize)
                    flags |= Qt::WindowMaximizeButtonHint;
            }
        }
        if (m_form->FormStyle() == fsStayOnTop)
            flags |= Qt::WindowStaysOnTopHint;
        w->setWindowFlags(flags);
        w->setWindowModality(m_form->IsModal() ? Qt::ApplicationModal : Qt::NonModal);
        if (m_form->BorderStyle() == bsDialog || m_form->BorderStyle() == bsSingle
            || m_form->BorderStyle() == bsToolWindow)
            w->setFixedSize(w->size());
        TPosition pos = m_form->Position();
        // A form centred on its owner (or the main form) is a tool window of the window
        // the user works in: in front of it, centred on it, inside its screen.
        QWidget* parent = nullptr;
        if (pos == poMainFormCenter || pos == poOwnerFormCenter) {
            auto* owner = dynamic_cast<TCustomForm*>(m_form->Owner());
            if (pos == poMainFormCenter && Application())
                owner = Application()->MainForm();
            parent = ToolWindowParent(w, owner && owner != m_form && owner->Peer() ? owner->Peer()->Widget() : nullptr);
        }
        if (!m_placed && parent) {
            const QPoint at = ToolWindowPlace(w, parent);
            m_form->SetBounds(at.x(), at.y(), m_form->Width(), m_form->Height());
            apply(TPeerChange::Bounds);
        } else if (!m_placed
                   && (pos == poScreenCenter || pos == poDesktopCenter || pos == poMainFormCenter
                       || pos == poOwnerFormCenter)
                   && w->screen()) {
            QRect screen = w->screen()->availableGeometry();
            m_form->SetBounds(screen.center().x() - m_form->Width() / 2, screen.center().y() - m_form->Height() / 2,
                              m_form->Width(), m_form->Height());
            apply(TPeerChange::Bounds);
        }
        m_placed = true;
        apply(TPeerChange::State);  // new flags recreate the window: it opens in the form's state
        if (parent && !m_form->IsModal())
            ShowInFrontOf(w, parent);
        else if (QWidget* asking = m_form->IsModal() ? ToolWindowParent(w, parent) : nullptr;
                 asking && asking->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            // A modal form asked from a window kept on top of the others would open under it:
            // transient for that window, the window manager keeps it in front.
            ShowInFrontOf(w, asking);
        else
            w->show();
        if (TWinControl* active = m_form->ActiveControl(); active && active->Peer())
            active->Peer()->SetFocus();
    }
    bool m_placed = false;

    void addItems(QMenu* menu, TMenuItem* parent)
    {
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem* item = parent->Items(i);
            if (!item->Visible())
                continue;
            if (item->IsLine()) {
                menu->addSeparator();
                continue;
            }
            if (item->Count() > 0) {
                addItems(menu->addMenu(item->Caption()), item);
                continue;
            }
            addAction(menu, item);
        }
    }
    QAction* addAction(QWidget* where, TMenuItem* item)
    {
        QString text = item->Caption();
        if (item->ShortCut())
            text += u'\t' + ShortCutToText(item->ShortCut());
        auto* action = new QAction(text, where);
        action->setEnabled(item->Enabled());
        action->setCheckable(item->Checked() || item->AutoCheck() || item->RadioItem());
        action->setChecked(item->Checked());
        TRef<TMenuItem> ref(item);
        QObject::connect(action, &QAction::triggered, [ref] { ClickMenuItemFromQt(ref.get()); });
        where->addAction(action);
        return action;
    }
    void rebuildMenu()
    {
        if (m_menuModel && m_menuModel != m_form->Menu())
            m_menuModel->OnItemsChanged = nullptr;
        m_menuModel = m_form->Menu();
        // The old bar may be delivering the click that changed the items (an item that
        // opens a form the "Windows" list then names): it goes out of the window now and is
        // freed once that event is over.
        if (QMenuBar* old = m_menuBar.data()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
            m_menuBar = nullptr;
        }
        // An empty menu filled later (a main menu made again) gets its bar then.
        if (m_menuModel)
            m_menuModel->OnItemsChanged = [this] { rebuildMenu(); };
        if (!m_menuModel || m_menuModel->Items()->Count() == 0) {
            placeClientArea();
            return;
        }
        m_menuBar = new QMenuBar(m_widget);
        TMenuItem* root = m_menuModel->Items();
        QStringList titles;
        for (int i = 0; i < root->Count(); ++i)
            if (root->Items(i)->Visible())
                titles << root->Items(i)->Caption();
        titles = withAccessLetters(titles);
        for (int i = 0, shown = 0; i < root->Count(); ++i) {
            TMenuItem* item = root->Items(i);
            if (!item->Visible())
                continue;
            const QString title = titles.value(shown++);
            if (item->Count() > 0)
                addItems(m_menuBar->addMenu(title), item);
            else
                addAction(m_menuBar, item)->setText(title);
        }
        // F10 opens the first menu, as on the other desktops' windows.
        if (!m_menuKey) {
            m_menuKey = new QShortcut(QKeySequence(Qt::Key_F10), m_widget);
            QObject::connect(m_menuKey, &QShortcut::activated, m_widget, [this] {
                if (QMenuBar* bar = m_menuBar.data(); bar && !bar->actions().isEmpty())
                    bar->setActiveAction(bar->actions().first());
            });
        }
        m_menuBar->setGeometry(0, 0, m_form->ClientWidth(), 19);
        m_menuBar->show();
        placeClientArea();
    }
    // The client area starts under the menu bar, or at the top without one. When that
    // changes, the controls on the form stand there again though their own bounds stayed
    // (a main menu made again empties and refills its items); a window the window manager
    // sizes keeps its size, any other keeps its client area's.
    void placeClientArea()
    {
        const int origin = ChildOrigin(m_form).Y;
        if (origin == m_origin)
            return;
        m_origin = origin;
        QWidget* w = m_widget;
        auto* widget = dynamic_cast<ModelWidget*>(w);
        if (widget && w->isVisible()
            && (w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
            widget->SyncClientSize();
        else
            apply(TPeerChange::Bounds);
        // The bar's coming or going changed the client area under the aligned controls.
        m_form->Realign();
        for (int i = 0; i < m_form->ControlCount(); ++i)
            if (TControlPeer* peer = m_form->Controls(i)->Peer())
                peer->Changed(TPeerChange::Bounds);
    }
    int m_origin = 0;
    TCustomForm* m_form;
    TRef<TMainMenu> m_menuModel;
    QPointer<QMenuBar> m_menuBar;
    QPointer<QShortcut> m_menuKey;
};

// --- input: the application-wide filter in front of every widget ---

TShiftState shiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons = Qt::NoButton)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier)
        s |= ShiftBit(ssShift);
    if (m & Qt::ControlModifier)
        s |= ShiftBit(ssCtrl);
    if (m & Qt::AltModifier)
        s |= ShiftBit(ssAlt);
    if (buttons & Qt::LeftButton)
        s |= ShiftBit(ssLeft);
    if (buttons & Qt::RightButton)
        s |= ShiftBit(ssRight);
    if (buttons & Qt::MiddleButton)
        s |= ShiftBit(ssMiddle);
    return s;
}

// A letter of the Greek layout comes as the key it sits on, as the Latin letter's key
// (a Greek user's typing searches and edits like anyone's). Indexed from capital alpha.
quint16 greekLetterKey(int key)
{
    static constexpr char kLatinKeys[] = "ABGDEZHUIKLMNJOPR STYFXCV";  // Α … Ω, no capital final sigma
    const int index = key - 0x391;
    if (index < 0 || index >= int(sizeof kLatinKeys) - 1 || kLatinKeys[index] == ' ')
        return 0;
    return quint16(kLatinKeys[index]);
}

// A mark of the main block comes as the key it sits on, as the desktop's key codes name it
// (a US keyboard's; a shifted digit's mark as its digit): a quote, "%" or "_" typed into a
// field reaches the field's key filters as a letter does, and its list searches with it.
quint16 markKeyOf(int key, bool keypad)
{
    switch (key) {
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Period:
    case Qt::Key_Greater: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: return 0;
    }
}

quint16 vkOf(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's plus and minus are keys of their own, apart from the main block's.
    if (key == Qt::Key_Plus || key == Qt::Key_Minus) {
        const bool keypad = modifiers & Qt::KeypadModifier;
        if (key == Qt::Key_Plus)
            return keypad ? VK_ADD : VK_OEM_PLUS;
        return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint16(key);
    if (const quint16 greek = greekLetterKey(key))
        return greek;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return quint16(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return quint16(VK_F1 + (key - Qt::Key_F1));
    if (const quint16 mark = markKeyOf(key, modifiers.testFlag(Qt::KeypadModifier)))
        return mark;
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

int qtKeyOf(quint16 vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk;
    if (vk >= VK_F1 && vk <= VK_F1 + 23)
        return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_SNAPSHOT: return Qt::Key_Print;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_ADD:
    case VK_OEM_PLUS: return Qt::Key_Plus;
    case VK_SUBTRACT:
    case VK_OEM_MINUS: return Qt::Key_Minus;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_DECIMAL:
    case VK_OEM_PERIOD: return Qt::Key_Period;
    case VK_DIVIDE:
    case VK_OEM_2: return Qt::Key_Slash;
    case VK_OEM_1: return Qt::Key_Semicolon;
    case VK_OEM_COMMA: return Qt::Key_Comma;
    case VK_OEM_3: return Qt::Key_QuoteLeft;
    case VK_OEM_4: return Qt::Key_BracketLeft;
    case VK_OEM_5: return Qt::Key_Backslash;
    case VK_OEM_6: return Qt::Key_BracketRight;
    case VK_OEM_7: return Qt::Key_Apostrophe;
    default: return Qt::Key_unknown;
    }
}

// The control a widget belongs to (its own or the nearest mapped ancestor's) and the
// widget that shows that control.
TControl* controlFor(QObject* obj, QWidget** shown)
{
    for (auto* w = qobject_cast<QWidget*>(obj); w; w = w->parentWidget())
        if (TControl* c = g_widgetControls.value(w, nullptr)) {
            if (shown)
                *shown = w;
            return c;
        }
    return nullptr;
}

bool nativeInputOf(TControl* c)
{
    auto* peer = dynamic_cast<QtPeer*>(c->Peer());
    return peer && peer->NativeInput();
}

bool nativeClicksOf(TControl* c)
{
    auto* peer = dynamic_cast<QtPeer*>(c->Peer());
    return peer && !peer->ClicksFromMouse();
}

// Ctrl+A, Ctrl+C and their like type no letter, whatever text their event carries (a
// control character on X, the letter where a platform reports it), as Qt's own fields take
// them: a number field must not refuse Ctrl+A as the letter "a". AltGr, reported as
// Ctrl+Alt, still types.
bool isControlChord(Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    return held == Qt::ControlModifier || held == (Qt::ControlModifier | Qt::ShiftModifier);
}

// The text selected in the field that has the focus when a right press comes: the press
// takes the focus away for a moment, and a line edit losing it drops its selection.
struct HeldSelection {
    QPointer<QLineEdit> line;
    int start = -1, length = 0, cursor = 0;
};
HeldSelection& heldSelection()
{
    static HeldSelection held;
    return held;
}

void rememberSelectionBeforeRightPress()
{
    HeldSelection& held = heldSelection();
    held = {};
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!line)
        return;
    held.line = line;
    held.start = line->selectionStart();
    held.length = int(line->selectedText().size());
    held.cursor = line->cursorPosition();
}

class InputFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        // A right press reaches the window before the widget under it takes the focus.
        if (event->type() == QEvent::MouseButtonPress && !obj->isWidgetType()
            && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            rememberSelectionBeforeRightPress();
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel: break;
        default: return false;
        }
        if (m_bypass || !obj->isWidgetType())
            return false;
        // A pop-up's keys are its own: Enter in a combo's open list chooses, rather than
        // stepping to the next field as Enter in the combo would.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            && static_cast<QWidget*>(obj)->window()->windowType() == Qt::Popup)
            return false;
        // Key and mouse events climb to parent widgets; the model sees each once.
        if (climbing(obj, static_cast<QInputEvent*>(event)))
            return false;
        QWidget* shown = nullptr;
        TControl* control = controlFor(obj, &shown);
        if (!control)
            return false;
        try {
            return handle(static_cast<QWidget*>(obj), shown, control, event);
        } catch (...) {
            QtPeer::ReportInputFailure();
            return true;
        }
    }

private:
    bool handle(QWidget* receiver, QWidget* shown, TControl* control, QEvent* event)
    {
        bool native = nativeInputOf(control);
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* ke = static_cast<QKeyEvent*>(event);
            TAppMessage m;
            m.Kind = event->type() == QEvent::KeyPress ? TAppMessageKind::KeyDown : TAppMessageKind::KeyUp;
            m.Key = vkOf(ke->key(), ke->modifiers());
            m.Shift = shiftOf(ke->modifiers());
            if (ke->key() == Qt::Key_Backtab)
                m.Shift |= ShiftBit(ssShift);
            m.Target = control;
            m.Time = qint64(ke->timestamp());
            quint16 original = m.Key;
            if (m.Key && DeliverInput(m, native))
                return true;
            if (m.Key != original) {
                resend(receiver, ke, m.Key, m.Shift);
                return true;
            }
            if (event->type() != QEvent::KeyPress || ke->text().isEmpty() || ke->text()[0].unicode() < 32
                || isControlChord(ke->modifiers()))
                return false;
            TAppMessage c;
            c.Kind = TAppMessageKind::Char;
            c.Char = ke->text()[0];
            c.Shift = m.Shift;
            c.Target = control;
            c.Time = m.Time;
            QChar before = c.Char;
            if (DeliverInput(c, native))
                return true;
            if (c.Char != before) {
                QKeyEvent rewritten(QEvent::KeyPress, ke->key(), ke->modifiers(), QString(c.Char));
                sendBypassing(receiver, &rewritten);
                return true;
            }
            return false;
        }
        TAppMessage m;
        m.Target = control;
        if (event->type() == QEvent::Wheel) {
            auto* we = static_cast<QWheelEvent*>(event);
            QPoint p = pointIn(shown, receiver, we->position(), we->globalPosition());
            m.Kind = TAppMessageKind::MouseWheel;
            m.WheelDelta = we->angleDelta().y();
            m.Shift = shiftOf(we->modifiers(), we->buttons());
            m.X = p.x();
            m.Y = p.y();
            return DeliverInput(m, native);
        }
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = pointIn(shown, receiver, me->position(), me->globalPosition());
        // The release that ends a drag comes to the widget that took the press (the window
        // system holds the pointer for it); what is dragged is dropped where the pointer is.
        if (event->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && AppDrag::Source())
            if (QWidget* under = QApplication::widgetAt(me->globalPosition().toPoint())) {
                QWidget* underShown = nullptr;
                if (TControl* dropOn = controlFor(under, &underShown)) {
                    m.Target = control = dropOn;
                    p = underShown->mapFromGlobal(me->globalPosition().toPoint());
                }
            }
        m.X = p.x();
        m.Y = p.y();
        m.Shift = shiftOf(me->modifiers(), me->buttons());
        m.Button = me->button() == Qt::RightButton ? mbRight : me->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
        switch (event->type()) {
        case QEvent::MouseButtonPress: m.Kind = TAppMessageKind::MouseDown; break;
        case QEvent::MouseButtonRelease: m.Kind = TAppMessageKind::MouseUp; break;
        case QEvent::MouseButtonDblClick: m.Kind = TAppMessageKind::MouseDblClick; break;
        default: m.Kind = TAppMessageKind::MouseMove; break;
        }
        return DeliverInput(m, nativeClicksOf(control));
    }

    // The event's point in the frame of the widget that shows its control. The receiver is
    // that widget, a child of it (a menu bar) or a window of its own (a menu's pop-up).
    static QPoint pointIn(QWidget* shown, QWidget* receiver, QPointF local, QPointF global)
    {
        if (receiver == shown || shown->isAncestorOf(receiver))
            return receiver->mapTo(shown, local.toPoint());
        return shown->mapFromGlobal(global.toPoint());
    }

    void resend(QWidget* receiver, QKeyEvent* ke, quint16 vk, TShiftState shift)
    {
        Qt::KeyboardModifiers mods;
        if (shift & ShiftBit(ssShift))
            mods |= Qt::ShiftModifier;
        if (shift & ShiftBit(ssCtrl))
            mods |= Qt::ControlModifier;
        if (shift & ShiftBit(ssAlt))
            mods |= Qt::AltModifier;
        QKeyEvent rewritten(ke->type(), qtKeyOf(vk), mods);
        // The rewritten key goes through the model again (a Tab moves the focus there).
        TAppMessage m;
        m.Kind = ke->type() == QEvent::KeyPress ? TAppMessageKind::KeyDown : TAppMessageKind::KeyUp;
        m.Key = vk;
        m.Shift = shift;
        m.Target = controlFor(receiver, nullptr);
        m.Time = qint64(ke->timestamp());
        m_bypass = true;
        bool consumed = false;
        try {
            consumed = m.Target && DeliverInput(m, nativeInputOf(m.Target));
        } catch (...) {
            m_bypass = false;
            throw;
        }
        if (!consumed)
            QApplication::sendEvent(receiver, &rewritten);
        m_bypass = false;
    }

    void sendBypassing(QWidget* receiver, QEvent* e)
    {
        m_bypass = true;
        QApplication::sendEvent(receiver, e);
        m_bypass = false;
    }

    // A key event climbs as itself; a mouse or wheel event as a copy for each parent, with
    // the same time and screen point. Either way it is handed to an ancestor of the widget
    // that had it: a new key event may sit at the address of the last one and carry its
    // millisecond (a scanner's burst of keys, a key after its modifier), and is the model's.
    bool climbing(QObject* obj, QInputEvent* event)
    {
        const QPointF global = event->isPointerEvent()
                                   ? static_cast<QPointerEvent*>(event)->points().value(0).globalPosition()
                                   : QPointF();
        const bool same = event->timestamp() == m_lastTime && event->type() == m_lastType;
        const bool toAncestor =
            m_lastReceiver && obj != m_lastReceiver && obj->isWidgetType() && m_lastReceiver->isWidgetType()
            && static_cast<QWidget*>(obj)->isAncestorOf(static_cast<QWidget*>(m_lastReceiver.data()));
        const bool climbs =
            same && toAncestor && (event == m_lastEvent || (event->isPointerEvent() && global == m_lastGlobal));
        m_lastEvent = event;
        m_lastTime = event->timestamp();
        m_lastType = event->type();
        m_lastGlobal = global;
        m_lastReceiver = obj;
        return climbs;
    }

    bool m_bypass = false;
    QEvent* m_lastEvent = nullptr;
    quint64 m_lastTime = 0;
    QEvent::Type m_lastType = QEvent::None;
    QPointF m_lastGlobal;
    QPointer<QObject> m_lastReceiver;
};

InputFilter* g_filter = nullptr;

// Whether `widget` takes typing: a right press there focuses it, as an edit control of the
// window system does, and its menu's Copy and Paste act on it.
bool takesTyping(const QWidget* widget)
{
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
           || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// A right press opens a menu; it does not take the caret from the field the user is in
// (the form's background, a panel or a button would: Qt focuses a widget pressed with any
// button). The focus goes back where it was, so the menu's Copy and Paste act on that
// field and the keys typed after the menu reach it. True when it did.
bool keepFocusFromRightPress(QWidget* old, QWidget* now)
{
    static bool restoring = false;
    if (restoring || !old || !now || QGuiApplication::mouseButtons() != Qt::RightButton || takesTyping(now)
        || old->window() != now->window() || !controlFor(now, nullptr))
        return false;
    restoring = true;
    old->setFocus(Qt::PopupFocusReason);
    restoring = false;
    HeldSelection& held = heldSelection();
    if (held.line == old) {
        if (held.start >= 0)
            held.line->setSelection(held.start, held.length);
        else
            held.line->setCursorPosition(held.cursor);
    }
    return true;
}

void installInputFilter()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || g_filter)
        return;
    g_filter = new InputFilter;
    g_filter->setParent(app);
    app->installEventFilter(g_filter);
    // The user moved the focus in the widgets: the model's form follows.
    QObject::connect(app, &QApplication::focusChanged, g_filter, [](QWidget* old, QWidget* now) {
        if (keepFocusFromRightPress(old, now))
            return;
        TControl* c = controlFor(now, nullptr);
        auto* win = dynamic_cast<TWinControl*>(c);
        if (!win)
            return;
        TCustomForm* form = win->GetParentForm();
        if (!form || form == win || form->ActiveControl() == win)
            return;
        try {
            if (win->CanFocus())
                form->FocusControl(win);
        } catch (const std::exception&) {
            // The widgets already moved the focus; the model only failed to follow, and
            // the next focus change brings it in step again.
        }
        form->Activate();
    });
}

}  // namespace

void ui::SetInteractive(bool on)
{
    g_interactive = on;
    if (on && CanCreatePeers())
        installInputFilter();
}

bool ui::IsInteractive()
{
    return g_interactive;
}

bool ui::CanCreatePeers()
{
    if (!g_interactive)
        return false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

TControl* ControlOfWidget(const QWidget* widget)
{
    return g_widgetControls.value(widget, nullptr);
}

std::unique_ptr<TControlPeer> CreatePeer(TControl* control)
{
    if (!ui::CanCreatePeers())
        return nullptr;
    TWinControl* parent = control->Parent();
    QWidget* parentWidget = parent && parent->Peer() ? parent->Peer()->Widget() : nullptr;
    if (parent && !parentWidget)
        return nullptr;
    TPeerFactory make = control->ClassInfo()->PeerFactory();
    return make ? make(control, parentWidget) : nullptr;
}

std::unique_ptr<TControlPeer> peers::Painted(TControl* control, QWidget* parent)
{
    if (!parent)
        return nullptr;
    auto peer = std::make_unique<QtPeer>(control, new ModelWidget(control, parent), false);
    peer->syncAll();
    return peer;
}

std::unique_ptr<TControlPeer> peers::Form(TControl* control, QWidget* parent)
{
    // A docked form is shown like any other control; a form without a parent is a window.
    if (control->Parent())
        return Painted(control, parent);
    return std::make_unique<FormPeer>(static_cast<TCustomForm*>(control));
}

bool PostInputToPeer(const TAppMessage& m)
{
    QWidget* w = m.Target && m.Target->Peer() ? m.Target->Peer()->Widget() : nullptr;
    if (!w || (m.Kind != TAppMessageKind::KeyDown && m.Kind != TAppMessageKind::KeyUp))
        return false;
    Qt::KeyboardModifiers mods;
    if (m.Shift & ShiftBit(ssShift))
        mods |= Qt::ShiftModifier;
    if (m.Shift & ShiftBit(ssCtrl))
        mods |= Qt::ControlModifier;
    if (m.Shift & ShiftBit(ssAlt))
        mods |= Qt::AltModifier;
    auto type = m.Kind == TAppMessageKind::KeyDown ? QEvent::KeyPress : QEvent::KeyRelease;
    QApplication::postEvent(w, new QKeyEvent(type, qtKeyOf(m.Key), mods));
    return true;
}

// --- menus and dialogs ---

static void fillMenu(QMenu* menu, TMenuItem* parent)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible())
            continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            fillMenu(menu->addMenu(item->Caption()), item);
            continue;
        }
        QString text = item->Caption();
        if (item->ShortCut())
            text += u'\t' + ShortCutToText(item->ShortCut());
        QAction* a = menu->addAction(text);
        a->setEnabled(item->Enabled());
        a->setCheckable(item->Checked() || item->AutoCheck() || item->RadioItem());
        a->setChecked(item->Checked());
        TRef<TMenuItem> ref(item);
        QObject::connect(a, &QAction::triggered, [ref] { ClickMenuItemFromQt(ref.get()); });
    }
}

void ShowPopupMenuPeer(TPopupMenu* menu, int x, int y)
{
    if (!ui::CanCreatePeers())
        return;
    QMenu qmenu;
    fillMenu(&qmenu, menu->Items());
    qmenu.exec(QPoint(x, y));
}

}  // namespace zentra
