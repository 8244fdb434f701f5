#pragma once
// The login dialog: user name and password, OK and Cancel. OK copies both fields into the
// session context the dialog was made for; the caller reads the modal result.

#include "platform/ui/forms.h"

#include <QString>

namespace zentra {

class TButton;
class TEdit;
class TLabel;
class TPanel;
class TZThread;

class TUserPasswordForm : public TForm {
public:
    // `context` receives the login name and password on OK. While the project is being
    // refreshed on the hosting computer (NEWPROJECT.INI) and the offline mode is
    // configured, both fields hold the offline-mode name and cannot be changed.
    TUserPasswordForm(TComponent* owner, TZThread& context);

    TPanel* Panel1;
    TLabel* Label1;    // "User Name"
    TLabel* Label2;    // "Password"
    TEdit* Edit1;      // the user name
    TEdit* Edit2;      // the password, masked
    TButton* Button1;  // "OK": modal result OK
    TButton* Button2;  // "Cancel": modal result cancel

private:
    void formCreate();
    TZThread& m_context;
};

// "YES" when RESOURCES\NEWPROJECT.INI of the installation asks for the project to be
// refreshed (key REFRESH_PROJECT of the section OPTIONS); "NO" without the file or key.
QString RefreshProjectSetting(const QString& installedFolder);

}  // namespace zentra
