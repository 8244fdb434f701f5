// Qt Widgets peers of the standard controls: edit boxes, memos, buttons, check boxes,
// radio buttons, combo boxes, list boxes, scroll bars and progress bars. Each control class
// names its factory (peers::Edit, ...) in its class information.

#include "platform/ui/com_controls.h"
#include "platform/ui/qt_peer.h"
#include "platform/ui/std_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace zentra {

namespace {

// Typing reaches the model through textEdited, and the model's values reach the widget through
// apply(). Qt emits textEdited for the user's edits but not for setText(), so this handler needs
// no m_syncing test, unlike the memo's textChanged.
class EditPeer : public QtPeer {
public:
    explicit EditPeer(TEdit* edit, QWidget* parent)
        : QtPeer(edit, new QLineEdit(parent), true), m_edit(edit), m_line(static_cast<QLineEdit*>(m_widget.data()))
    {
        m_clicksFromMouse = true;
        QObject::connect(m_line, &QLineEdit::textEdited, m_context.get(), [this](const QString& text) {
            fromUser([&] { m_edit->TextFromPeer(text, m_line->cursorPosition()); });
        });
        // The first sync belongs in this constructor: a virtual call made while QtPeer's
        // constructor runs would not reach this class's apply(), and m_edit and m_line are not set
        // until then.
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        switch (what) {
        case TPeerChange::Text:
            // setText() moves the cursor to the end and drops the selection and undo history, so
            // equal text is left alone.
            if (m_line->text() != m_edit->Text())
                m_line->setText(m_edit->Text());
            break;
        case TPeerChange::State:
            m_line->setReadOnly(m_edit->ReadOnly());
            // A model limit of 0 or less means no limit, but QLineEdit would take 0 literally and
            // accept no characters. So 10 stays 10, while 0 becomes 32767, QLineEdit's own
            // default.
            m_line->setMaxLength(m_edit->MaxLength() > 0 ? m_edit->MaxLength() : 32767);
            // Only whether a password character is set matters here; the mask character drawn
            // comes from the Qt style.
            m_line->setEchoMode(m_edit->PasswordChar().isNull() ? QLineEdit::Normal : QLineEdit::Password);
            m_line->setFrame(m_edit->BorderStyle() != bsNone);
            m_line->setAlignment(m_edit->Alignment() == taCenter         ? Qt::AlignHCenter
                                 : m_edit->Alignment() == taRightJustify ? Qt::AlignRight
                                                                         : Qt::AlignLeft);
            // The caret comes last because setMaxLength() above may truncate the text and so reset
            // the cursor and selection. With SelLength 0 there is nothing to select and SelStart
            // is simply the caret position.
            if (m_edit->SelLength() > 0)
                m_line->setSelection(m_edit->SelStart(), m_edit->SelLength());
            else
                m_line->setCursorPosition(m_edit->SelStart());
            break;
        default: QtPeer::apply(what);
        }
    }

private:
    TEdit* m_edit;
    QLineEdit* m_line;
};

// Translates line breaks as well as text: the widget separates lines with \n, the model is handed
// \r\n after an edit, and its Lines() are joined with \n on the way back.
class MemoPeer : public QtPeer {
public:
    explicit MemoPeer(TMemo* memo, QWidget* parent)
        : QtPeer(memo, new QPlainTextEdit(parent), true), m_memo(memo),
          m_text(static_cast<QPlainTextEdit*>(m_widget.data()))
    {
        m_clicksFromMouse = true;
        QObject::connect(m_text, &QPlainTextEdit::textChanged, m_context.get(), [this] {
            // textChanged also fires for setPlainText(), so without this test the model's own text
            // would come back to it as if the user had typed it.
            if (m_syncing)
                return;
            QString t = m_text->toPlainText();
            // The widget's "ab\ncd" goes to the model as "ab\r\ncd".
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
            // Joining with \n gives the same form as toPlainText(), so lines "ab" and "cd" compare
            // equal to "ab\ncd". Equal text is not set again, since setPlainText() would reset the
            // cursor and undo history.
            QString t = m_memo->Lines()->List().join(u'\n');
            if (m_text->toPlainText() != t)
                m_text->setPlainText(t);
            break;
        }
        case TPeerChange::State:
            m_text->setReadOnly(m_memo->ReadOnly());
            m_text->setLineWrapMode(m_memo->WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            // Only ssVertical and ssBoth force the bar to stay; under the other settings it still
            // appears once the text overflows.
            m_text->setVerticalScrollBarPolicy(m_memo->ScrollBars() == ssVertical || m_memo->ScrollBars() == ssBoth
                                                   ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAsNeeded);
            m_text->setHorizontalScrollBarPolicy(m_memo->ScrollBars() == ssHorizontal || m_memo->ScrollBars() == ssBoth
                                                     ? Qt::ScrollBarAlwaysOn
                                                     : Qt::ScrollBarAsNeeded);
            break;
        default: QtPeer::apply(what);
        }
    }

private:
    TMemo* m_memo;
    QPlainTextEdit* m_text;
};

// Push buttons, check boxes and radio buttons: the caption, and clicks from the widget.
class ButtonPeer : public QtPeer {
public:
    // Does not sync: applyState() is still pure virtual here, so each derived constructor calls
    // syncAll() once its own fields are set.
    ButtonPeer(TButtonControl* button, QAbstractButton* widget) : QtPeer(button, widget, true), m_button(widget)
    {
        // clicked is not emitted by setChecked() or setCheckState(), so applyState() does not
        // start a click; toggled would fire for those too.
        QObject::connect(widget, &QAbstractButton::clicked, m_context.get(), [this] {
            if (m_syncing)
                return;
            // The handler may destroy this peer, and m_context with it. The pointer is a local
            // that then turns null, so it can be tested after the call without touching any
            // member.
            const QPointer<QObject> alive = m_context.get();
            fromUser([&] { clicked(); });
            // The click's handler may change the button's own caption (a "+" that folds
            // out and becomes "-"), which the widget did not take while the click ran.
            if (alive)
                Changed(TPeerChange::Text);
        });
    }

protected:
    // A plain button forwards the click to the control; check boxes and radio buttons override
    // this to pass on their new state instead.
    virtual void clicked() { m_control->Click(); }
    virtual void applyState() = 0;
    void apply(TPeerChange what) override
    {
        switch (what) {
        case TPeerChange::Text: m_button->setText(m_control->Caption()); break;
        case TPeerChange::State: applyState(); break;
        default: QtPeer::apply(what);
        }
    }

