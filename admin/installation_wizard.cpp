/*
 * Shows one page of installation values and stores them when the user continues. The constructor
 * reads the current values and builds the server or the client page from them; save() collects the
 * widgets' texts by object name, has them checked, writes them and decides by role whether the
 * dialog closes. RunInstallation is the way in from the command line: it makes sure the
 * application has a session, picks between the silent demo installation, a reported error and the
 * modal wizard, and then asks the program to end.
 */
#include "admin/installation_wizard.h"

#include "admin/connection_text.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/ui/peer.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentra {

InstallationWizard::InstallationWizard(ProcessContext& process, TZThread& session, QString role, QWidget* parent)
    : QDialog(parent), m_process(process), m_session(session), m_role(std::move(role))
{
    setObjectName(QStringLiteral("FWizInstSel"));
    setWindowTitle(QStringLiteral("zentra Dovaruzir Installation"));
    // Must be settled before the values are read, since the flag chooses which ones are read. Any
    // role other than these two gets the client page.
    m_server = m_role == u"INSTALL_SERVER" || m_role == u"SETUP_SERVER";
    m_values = ReadInstallationSettings(process, session, m_server);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(m_server ? QStringLiteral("Server Setup") : QStringLiteral("Client Setup"), this);
    layout->addWidget(title);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const QStringList languages{QStringLiteral("HELLENIC"), QStringLiteral("ENGLISH")};
    const QStringList yesNo{QStringLiteral("YES"), QStringLiteral("NO")};
    if (m_server) {
        // The object names are what save() looks the widgets up by: edit2x and combo2x here,
        // edit1x and combo1x on the client page. A field renamed here has to be renamed there too.
        form->addRow(QStringLiteral("Communication Port"),
                     field("edit22", m_values.port,
                           QStringLiteral("Each zentra/VEL Server uses a TCP/IP port for his communication\n"
                                          "give 8091 or 8090 or whatever the IT desires")));
        form->addRow(QStringLiteral("Language"), choice("combo21", languages, m_values.language));
        form->addRow(QStringLiteral("OrvoDocuments dir"), field("edit23", m_values.documentsFolder));
        // The connection string carries the database password: the field shows it only
        // while it is edited, its hint masked.
        QLineEdit* connection = field("edit21", m_values.dbConnection, MaskedConnectionString(m_values.dbConnection));
        connection->setEchoMode(QLineEdit::PasswordEchoOnEdit);
        form->addRow(QStringLiteral("Database Connection String"), connection);
        form->addRow(QStringLiteral("Database Prepared"), choice("combo22", yesNo, m_values.dbPrepared));
        form->addRow(QStringLiteral("Server Machine"), field("edit27", m_values.serverMachine));
        form->addRow(QStringLiteral("Installed Dir"), field("edit28", m_values.installed));
        form->addRow(QStringLiteral("Installation Mail"),
                     field("edit20", m_values.installationMail,
                           QStringLiteral("Each zentra/VEL Server has a unique reference mail\n"
                                          "give for example the owner's mail")));
    } else {
        form->addRow(QStringLiteral("Server Machine"), field("edit11", m_values.serverMachine));
        form->addRow(QStringLiteral("Communication Port"), field("edit12", m_values.port));
        form->addRow(QStringLiteral("Language"), choice("combo11", languages, m_values.language));
        form->addRow(QStringLiteral("Use Active Directory"), choice("combo13", yesNo, m_values.activeDirectory));
        form->addRow(QStringLiteral("User Name"), field("edit13", m_values.userName));
        form->addRow(QStringLiteral("Installed Dir"), field("edit18", m_values.installed));
    }
    auto* next = new QPushButton(TranslateText(&session, QStringLiteral("Continue")), this);
    next->setObjectName(QStringLiteral("AdvGlowButton1"));
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(next);
    setMinimumWidth(560);
}

