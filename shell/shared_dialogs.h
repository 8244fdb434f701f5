#pragma once
// The small dialogs many parts share: the yes/no message box whose texts all come from the
// translation table by code (AskUserMessage), the user message built on it, the
// multi-field input dialog of the script built-ins and the single-value text query.

#include "core/config/translations.h"
#include "core/users/user_interaction.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/html_label.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace zentra {

class TButton;
class TListBox;
class TSplitter;
class TStringGrid;
class TEdit;
class TLabel;
class TMemo;
class TPanel;

// Where the dialogs find their texts, filled by the program body on the process context
// (`context.State<SharedDialogPorts>()`).
struct SharedDialogPorts {
    // The translation table of the main session context; none: texts are shown by their codes.
    std::function<TUMessagesPtr()> MainMessages;
};
// The translation table of the main session context; none without a context, a port or a
// loaded table.
TUMessagesPtr MainMessages();

// The message box behind AskUserMessage: Enter presses the default button, the End key
// clicks Button1, Escape Button2. Text typed while it is up is not the box's: it goes back
// to the field that had the focus once the box is gone, so nothing typed is lost.
class TYesNoForm : public TForm {
public:
    explicit TYesNoForm(TComponent* owner);
    ~TYesNoForm() override;
    TPanel* AdvPanel1;
    THtmlLabel* lab;   // lays out the HTML of translated messages; plain texts stay plain
    TButton* Button1;  // yes (or OK): modal result OK
    TButton* Button2;  // no: modal result Cancel
    TButton* Button3;  // a third answer between them, hidden unless asked for: modal result No

    // Sizes the box to its text and puts the visible buttons in a row at the bottom right;
    // `defaultButton` takes Enter and the focus.
    void Arrange(TButton* defaultButton);
    // The text typed while the box was up, not yet handed back.
    const QString& TypedAhead() const { return m_typed; }

private:
    QString m_typed;
    QPointer<QWidget> m_typedInto;
};

// Whether answering yes to the question throws something away (unsaved changes, a
// record): its safe answer, no, is the default then.
bool YesLosesData(const QString& bodyCode);

// Asks the user; true when the yes button (Button1) closed the box. Without yes and no
// codes the box shows an OK button, is not waited for and the call returns false. Without
// interactive mode nothing is shown and the result is false.
bool AskUserMessage(const QString& titleCode, const QString& bodyCode, const QStringList& args, const QString& yesCode,
                    const QString& noCode, const QString& unused = QString());
// The close question of a form with unsaved changes, in one box: Save, Don't save,
// Cancel, Cancel the default and Esc's answer. Without interactive mode: Cancel.
UnsavedChanges AskSaveChangesBox(const QString& formName);
// An information message: the body code with one argument, the no button "DLG_CONTINUE".
void ShowUserMessage(const QString& bodyCode, const QString& text);

// The input dialog of the multi-field input and of InputQueryText.
class TInputForm : public TForm {
public:
    explicit TInputForm(TComponent* owner);
    TPanel* AdvPanel1;
    TLabel* Label1;
    TMemo* Memo1;
    TButton* Button1;  // "OK": modal result OK
};

// The process-wide multi-field input of the script built-ins (main thread only).
constexpr int MaxInputFields = 21;
void InputClear(const QString& title);
void InputItem(const QString& prompt, const QString& defaultValue);
// Shows the fields (more than MaxInputFields raise a range error before anything is
// shown); on OK the edited texts become the values. True when the user confirmed.
bool InputShow();
// The value of the first field with exactly that prompt; empty when none.
QString InputGet(const QString& prompt);
// The entered text (it may hold line breaks), or empty when cancelled.
QString InputQueryText(const QString& caption, const QString& prompt, const QString& defaultText);

// The open-file dialog whose window belongs to the windowed control that owns it (the form
// that asked), not to the application's window.
class TZOpenDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    const TComponent* OwnerWindowControl() const override;
};

// The query form a query built-in shows on top of all windows: two lists over a grid.
class TQForm : public TForm {
public:
    explicit TQForm(TComponent* owner);
    TPanel* TablePanel;
    TPanel* Panel1;
    TListBox* ListBox1;
    TListBox* ListBox2;
    TSplitter* Splitter1;
    TPanel* ListPanel;
    TStringGrid* ListGrid;  // no fixed columns, rows 15 pixels high
};

}  // namespace zentra