    QAbstractButton* m_button;
};

class PushButtonPeer : public ButtonPeer {
public:
    PushButtonPeer(TButton* button, QWidget* parent) : ButtonPeer(button, new QPushButton(parent)), m_model(button)
    {
        syncAll();
    }

protected:
    void applyState() override { static_cast<QPushButton*>(m_button)->setDefault(m_model->Default()); }

private:
    TButton* m_model;
};

class CheckBoxPeer : public ButtonPeer {
public:
    CheckBoxPeer(TCheckBox* check, QWidget* parent)
        : ButtonPeer(check, new QCheckBox(parent)), m_model(check), m_box(static_cast<QCheckBox*>(m_button))
    {
        syncAll();
    }

protected:
    // Qt has already advanced the box when clicked arrives, so the state is copied to the model
    // and not toggled a second time.
    void clicked() override
    {
        m_model->SetState(m_box->checkState() == Qt::Checked            ? cbChecked
                          : m_box->checkState() == Qt::PartiallyChecked ? cbGrayed
                                                                        : cbUnchecked);
    }
    void applyState() override
    {
        // With AllowGrayed, the user's clicks step from unchecked to grayed to checked and round
        // again; without it they alternate between two states.
        m_box->setTristate(m_model->AllowGrayed());
        m_box->setCheckState(m_model->State() == cbChecked  ? Qt::Checked
                             : m_model->State() == cbGrayed ? Qt::PartiallyChecked
                                                            : Qt::Unchecked);
    }

private:
    TCheckBox* m_model;
    QCheckBox* m_box;
};

class RadioButtonPeer : public ButtonPeer {
public:
    RadioButtonPeer(TRadioButton* radio, QWidget* parent) : ButtonPeer(radio, new QRadioButton(parent)), m_model(radio)
    {
        // Qt also refuses to uncheck the checked button of an auto-exclusive group, which would
        // make applyState() fail to clear it.
        m_button->setAutoExclusive(false);  // the model unchecks the others
        syncAll();
    }

protected:
    void clicked() override
    {
        // With auto-exclusion off, a click on a button that is already checked unchecks it, so the
        // mark is put back before the model is told. setChecked() emits no clicked, so this does
        // not re-enter.
        m_button->setChecked(true);
        m_model->SetChecked(true);
    }
    void applyState() override { m_button->setChecked(m_model->Checked()); }

private:
    TRadioButton* m_model;
};

class ComboPeer : public QtPeer {
public:
    ComboPeer(TComboBox* combo, QWidget* parent)
        : QtPeer(combo, new QComboBox(parent), true), m_combo(combo), m_box(static_cast<QComboBox*>(m_widget.data()))
    {
        m_clicksFromMouse = true;
        // activated is emitted when the user picks an item, not for setCurrentIndex(), so apply()
        // is not echoed to the model.
        QObject::connect(m_box, &QComboBox::activated, m_context.get(),
                         [this](int index) { fromUser([&] { m_combo->ItemIndexFromPeer(index); }); });
        syncAll();
    }

protected:
    void apply(TPeerChange what) override
    {
        switch (what) {
        case TPeerChange::Items:
            // Refilling loses the current index, and Qt may select the first item of a newly
            // filled box. The fall-through therefore restores the index, and then the text.
            m_box->clear();
            m_box->addItems(m_combo->Items()->List());
            [[fallthrough]];
        case TPeerChange::State:
            // Turning editing on creates a new QLineEdit, and turning it off deletes it. The
            // connection is therefore made here, once for each new line edit, and goes away with
            // it; lineEdit() is null when editing was turned off.
            if (m_box->isEditable() != (m_combo->Style() != csDropDownList)) {
                m_box->setEditable(m_combo->Style() != csDropDownList);
                if (QLineEdit* line = m_box->lineEdit())
                    QObject::connect(line, &QLineEdit::textEdited, m_context.get(),
                                     [this](const QString& t) { fromUser([&] { m_combo->TextFromPeer(t); }); });
            }
            // In an editable box a change of index also replaces the edit text, clearing it for
            // -1, so Text has to follow to bring back what the model holds.
            m_box->setCurrentIndex(m_combo->ItemIndex());
            [[fallthrough]];
        case TPeerChange::Text:
            // A box that is not editable shows its current item, so the index alone settles its
            // text.
            if (m_box->isEditable() && m_box->currentText() != m_combo->Text())
                m_box->setEditText(m_combo->Text());
            break;
        default: QtPeer::apply(what);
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
            // clear() and setCurrentRow() emit this signal too. While the items are refilled it
            // can report row -1, which would overwrite the model's index before apply() reads it.
            if (m_syncing)
                return;
            fromUser([&] { m_list->ItemIndexFromPeer(row); });
        });
        QObject::connect(m_view, &QListWidget::itemSelectionChanged, m_context.get(), [this] {
            // In single selection the current row already carries the choice, so only multiple
            // selection is copied here.
            if (m_syncing || !m_list->MultiSelect())
                return;
            fromUser([&] {
                // The signal does not say which items changed, so all flags are copied. Both
                // counts are tested on each pass, which keeps i valid on either side if one list
                // is shorter.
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
            // The mode goes first because setCurrentRow() may also change the selection, depending
            // on the mode. The model's own flags are written last so that they prevail.
            m_view->setSelectionMode(m_list->MultiSelect() ? QAbstractItemView::ExtendedSelection
                                                           : QAbstractItemView::SingleSelection);
            m_view->setCurrentRow(m_list->ItemIndex());
            if (m_list->MultiSelect())
                for (int i = 0; i < m_view->count() && i < m_list->Items()->Count(); ++i)
                    m_view->item(i)->setSelected(m_list->Selected(i));
            break;
        default: QtPeer::apply(what);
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
            // setRange() can emit valueChanged as well: with the bar at 50, a new range of 0 to 20
            // clamps it to 20. Unguarded, that 20 would replace the model's position before
            // setValue() reads it.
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
        // The range precedes the value because setValue() clamps: on a fresh bar, whose maximum is
        // 99, a position of 150 would end up as 99 even if Max is 200.
        m_qbar->setRange(m_bar->Min(), m_bar->Max());
        // Qt has one page step for both the slider's length and the jump of a click beside it, so
        // the larger of the model's two values serves: PageSize 10 and LargeChange 1 give 10.
        m_qbar->setPageStep(std::max(m_bar->PageSize(), m_bar->LargeChange()));
        m_qbar->setSingleStep(m_bar->SmallChange());
        m_qbar->setValue(m_bar->Position());
    }

private:
    TScrollBar* m_bar;
    QScrollBar* m_qbar;
};

// Works one way only, from model to widget, so it connects no signal.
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
        // QProgressBar ignores a value outside its range, so the range must be set first. A range
        // of 0 to 0 shows Qt's busy indicator.
        m_qbar->setRange(m_bar->Min(), m_bar->Max());
        m_qbar->setValue(m_bar->Position());
    }

private:
    TProgressBar* m_bar;
    QProgressBar* m_qbar;
};

// A control without a parent has no peer of its own (only windows do).
template <class Peer, class Control>
std::unique_ptr<TControlPeer> childPeer(TControl* control, QWidget* parent)
{
    if (!parent)
        return nullptr;
    // The cast is not checked at run time, so each factory below must be named only by control
    // classes that are, or derive from, its Control type.
    return std::make_unique<Peer>(static_cast<Control*>(control), parent);
}

}  // namespace

namespace peers {

std::unique_ptr<TControlPeer> Edit(TControl* control, QWidget* parent)
{
    return childPeer<EditPeer, TEdit>(control, parent);
}

std::unique_ptr<TControlPeer> Memo(TControl* control, QWidget* parent)
{
    return childPeer<MemoPeer, TMemo>(control, parent);
}

std::unique_ptr<TControlPeer> Button(TControl* control, QWidget* parent)
{
    return childPeer<PushButtonPeer, TButton>(control, parent);
}

std::unique_ptr<TControlPeer> CheckBox(TControl* control, QWidget* parent)
{
    return childPeer<CheckBoxPeer, TCheckBox>(control, parent);
}

std::unique_ptr<TControlPeer> RadioButton(TControl* control, QWidget* parent)
{
    return childPeer<RadioButtonPeer, TRadioButton>(control, parent);
}

std::unique_ptr<TControlPeer> ComboBox(TControl* control, QWidget* parent)
{
    return childPeer<ComboPeer, TComboBox>(control, parent);
}

std::unique_ptr<TControlPeer> ListBox(TControl* control, QWidget* parent)
{
    return childPeer<ListPeer, TListBox>(control, parent);
}

// Serves the stand-alone TScrollBar control; the bars of a scrolling container are made by
// ScrollBarOverlay.
std::unique_ptr<TControlPeer> ScrollBar(TControl* control, QWidget* parent)
{
    return childPeer<ScrollBarPeer, TScrollBar>(control, parent);
}

std::unique_ptr<TControlPeer> ProgressBar(TControl* control, QWidget* parent)
{
    return childPeer<ProgressPeer, TProgressBar>(control, parent);
}

}  // namespace peers

}  // namespace zentra