QLineEdit* InstallationWizard::field(const char* name, const QString& text, const QString& hint)
{
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(QString::fromLatin1(name));
    // Without a hint the tooltip repeats the starting text, so a field holding a secret needs a
    // hint of its own.
    edit->setToolTip(hint.isEmpty() ? text : hint);
    return edit;
}

QComboBox* InstallationWizard::choice(const char* name, const QStringList& items, const QString& current)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    // The box is not editable, so a text outside the items changes nothing and the first item
    // stays chosen.
    box->setCurrentText(current);
    return box;
}

void InstallationWizard::save()
{
    // The pointer found is used at once, so each name asked for must exist on the page that was
    // built.
    const auto text = [this](const char* name) { return findChild<QLineEdit*>(QString::fromLatin1(name))->text(); };
    const auto chosen = [this](const char* name) {
        return findChild<QComboBox*>(QString::fromLatin1(name))->currentText();
    };
    // Starts from the values read, so what the page has no field for is kept, such as the
    // documents folder on the client page.
    InstallationSettings s = m_values;
    if (m_server) {
        s.port = text("edit22");
        s.language = chosen("combo21");
        s.documentsFolder = text("edit23");
        s.dbConnection = text("edit21");
        s.dbPrepared = chosen("combo22");
        s.serverMachine = text("edit27");
        s.installed = text("edit28");
        s.installationMail = text("edit20");
    } else {
        s.serverMachine = text("edit11");
        s.port = text("edit12");
        s.language = chosen("combo11");
        s.activeDirectory = chosen("combo13");
        s.userName = text("edit13");
        s.installed = text("edit18");
    }
    const QString refusal = m_server ? ServerSettingsRefusal(s) : ClientSettingsRefusal(s);
    if (!refusal.isEmpty()) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), refusal);
        return;
    }
    WriteInstallationSettings(m_process, m_session, s, m_server);
    // The base of the next save, which a "SETUP_CLIENT" wizard can still make as it stays open.
    m_values = s;
    if (m_server) {
        // Runs before accept(), so the wizard has not closed yet when the callback is called. A
        // database marked as prepared, a blank connection string or a missing callback skips it.
        if (s.dbPrepared == u"NO" && !s.dbConnection.trimmed().isEmpty() && OpenDatabaseManager)
            OpenDatabaseManager(QStringLiteral("SETUP_SERVER"));
        accept();
    } else if (m_role != u"SETUP_CLIENT") {
        accept();
    }
}

void RunInstallation(ProcessContext& process, AdminPorts& ports, const QString& role,
                     const std::function<void(TZThread&, const QString&)>& openDatabaseManager)
{
    // Only the first application is installed; with none the function returns without ending the
    // program.
    TZServer* application = process.ServerCount() > 0 ? process.Server(0) : nullptr;
    if (!application)
        return;
    if (!application->ServerContext) {
        application->ServerContext = std::make_unique<TZThread>();
        // ReadInstallationSettings and InstallDemoClient dereference the session's Application, so
        // a new session needs it before use.
        application->ServerContext->Application = application;
    }
    TZThread& session = *application->ServerContext;
    if (role == u"INSTALL_DEMO_CLIENT") {
        InstallDemoClient(process, session);
    } else if (!ui::IsInteractive()) {  // a modal wizard nobody can see would wait for ever
        if (ports.ReportStartError)
            ports.ReportStartError(QStringLiteral("The installation %1 needs a screen to show its wizard").arg(role));
    } else {
        if (role == u"INSTALL_SERVER" && ports.TakeServerRole)
            ports.TakeServerRole();
        InstallationWizard wizard(process, session, role);
        // Capturing by reference holds because exec() returns before the session and the callback
        // go out of scope.
        if (openDatabaseManager)
            wizard.OpenDatabaseManager = [&](const QString& option) { openDatabaseManager(session, option); };
        wizard.exec();
    }
    // Reached after all three branches, a wizard closed without saving included.
    if (ports.Terminate)
        ports.Terminate();
}

}  // namespace zentra
