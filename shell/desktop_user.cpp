/*
 * Answers the user-interaction interface with modal dialogs and the screen's cursor.
 * RegisterDesktopUser puts one shared instance into the application object, and callers reach the
 * dialogs through it. Most methods pass straight on to a shared dialog, while the file and
 * password questions build a dialog, run it and return no value when it is not accepted. The busy
 * methods work as a pair over a stack of saved cursors, guarded by a mutex.
 */
#include "shell/desktop_user.h"

#include "application/appl.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/std_controls.h"
#include "shell/appl_users_password_form.h"
#include "shell/shared_dialogs.h"
#include "shell/user_password_form.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace zentra {

bool TDesktopUser::Ask(const QString& titleCode, const QString& bodyCode, const QStringList& args,
                       const QString& yesCode, const QString& noCode)
{
    return AskUserMessage(titleCode, bodyCode, args, yesCode, noCode);
}

UnsavedChanges TDesktopUser::AskSaveChanges(const QString& formName)
{
    return AskSaveChangesBox(formName);
}

void TDesktopUser::ShowMessage(const QString& bodyCode, const QString& text)
{
    ShowUserMessage(bodyCode, text);
}

bool TDesktopUser::Confirm(const QString& text)
{
    // Three buttons but two results: No and Cancel both come back as false.
    return MessageDlg(text, mtConfirmation, mbYesNoCancel) == mrYes;
}

QString TDesktopUser::InputText(const QString& caption, const QString& prompt, const QString& defaultText)
{
    return InputQueryText(caption, prompt, defaultText);
}

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

std::optional<QString> TDesktopUser::ChooseFile(const FileQuestion& question)
{
    // A save dialog is handled through the open dialog's type, so both kinds share the setup
    // below.
    std::unique_ptr<TOpenDialog> dialog =
        question.Save ? std::make_unique<TSaveDialog>(nullptr) : std::make_unique<TOpenDialog>(nullptr);
    dialog->SetTitle(question.Title);
    dialog->SetDefaultExt(question.DefaultExt);
    dialog->SetFilter(question.Filter);
    dialog->SetFilterIndex(1);
    if (!question.FileName.isEmpty())
        dialog->SetFileName(question.FileName);
    if (!question.InitialDir.isEmpty())
        dialog->SetInitialDir(question.InitialDir);
    else if (question.Save)
        dialog->SetInitialDir(DocumentsFolder());
    if (!dialog->Execute())
        return std::nullopt;
    return dialog->FileName();
}

bool TDesktopUser::Login(TZThread& context)
{
    // Not a run-time form: the form opened last stays what it was.
    auto form = std::make_unique<TUserPasswordForm>(Application(), context);
    return form->ShowModal() == mrOk;
}

std::optional<TPasswordChange> TDesktopUser::AskPasswordChange(const TZThread& context)
{
    auto form = std::make_unique<TChangePasswordForm>(Application(), &context);
    if (form->ShowModal() != mrOk)
        return std::nullopt;
    // The entries are returned as typed; the new password and its repetition are not compared
    // here.
    return TPasswordChange{form->USER->Text(), form->PASSWORD->Text(), form->NEWPWD->Text(), form->NEWPWD1->Text()};
}

// Calls nest. With cursor 0 showing, the first call saves 0 and a second saves crHourGlass; the
// first EndBusy then puts the hourglass back and the second restores 0.
void TDesktopUser::BeginBusy()
{
    std::lock_guard guard(m_lock);
    TScreen* screen = Screen();
    // An entry is pushed even without a screen, so that each EndBusy still has one to pop.
    m_cursors.push_back(screen ? int(screen->Cursor()) : 0);
    if (screen)
        screen->SetCursor(crHourGlass);
}

void TDesktopUser::EndBusy()
{
    std::lock_guard guard(m_lock);
    // An EndBusy without an open BeginBusy changes nothing.
    if (m_cursors.empty())
        return;
    const int previous = m_cursors.back();
    m_cursors.pop_back();
    if (TScreen* screen = Screen())
        screen->SetCursor(TCursor(previous));
}

void RegisterDesktopUser(TDAppl& appl)
{
    appl.User = std::make_shared<TDesktopUser>();
}

}  // namespace zentra
