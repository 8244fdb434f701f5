// Qt Widgets peers: each control of the model shown by a widget in interactive mode.
// Properties flow model -> widget through Changed(); what the user does in the widget
// flows back into the model, which fires the control's events.

#include "platform/ui/app_hook.h"
#include "platform/ui/canvas.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QThread>

#include <atomic>

namespace zentra {

namespace {

std::atomic<bool> g_interactive{false};
QHash<const QWidget*, TControl*> g_widgetControls;   // main thread only

Qt::CursorShape toQtCursor(TCursor c)
{
    switch (c) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: case crVSplit: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: case crHSplit: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crAppStart: return Qt::BusyCursor;
    case crNo: case crNoDrop: return Qt::ForbiddenCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crNone: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
    }
}

// Offset of a parent's children inside the parent's widget.
TPoint childOrigin(const TWinControl* parent)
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

// A widget that shows a control by painting the model's face.
class ModelWidget : public QWidget {
public:
    ModelWidget(TControl* control, QWidget* parent) : QWidget(parent), m_control(control) {}
    void Detach() { m_control = nullptr; }
    // True while the widget reports a change the window system made (a resize, a move, a
    // maximize) to the model: the model's change must not be pushed back at the window.
    bool Reporting() const { return m_reporting; }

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
            TPoint o = childOrigin(form);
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

class QtPeer : public TControlPeer {
public:
    QtPeer(TControl* control, QWidget* widget, bool nativeInput)
        : m_control(control), m_widget(widget), m_nativeInput(nativeInput)
    {
        g_widgetControls.insert(widget, control);
        widget->setFocusPolicy(control->IsWinControl() && static_cast<TWinControl*>(control)->TabStop()
                                   ? Qt::StrongFocus
                                   : Qt::NoFocus);
        if (!nativeInput)
            widget->setMouseTracking(true);
    }
    ~QtPeer() override
    {
        // The widget may be in the middle of delivering the event whose handler freed the
        // control: cut its links to the model now and free it from the event loop.
        m_context.reset();
        g_widgetControls.remove(m_widget.data());
        if (QWidget* w = m_widget.data()) {
            if (auto* mw = dynamic_cast<ModelWidget*>(w))
                mw->Detach();
            w->hide();
            w->deleteLater();
        }
    }

    QWidget* Widget() const override { return m_widget; }
    bool NativeInput() const { return m_nativeInput; }
    // Whether a press and release of the mouse make a click in the model; buttons, check
    // boxes and lists report their clicks from the widget's own signals instead.
    bool ClicksFromMouse() const { return !m_nativeInput || m_clicksFromMouse; }

    void SetFocus() override
    {
        if (m_widget && !m_widget->hasFocus())
            m_widget->setFocus(Qt::OtherFocusReason);
    }

    void syncAll()
    {
        for (auto what : {TPeerChange::Bounds, TPeerChange::Enabled, TPeerChange::Text, TPeerChange::Font,
                          TPeerChange::Color, TPeerChange::Items, TPeerChange::State, TPeerChange::Cursor,
                          TPeerChange::Hint, TPeerChange::Visible})
            Changed(what);
    }

    // Runs a model call made for the user's input; the call may free the peer itself.
    template <class F>
    void fromUser(F f)
    {
        QPointer<QObject> alive = m_context.get();
        m_syncing = true;
        f();
        if (alive)
            m_syncing = false;
    }

