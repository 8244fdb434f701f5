#pragma once
// The installation wizard ("zentra Dovaruzir Installation"): one page of an installed
// application's values, the client's or the server's (admin/installation_settings.h),
// checked and written by "Continue". A refused value is said and the wizard stays open
// with everything entered. A server saved with an unprepared database and a connection
// string goes on into the database manager ("SETUP_SERVER"), which builds the database.
// Roles: "INSTALL_CLIENT", "INSTALL_SERVER" (from the command line: the wizard closes
// once saved) and "SETUP_CLIENT", "SETUP_SERVER" (the settings of an installed
// application: a client's stay open after saving).

#include "admin/admin_ports.h"
#include "admin/installation_settings.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;

namespace zentra {

class ProcessContext;

class InstallationWizard : public QDialog {
public:
    InstallationWizard(ProcessContext& process, TZThread& session, QString role, QWidget* parent = nullptr);

    bool ServerPage() const { return m_server; }
    // Opens the database manager after a server save that needs it; none: nothing opens.
    std::function<void(const QString& option)> OpenDatabaseManager;

private:
    QLineEdit* field(const char* name, const QString& text, const QString& hint = {});
    QComboBox* choice(const char* name, const QStringList& items, const QString& current);
    void save();

    ProcessContext& m_process;
    TZThread& m_session;
    QString m_role;
    bool m_server = false;
    InstallationSettings m_values;
};

// The command-line installation: the demo client's without a window, the others in the
// wizard shown modally; afterwards the program ends (`ports`: the start error, the
// server role and the end).
void RunInstallation(ProcessContext& process, AdminPorts& ports, const QString& role,
                     const std::function<void(TZThread&, const QString&)>& openDatabaseManager = {});

}  // namespace zentra
