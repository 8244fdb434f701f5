/*
 * Builds the password dialog in code and decides when its OK may close it. The three-argument
 * constructor first runs the two-argument one, which creates all controls, then hides or fixes
 * what an administrator does not fill in and puts its own handler on OK. Either handler checks the
 * edits and sets mrOk only when they pass; otherwise it writes the reason into Problem and moves
 * to the edit at fault. AskPasswordFor shows the administrator's variant modally and copies the
 * new password out of the edits before the form is destroyed.
 */
#include "shell/appl_users_password_form.h"

#include "core/context/zthread.h"
#include "core/users/appl_users.h"
#include "platform/ui/application.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"
#include "shell/dialog_parts.h"

#include <memory>

namespace zentra {

namespace {

TEdit* addField(TForm* form, TPanel* panel, const TZThread* context, const QString& name, const QString& label, int row,
                bool secret)
{
    // Rows lie 32 pixels apart: row 0 starts at 16 and row 3 at 112, so the last edit ends at 134,
    // above the Problem label at 148.
    const int top = 16 + 32 * row;
    auto* caption = new TLabel(form);
    caption->SetName(name + QStringLiteral("_LABEL"));
    caption->SetParent(panel);
    caption->SetTransparent(true);
    caption->SetAutoSize(false);
    caption->SetAlignment(taRightJustify);
    caption->SetCaption(TranslateText(context, label));
    caption->SetBounds(8, top + 3, 150, 20);
    auto* edit = new TEdit(form);
    edit->SetName(name);
    edit->SetParent(panel);
    edit->SetText(QString());
    edit->SetBounds(168, top, 220, 22);
    edit->SetTabOrder(row);
    if (secret)
        edit->SetPasswordChar(u'*');
    return edit;
}

}  // namespace

TChangePasswordForm::TChangePasswordForm(TComponent* owner, const TZThread* context) : TForm(owner)
{
    SetDialogFrame(this, QStringLiteral("ChangePasswordForm"), 404, 212);
    SetCaption(TranslateText(context, QStringLiteral("Change password")));
    AdvPanel1 = MakeFillPanel(this, QStringLiteral("AdvPanel1"));
    USER = addField(this, AdvPanel1, context, QStringLiteral("USER"), QStringLiteral("User"), 0, false);
    PASSWORD = addField(this, AdvPanel1, context, QStringLiteral("PASSWORD"), QStringLiteral("Password"), 1, true);
    NEWPWD = addField(this, AdvPanel1, context, QStringLiteral("NEWPWD"), QStringLiteral("New password"), 2, true);
    NEWPWD1 =
        addField(this, AdvPanel1, context, QStringLiteral("NEWPWD1"), QStringLiteral("New password again"), 3, true);
    if (context)
        USER->SetText(context->UserName);
    Problem = new TLabel(this);
    Problem->SetName(QStringLiteral("Problem"));
    Problem->SetParent(AdvPanel1);
    Problem->SetTransparent(true);
    Problem->SetAutoSize(false);
    Problem->SetBounds(16, 148, 372, 20);
    Problem->Font()->SetColor(clMaroon);
    Problem->SetCaption(QString());
    Button2 = MakeDialogButton(this, AdvPanel1, QStringLiteral("Button2"), QStringLiteral("Cancel"),
                               TRect{200, 176, 290, 201}, mrCancel);
    // With mrNone the click alone does not close the dialog; the result comes from the OnClick
    // handler.
    Button1 = MakeDialogButton(this, AdvPanel1, QStringLiteral("Button1"), QStringLiteral("OK"),
                               TRect{298, 176, 388, 201}, mrNone);
    Button1->SetDefault(true);
    Button1->OnClick = [this, context](TObject*) {
        const PasswordChangeFault fault =
            context ? PasswordChangeProblem(*context, {USER->Text(), PASSWORD->Text(), NEWPWD->Text(), NEWPWD1->Text()})
                    : PasswordChangeFault::None;
        if (fault == PasswordChangeFault::None) {
            SetModalResult(mrOk);
            return;
        }
        // Everything typed stays: the user corrects the field at fault.
        Problem->SetCaption(TranslateText(context, PasswordChangeFaultText(fault)));
        // A fault that is neither User nor CurrentPassword leads to the repetition edit, NEWPWD1.
        TEdit* atFault = fault == PasswordChangeFault::User              ? USER
                         : fault == PasswordChangeFault::CurrentPassword ? PASSWORD
                                                                         : NEWPWD1;
        if (atFault->CanFocus())
            FocusControl(atFault);
        atFault->SelectAll();
    };
}

// The current password in the result stays empty, because this variant never asks for it. The
// texts are read while the unique_ptr still holds the form, which it destroys on return.
std::optional<TPasswordChange> AskPasswordFor(const TZThread& context, const QString& user)
{
    auto form = std::make_unique<TChangePasswordForm>(Application(), &context, user);
    if (form->ShowModal() != mrOk)
        return std::nullopt;
    return TPasswordChange{user, QString(), form->NEWPWD->Text(), form->NEWPWD1->Text()};
}

TChangePasswordForm::TChangePasswordForm(TComponent* owner, const TZThread* context, const QString& user)
    : TChangePasswordForm(owner, context)
{
    SetCaption(TranslateText(context, QStringLiteral("Set password")));
    USER->SetText(user);
    USER->SetReadOnly(true);
    USER->SetTabStop(false);
    PASSWORD->SetVisible(false);
    // addField does not hand out the caption it creates, so it is found by its name, the edit's
    // name plus "_LABEL".
    if (auto* label = dynamic_cast<TControl*>(FindComponent(QStringLiteral("PASSWORD_LABEL"))))
        label->SetVisible(false);
    // This assignment replaces the handler set by the delegated constructor. It needs only two
    // equal, non-empty new passwords and reads neither USER nor PASSWORD.
    Button1->OnClick = [this, context](TObject*) {
        if (!NEWPWD->Text().isEmpty() && NEWPWD->Text() == NEWPWD1->Text()) {
            SetModalResult(mrOk);
            return;
        }
        Problem->SetCaption(TranslateText(context, NEWPWD->Text().isEmpty()
                                                       ? QStringLiteral("The new password is empty.")
                                                       : PasswordChangeFaultText(PasswordChangeFault::Repetition)));
        TEdit* atFault = NEWPWD->Text().isEmpty() ? NEWPWD : NEWPWD1;
        if (atFault->CanFocus())
            FocusControl(atFault);
        atFault->SelectAll();
    };
}

}  // namespace zentra