    void Changed(TPeerChange what) override
    {
        if (!m_widget || m_syncing)
            return;
        m_syncing = true;
        apply(what);
        m_syncing = false;
    }

protected:
    virtual void apply(TPeerChange what)
    {
        QWidget* w = m_widget;
        switch (what) {
        case TPeerChange::Bounds: {
            if (auto* form = dynamic_cast<TCustomForm*>(m_control); form && !form->Parent()) {
                // What the window system did is already the window's; a maximized or
                // minimized window keeps its state (its bounds are the ones it returns
                // to), and a hidden one keeps the state it will be shown in.
                if (auto* mw = dynamic_cast<ModelWidget*>(w); mw && mw->Reporting())
                    break;
                const Qt::WindowStates state = w->windowState();
                if (w->isVisible() && (state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
                    break;
                // Left and Top place the frame (the title bar stays where it is asked to
                // be); the widget is the client area with the menu bar.
                TPoint o = childOrigin(form);
                w->move(form->Left(), form->Top());
                w->resize(form->ClientWidth(), form->ClientHeight() + o.Y);
                if (!w->isVisible() && w->windowState() != state)
                    w->setWindowState(state);
            } else {
                TPoint o = childOrigin(m_control->Parent());
                w->setGeometry(m_control->Left() + o.X, m_control->Top() + o.Y, m_control->Width(), m_control->Height());
            }
            break;
        }
        case TPeerChange::Visible:
            w->setVisible(m_control->Visible());
            break;
        case TPeerChange::Enabled:
            w->setEnabled(m_control->Enabled());
            break;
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
        case TPeerChange::Cursor:
            w->setCursor(toQtCursor(m_control->Cursor()));
            break;
        case TPeerChange::Redraw:
            if (auto* win = dynamic_cast<TWinControl*>(m_control))
                w->setUpdatesEnabled(!win->RedrawDisabled());
            break;
        case TPeerChange::Hint:
            w->setToolTip(m_control->ShowHint() ? m_control->Hint() : QString());
            break;
        case TPeerChange::ZOrder:
            if (TWinControl* p = m_control->Parent())
                for (int i = 0; i < p->ControlCount(); ++i)
                    if (p->Controls(i)->Peer())
                        p->Controls(i)->Peer()->Widget()->raise();
            break;
        case TPeerChange::Text:
            if (auto* form = dynamic_cast<TCustomForm*>(m_control); form && !form->Parent())
                w->setWindowTitle(form->Caption());
            w->update();
            break;
        default:
            w->update();
            break;
        }
    }

    TControl* m_control;
    QPointer<QWidget> m_widget;
    // Context of the widget's signal connections: they end with the peer.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    bool m_nativeInput;
    bool m_clicksFromMouse = false;
    bool m_syncing = false;
};

void ModelWidget::resizeEvent(QResizeEvent*)
{
    // The user or the window manager resized a top-level form: the model follows.
    TCustomForm* form = topForm();
    if (!form)
        return;
    TPoint o = childOrigin(form);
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
    const TWindowState state = s & Qt::WindowMinimized   ? wsMinimized
                               : s & Qt::WindowMaximized ? wsMaximized
                                                         : wsNormal;
    if (state != form->WindowState())
        report([&] { form->SetWindowState(state); });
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
        if (what == TPeerChange::State) {
            if (auto* mw = dynamic_cast<ModelWidget*>(m_widget.data()); mw && mw->Reporting())
                return;
            Qt::WindowStates s = m_form->WindowState() == wsMaximized   ? Qt::WindowMaximized
                                 : m_form->WindowState() == wsMinimized ? Qt::WindowMinimized
                                                                        : Qt::WindowNoState;
            m_widget->setWindowState(s);
            return;
        }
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
        // Window kind, modality and place are settled before the window appears.
        Qt::WindowFlags flags = Qt::Window;
        if (m_form->BorderStyle() == bsDialog)
            flags = Qt::Dialog;
        else if (m_form->BorderStyle() == bsToolWindow || m_form->BorderStyle() == bsSizeToolWin)
            flags = Qt::Tool;
        else if (m_form->BorderStyle() == bsNone)
            flags |= Qt::FramelessWindowHint;
        if (m_form->FormStyle() == fsStayOnTop)
            flags |= Qt::WindowStaysOnTopHint;
        w->setWindowFlags(flags);
        w->setWindowModality(m_form->IsModal() ? Qt::ApplicationModal : Qt::NonModal);
        if (m_form->BorderStyle() == bsDialog || m_form->BorderStyle() == bsSingle ||
            m_form->BorderStyle() == bsToolWindow)
            w->setFixedSize(w->size());
        TPosition pos = m_form->Position();
        if (!m_placed && (pos == poScreenCenter || pos == poDesktopCenter || pos == poMainFormCenter ||
                          pos == poOwnerFormCenter) && w->screen()) {
            QRect screen = w->screen()->availableGeometry();
            m_form->SetBounds(screen.center().x() - m_form->Width() / 2, screen.center().y() - m_form->Height() / 2,
                              m_form->Width(), m_form->Height());
            apply(TPeerChange::Bounds);
        }
        m_placed = true;
        apply(TPeerChange::State);  // new flags recreate the window: it opens in the form's state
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
        QObject::connect(action, &QAction::triggered, [ref] {
            if (ref)
                ref->Click();
        });
        where->addAction(action);
        return action;
    }
    void rebuildMenu()
    {
        if (m_menuModel && m_menuModel != m_form->Menu())
            m_menuModel->OnItemsChanged = nullptr;
        m_menuModel = m_form->Menu();
        delete m_menuBar.data();
        if (!m_menuModel || m_menuModel->Items()->Count() == 0)
            return;
        m_menuModel->OnItemsChanged = [this] { rebuildMenu(); };
        m_menuBar = new QMenuBar(m_widget);
        TMenuItem* root = m_menuModel->Items();
        for (int i = 0; i < root->Count(); ++i) {
            TMenuItem* item = root->Items(i);
            if (!item->Visible())
                continue;
            if (item->Count() > 0)
                addItems(m_menuBar->addMenu(item->Caption()), item);
            else
                addAction(m_menuBar, item);
        }
        m_menuBar->setGeometry(0, 0, m_form->ClientWidth(), 19);
        m_menuBar->show();
    }
    TCustomForm* m_form;
    TRef<TMainMenu> m_menuModel;
    QPointer<QMenuBar> m_menuBar;
};

class EditPeer : public QtPeer {
public:
    explicit EditPeer(TEdit* edit, QWidget* parent)
        : QtPeer(edit, new QLineEdit(parent), true), m_edit(edit), m_line(static_cast<QLineEdit*>(m_widget.data()))
    {
        m_clicksFromMouse = true;
        QObject::connect(m_line, &QLineEdit::textEdited, m_context.get(), [this](const QString& text) {
            fromUser([&] { m_edit->TextFromPeer(text, m_line->cursorPosition()); });
        });
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        switch (what) {
        case TPeerChange::Text:
            if (m_line->text() != m_edit->Text())
                m_line->setText(m_edit->Text());
            break;
        case TPeerChange::State:
            m_line->setReadOnly(m_edit->ReadOnly());
            m_line->setMaxLength(m_edit->MaxLength() > 0 ? m_edit->MaxLength() : 32767);
            m_line->setEchoMode(m_edit->PasswordChar().isNull() ? QLineEdit::Normal : QLineEdit::Password);
            m_line->setFrame(m_edit->BorderStyle() != bsNone);
            m_line->setAlignment(m_edit->Alignment() == taCenter        ? Qt::AlignHCenter
                                 : m_edit->Alignment() == taRightJustify ? Qt::AlignRight
                                                                          : Qt::AlignLeft);
            if (m_edit->SelLength() > 0)
                m_line->setSelection(m_edit->SelStart(), m_edit->SelLength());
            else
                m_line->setCursorPosition(m_edit->SelStart());
            break;
        default:
            QtPeer::apply(what);
        }
    }

private:
    TEdit* m_edit;
    QLineEdit* m_line;
};

class MemoPeer : public QtPeer {
public:
    explicit MemoPeer(TMemo* memo, QWidget* parent)
        : QtPeer(memo, new QPlainTextEdit(parent), true), m_memo(memo),
          m_text(static_cast<QPlainTextEdit*>(m_widget.data()))
    {
        m_clicksFromMouse = true;
        QObject::connect(m_text, &QPlainTextEdit::textChanged, m_context.get(), [this] {
            if (m_syncing)
                return;
            QString t = m_text->toPlainText();
            t.replace(u'\n', QLatin1String("\r\n"));
            fromUser([&] { m_memo->TextFromPeer(t, m_text->textCursor().position()); });
        });
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        switch (what) {
        case TPeerChange::Text: {
            QString t = m_memo->Lines()->List().join(u'\n');
            if (m_text->toPlainText() != t)
                m_text->setPlainText(t);
            break;
        }
        case TPeerChange::State:
            m_text->setReadOnly(m_memo->ReadOnly());
            m_text->setLineWrapMode(m_memo->WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            m_text->setVerticalScrollBarPolicy(m_memo->ScrollBars() == ssVertical || m_memo->ScrollBars() == ssBoth
                                                   ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAsNeeded);
            m_text->setHorizontalScrollBarPolicy(m_memo->ScrollBars() == ssHorizontal || m_memo->ScrollBars() == ssBoth
                                                     ? Qt::ScrollBarAlwaysOn
                                                     : Qt::ScrollBarAsNeeded);
            break;
        default:
            QtPeer::apply(what);
        }
    }

private:
    TMemo* m_memo;
    QPlainTextEdit* m_text;
};

class ButtonPeer : public QtPeer {
public:
    ButtonPeer(TButtonControl* button, QAbstractButton* widget) : QtPeer(button, widget, true), m_button(widget)
    {
        QObject::connect(widget, &QAbstractButton::clicked, m_context.get(), [this] {
            if (m_syncing)
                return;
            fromUser([&] {
                if (auto* cb = dynamic_cast<TCheckBox*>(m_control)) {
                    auto* box = static_cast<QCheckBox*>(m_button);
                    cb->SetState(box->checkState() == Qt::Checked            ? cbChecked
                                 : box->checkState() == Qt::PartiallyChecked ? cbGrayed
                                                                             : cbUnchecked);
                } else if (auto* rb = dynamic_cast<TRadioButton*>(m_control)) {
                    m_button->setChecked(true);
                    rb->SetChecked(true);
                } else {
                    m_control->Click();
                }
            });
        });
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        switch (what) {
        case TPeerChange::Text:
            m_button->setText(m_control->Caption());
            break;
        case TPeerChange::State:
            if (auto* cb = dynamic_cast<TCheckBox*>(m_control)) {
                auto* box = static_cast<QCheckBox*>(m_button);
                box->setTristate(cb->AllowGrayed());
                box->setCheckState(cb->State() == cbChecked ? Qt::Checked
                                   : cb->State() == cbGrayed ? Qt::PartiallyChecked
                                                             : Qt::Unchecked);
            } else if (auto* rb = dynamic_cast<TRadioButton*>(m_control)) {
                m_button->setChecked(rb->Checked());
            } else if (auto* b = dynamic_cast<TButton*>(m_control)) {
                static_cast<QPushButton*>(m_button)->setDefault(b->Default());
            }
            break;
        default:
            QtPeer::apply(what);
        }
    }

private:
    QAbstractButton* m_button;
};

class ComboPeer : public QtPeer {
public:
    ComboPeer(TComboBox* combo, QWidget* parent)
        : QtPeer(combo, new QComboBox(parent), true), m_combo(combo), m_box(static_cast<QComboBox*>(m_widget.data()))
    {
        m_clicksFromMouse = true;
        QObject::connect(m_box, &QComboBox::activated, m_context.get(), [this](int index) {
            fromUser([&] { m_combo->ItemIndexFromPeer(index); });
        });
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        switch (what) {
        case TPeerChange::Items:
            m_box->clear();
            m_box->addItems(m_combo->Items()->List());
            [[fallthrough]];
        case TPeerChange::State:
            if (m_box->isEditable() != (m_combo->Style() != csDropDownList)) {
                m_box->setEditable(m_combo->Style() != csDropDownList);
                if (QLineEdit* line = m_box->lineEdit())
                    QObject::connect(line, &QLineEdit::textEdited, m_context.get(), [this](const QString& t) {
                        fromUser([&] { m_combo->TextFromPeer(t); });
                    });
            }
            m_box->setCurrentIndex(m_combo->ItemIndex());
            [[fallthrough]];
        case TPeerChange::Text:
            if (m_box->isEditable() && m_box->currentText() != m_combo->Text())
                m_box->setEditText(m_combo->Text());
            break;
        default:
            QtPeer::apply(what);
        }
    }

private:
    TComboBox* m_combo;
    QComboBox* m_box;
};

class ListPeer : public QtPeer {
public:
    ListPeer(TListBox* list, QWidget* parent)
        : QtPeer(list, new QListWidget(parent), true), m_list(list), m_view(static_cast<QListWidget*>(m_widget.data()))
    {
        QObject::connect(m_view, &QListWidget::currentRowChanged, m_context.get(), [this](int row) {
            if (m_syncing)
                return;
            fromUser([&] { m_list->ItemIndexFromPeer(row); });
        });
        QObject::connect(m_view, &QListWidget::itemSelectionChanged, m_context.get(), [this] {
            if (m_syncing || !m_list->MultiSelect())
                return;
            fromUser([&] {
                for (int i = 0; i < m_view->count() && i < m_list->Items()->Count(); ++i)
                    m_list->SetSelected(i, m_view->item(i)->isSelected());
            });
        });
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        switch (what) {
        case TPeerChange::Items:
            m_view->clear();
            m_view->addItems(m_list->Items()->List());
            [[fallthrough]];
        case TPeerChange::State:
            m_view->setSelectionMode(m_list->MultiSelect() ? QAbstractItemView::ExtendedSelection
                                                           : QAbstractItemView::SingleSelection);
            m_view->setCurrentRow(m_list->ItemIndex());
            if (m_list->MultiSelect())
                for (int i = 0; i < m_view->count() && i < m_list->Items()->Count(); ++i)
                    m_view->item(i)->setSelected(m_list->Selected(i));
            break;
        default:
            QtPeer::apply(what);
        }
    }

private:
    TListBox* m_list;
    QListWidget* m_view;
};

class ScrollBarPeer : public QtPeer {
public:
    ScrollBarPeer(TScrollBar* bar, QWidget* parent)
        : QtPeer(bar, new QScrollBar(parent), true), m_bar(bar), m_qbar(static_cast<QScrollBar*>(m_widget.data()))
    {
        QObject::connect(m_qbar, &QScrollBar::valueChanged, m_context.get(), [this](int v) {
            if (m_syncing)
                return;
            fromUser([&] { m_bar->SetPosition(v); });
        });
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        if (what != TPeerChange::State) {
            QtPeer::apply(what);
            return;
        }
        m_qbar->setOrientation(m_bar->Kind() == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
        m_qbar->setRange(m_bar->Min(), m_bar->Max());
        m_qbar->setPageStep(std::max(m_bar->PageSize(), m_bar->LargeChange()));
        m_qbar->setSingleStep(m_bar->SmallChange());
        m_qbar->setValue(m_bar->Position());
    }

private:
    TScrollBar* m_bar;
    QScrollBar* m_qbar;
};

class ProgressPeer : public QtPeer {
public:
    ProgressPeer(TProgressBar* bar, QWidget* parent)
        : QtPeer(bar, new QProgressBar(parent), true), m_bar(bar), m_qbar(static_cast<QProgressBar*>(m_widget.data()))
    {
        m_qbar->setTextVisible(false);
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        if (what != TPeerChange::State) {
            QtPeer::apply(what);
            return;
        }
        m_qbar->setOrientation(m_bar->Orientation() == pbHorizontal ? Qt::Horizontal : Qt::Vertical);
        m_qbar->setRange(m_bar->Min(), m_bar->Max());
        m_qbar->setValue(m_bar->Position());
    }

private:
    TProgressBar* m_bar;
    QProgressBar* m_qbar;
};

// --- input: the application-wide filter in front of every widget ---

TShiftState shiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons = Qt::NoButton)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ShiftBit(ssShift);
    if (m & Qt::ControlModifier) s |= ShiftBit(ssCtrl);
    if (m & Qt::AltModifier) s |= ShiftBit(ssAlt);
    if (buttons & Qt::LeftButton) s |= ShiftBit(ssLeft);
    if (buttons & Qt::RightButton) s |= ShiftBit(ssRight);
    if (buttons & Qt::MiddleButton) s |= ShiftBit(ssMiddle);
    return s;
}

quint16 vkOf(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return quint16(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return quint16(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return quint16(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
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
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
    if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key_F1 + (vk - VK_F1);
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

class InputFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick: case QEvent::MouseMove:
        case QEvent::Wheel:
            break;
        default:
            return false;
        }
        if (m_bypass || !obj->isWidgetType())
            return false;
        // Key and mouse events climb to parent widgets; the model sees each once.
        if (event == m_lastEvent && static_cast<QInputEvent*>(event)->timestamp() == m_lastTime)
            return false;
        m_lastEvent = event;
        m_lastTime = static_cast<QInputEvent*>(event)->timestamp();
        QWidget* shown = nullptr;
        TControl* control = controlFor(obj, &shown);
        if (!control)
            return false;
        try {
            return handle(static_cast<QWidget*>(obj), shown, control, event);
        } catch (const std::exception& e) {
            qWarning("Input handler failed: %s", e.what());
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
            m.Key = vkOf(ke->key());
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
            if (event->type() != QEvent::KeyPress || ke->text().isEmpty() || ke->text()[0].unicode() < 32)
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
            QPoint p = shown->mapFrom(receiver, we->position().toPoint());
            m.Kind = TAppMessageKind::MouseWheel;
            m.WheelDelta = we->angleDelta().y();
            m.Shift = shiftOf(we->modifiers(), we->buttons());
            m.X = p.x();
            m.Y = p.y();
            return DeliverInput(m, native);
        }
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = shown->mapFrom(receiver, me->position().toPoint());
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

    void resend(QWidget* receiver, QKeyEvent* ke, quint16 vk, TShiftState shift)
    {
        Qt::KeyboardModifiers mods;
        if (shift & ShiftBit(ssShift)) mods |= Qt::ShiftModifier;
        if (shift & ShiftBit(ssCtrl)) mods |= Qt::ControlModifier;
        if (shift & ShiftBit(ssAlt)) mods |= Qt::AltModifier;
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

    bool m_bypass = false;
    QEvent* m_lastEvent = nullptr;
    quint64 m_lastTime = 0;
};

InputFilter* g_filter = nullptr;

void installInputFilter()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || g_filter)
        return;
    g_filter = new InputFilter;
    g_filter->setParent(app);
    app->installEventFilter(g_filter);
    // The user moved the focus in the widgets: the model's form follows.
    QObject::connect(app, &QApplication::focusChanged, g_filter, [](QWidget*, QWidget* now) {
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
    if (auto* form = dynamic_cast<TCustomForm*>(control); form && !form->Parent())
        return std::make_unique<FormPeer>(form);
    QWidget* parent = control->Parent() && control->Parent()->Peer() ? control->Parent()->Peer()->Widget() : nullptr;
    if (!parent)
        return nullptr;
    if (auto* e = dynamic_cast<TEdit*>(control))
        return std::make_unique<EditPeer>(e, parent);
    if (auto* m = dynamic_cast<TMemo*>(control))
        return std::make_unique<MemoPeer>(m, parent);
    if (dynamic_cast<TButton*>(control) && !dynamic_cast<TGlowButton*>(control))  // glow buttons are painted
        return std::make_unique<ButtonPeer>(static_cast<TButtonControl*>(control), new QPushButton(parent));
    if (dynamic_cast<TCheckBox*>(control))
        return std::make_unique<ButtonPeer>(static_cast<TButtonControl*>(control), new QCheckBox(parent));
    if (dynamic_cast<TRadioButton*>(control)) {
        auto* radio = new QRadioButton(parent);
        radio->setAutoExclusive(false);   // the model unchecks the others
        return std::make_unique<ButtonPeer>(static_cast<TButtonControl*>(control), radio);
    }
    if (auto* c = dynamic_cast<TComboBox*>(control))
        return std::make_unique<ComboPeer>(c, parent);
    if (auto* l = dynamic_cast<TListBox*>(control))
        return std::make_unique<ListPeer>(l, parent);
    if (auto* s = dynamic_cast<TScrollBar*>(control))
        return std::make_unique<ScrollBarPeer>(s, parent);
    if (auto* p = dynamic_cast<TProgressBar*>(control))
        return std::make_unique<ProgressPeer>(p, parent);
    // Everything else shows what the model paints.
    auto peer = std::make_unique<QtPeer>(control, new ModelWidget(control, parent), false);
    peer->syncAll();
    return peer;
}

bool PostInputToPeer(const TAppMessage& m)
{
    QWidget* w = m.Target && m.Target->Peer() ? m.Target->Peer()->Widget() : nullptr;
    if (!w || (m.Kind != TAppMessageKind::KeyDown && m.Kind != TAppMessageKind::KeyUp))
        return false;
    Qt::KeyboardModifiers mods;
    if (m.Shift & ShiftBit(ssShift)) mods |= Qt::ShiftModifier;
    if (m.Shift & ShiftBit(ssCtrl)) mods |= Qt::ControlModifier;
    if (m.Shift & ShiftBit(ssAlt)) mods |= Qt::AltModifier;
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
        QObject::connect(a, &QAction::triggered, [ref] {
            if (ref)
                ref->Click();
        });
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
