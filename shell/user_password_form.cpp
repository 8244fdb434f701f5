/*
 * Builds the login window in code, fills in a suggested user and, on OK, writes both texts into
 * the session context. The constructor makes the panel first, then the controls that sit on it,
 * and calls formCreate last, since that step fills the edits and sets the focus. No login is
 * attempted here: the caller goes by the modal result and the context.
 */
#include "shell/user_password_form.h"

#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"
#include "shell/dialog_parts.h"

#include <QFileInfo>
#include <QSettings>

namespace zentra {

namespace {

TLabel* makeLabel(TForm* form, TWinControl* parent, const QString& name, const QString& caption, int top)
{
    auto* label = new TLabel(form);
    label->SetName(name);
    label->SetParent(parent);
    label->SetTransparent(true);
    label->SetCaption(caption);
    // The label sits 3 lower than the given top so that its text lines up with the edit made for
    // the same top: with 20 the label starts at 23, the edit at 20.
    label->SetBounds(24, top + 3, 90, 17);
    return label;
}

TEdit* makeEdit(TForm* form, TWinControl* parent, const QString& name, int top)
{
    auto* edit = new TEdit(form);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetBounds(120, top, 185, 23);
    return edit;
}

}  // namespace

QString RefreshProjectSetting(const QString& installedFolder)
{
    const QString path = ResolvePath(JoinPath(installedFolder, QStringLiteral("RESOURCES\\NEWPROJECT.INI")));
    // A missing file counts as no refresh, and so does a folder of that name.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("NO");
    QSettings ini(path, QSettings::IniFormat);
    // The part before the slash is the section of the INI file. The value is returned as written,
    // and formCreate compares it with exactly "YES", so "yes" starts no refresh.
    return ini.value(QStringLiteral("OPTIONS/REFRESH_PROJECT"), QStringLiteral("NO")).toString();
}

TUserPasswordForm::TUserPasswordForm(TComponent* owner, TZThread& context) : TForm(owner), m_context(context)
{
    SetDialogFrame(this, QStringLiteral("UserPasswordForm"), 330, 146);
    SetCaption(QStringLiteral("Zentra/VEL Login"));
    // No title bar buttons: OK and Cancel are the ways out.
    SetBorderIcons(0);
    SetKeyPreview(true);

    Panel1 = MakeFillPanel(this, QStringLiteral("Panel1"));
    Label1 = makeLabel(this, Panel1, QStringLiteral("Label1"), QStringLiteral("User Name"), 20);
    Label2 = makeLabel(this, Panel1, QStringLiteral("Label2"), QStringLiteral("Password"), 56);
    Edit1 = makeEdit(this, Panel1, QStringLiteral("Edit1"), 20);
    Edit2 = makeEdit(this, Panel1, QStringLiteral("Edit2"), 56);
    Edit2->SetPasswordChar(u'*');
    Button1 = MakeDialogButton(this, Panel1, QStringLiteral("Button1"), QStringLiteral("OK"), TRect{120, 104, 205, 131},
                               mrOk);
    Button1->SetDefault(true);
    Button2 = MakeDialogButton(this, Panel1, QStringLiteral("Button2"), QStringLiteral("Cancel"),
                               TRect{220, 104, 305, 131}, mrCancel);
    Button2->SetCancel(true);

    StopWheelScrollingWhileActive(this);
    // The texts are read at the click, so the context gets what the fields hold then, the locked
    // offline texts included. Cancel has no handler and leaves the context's name and password as
    // they were.
    Button1->OnClick = [this](TObject*) {
        m_context.LoginName = Edit1->Text();
        m_context.Password = Edit2->Text();
    };
    formCreate();
}

void TUserPasswordForm::formCreate()
{
    TDAppl* appl = TDAppl::Instance();
    const TZServer* application = m_context.Application;
    const QString offline = appl ? appl->Login.OfflineModeName : QString();
    // The order of the tests matters: a null application stops the chain before it is
    // dereferenced, and the INI file is read only when the server is hosted here and an offline
    // name is set.
    const bool refresh = application && application->HostedHere && !offline.isEmpty()
                         && RefreshProjectSetting(application->InstalledFolder) == u"YES";
    if (refresh) {
        // Refreshing the project on the server's own computer works offline.
        Edit1->SetText(offline);
        // The offline name serves as the password too, so both fields get the same text.
        Edit2->SetText(offline);
        Edit1->SetEnabled(false);
        Edit2->SetEnabled(false);
        // Leaves before the lines below, which would overwrite the offline name and choose a
        // disabled edit as the active control.
        return;
    }
    // The name typed at the last try, else the user the installation names (its key's
    // "NUSERNAME"), else the administrator's: with a name there the password is what is
    // left to type. Whoever logs in is the name typed, never the key's.
    const QString offered = !m_context.LoginName.isEmpty()             ? m_context.LoginName
                            : !m_context.DialogFreeLoginName.isEmpty() ? m_context.DialogFreeLoginName
                                                                       : QStringLiteral("admin");
    Edit1->SetText(offered);
    // With the offered name selected, the first character typed in this field replaces it.
    Edit1->SelectAll();
    SetActiveControl(Edit1->Text().isEmpty() ? Edit1 : Edit2);
}

}  // namespace zentra
