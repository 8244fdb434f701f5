/*
 * Exports an application's tables as .DAT files and its flagged procedures' code as .CD files,
 * then writes an Inno Setup script and hands it to the configured compiler. ExportProjectPackage
 * covers the server side and GenerateSetupScript the client side; both find their folders through
 * installationFolder and parentOf and end in saveAndCompile, whose text is shown to the user. The
 * export writes REFRESH_PROJECT flags into INI files, NO before the work and YES after it. A table
 * that can't be exported becomes a note and the run goes on. Two script commands check rights and
 * session before calling either function.
 */
#include "admin/packages/project_export.h"

#include "admin/packages/setup_scripts.h"
#include "core/command_text.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "platform/base/exception_message.h"
#include "platform/base/ini_file.h"
#include "platform/base/path_resolver.h"
#include "platform/base/registry.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/service_queries.h"
#include "storage/resources/project_folders.h"
#include "storage/tables/table_export.h"
#include "storage/tables/table_export_columns.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QVBoxLayout>

#include <span>

namespace zentra {

namespace {

// ServerScript documents its site with a slash at the end, so keep the slash if the address
// changes.
const QString kVendorSite = QStringLiteral("https://www.zentravel.example/");

// One table with the condition its exported rows must meet; an empty filter hands ExportTable no
// condition.
struct SetTable {
    const char* table;
    const char* filter;
};

// Exported for a developer package alone. The filtered entries take just the rows marked as system
// ones; the metric tables mark them in SYS_METRIC and the others in SYSTEM_FLAG, so a new entry
// must name the column its own table has.
const SetTable kKernelSet[] = {
    {"OV_SYS21", ""},
    {"OV_SYS22", ""},
    {"OV_SYS23", ""},
    {"OV_SYS_DOC", ""},
    {"OV_LANGUAGE", ""},
    {"OV_INTERVAL", ""},
    {"OV_HYPTYPE", ""},
    {"OV_MAILBOUNCETYPE", ""},
    {"OV_METRIC_TYPE", ""},
    {"OV_CURRENCY", ""},
    {"OV_COUNTRY", ""},
    {"OV_YES_NO", ""},
    {"OV_RESOURCE_COST_TYPE", ""},
    {"OV_TYPE_PRICE", ""},
    {"OV_KEVENT", ""},
    {"OV_MSG_TYPE", ""},
    {"OV_PROCEDURE", "SYSTEM_FLAG='1'"},
    {"OV_UMESSAGE", "SYSTEM_FLAG='1'"},
    {"OV_ACTMAP", "SYSTEM_FLAG='1'"},
    {"OV_ACTIV_HELP", "SYSTEM_FLAG='1'"},
    {"OV_T_EVENT", "SYSTEM_FLAG='1'"},
    {"OV_T_PAYMENT", "SYSTEM_FLAG='1'"},
    {"OV_COVER_STAGE", "SYSTEM_FLAG='1'"},
    {"OV_COVER_METH", "SYSTEM_FLAG='1'"},
    {"OV_PARAM", "SYSTEM_FLAG='1'"},
    {"OV_METRIC", "SYS_METRIC='1'"},
    {"OV_METRIC_PART", "SYS_METRIC='1'"},
    {"OV_METRIC_REL", "SYS_METRIC='1'"},
};

// Exported for every package, developer or not. Some tables appear in both sets with different
// filters: OV_UMESSAGE is taken without a condition here but restricted to system rows in the
// kernel set, so the lists can't simply be merged.
const SetTable kApplicationSet[] = {
    {"OV_SYS21", ""},
    {"OV_SYS22", ""},
    {"OV_SYS23", ""},
    {"OV_SYS_DOC", ""},
    {"OV_ESYS22", ""},
    {"OV_ESYS23", ""},
    {"OV_ZEN21", ""},
    {"OV_ZEN22", ""},
    {"OV_ZEN23", ""},
    {"OV_ZEN_DOC", ""},
    {"OV_LOC21", ""},
    {"OV_LOC22", ""},
    {"OV_LOC23", ""},
    {"OV_LOC_DOC", ""},
    {"OV_PRO22", ""},
    {"OV_PRO23", ""},
    {"OV_PROCEDURE", "PUBLISH_FLAG='1'"},
    {"OV_CURRENCY", ""},
    {"OV_COUNTRY", ""},
    {"OV_YES_NO", ""},
    {"OV_RESOURCE_COST_TYPE", ""},
    {"OV_TYPE_PRICE", ""},
    {"OV_KEVENT", ""},
    {"OV_LANGUAGE", ""},
    {"OV_INTERVAL", ""},
    {"OV_HYPTYPE", ""},
    {"OV_MAILBOUNCETYPE", ""},
    {"OV_METRIC_TYPE", ""},
    {"OV_UMESSAGE", ""},
    {"OV_ACTMAP", "PUBLISH_FLAG='1'"},
    {"OV_ACTIV_HELP", "PUBLISH_FLAG='1'"},
    {"OV_T_EVENT", "PUBLISH_FLAG='1'"},
    {"OV_T_PAYMENT", "PUBLISH_FLAG='1'"},
    {"OV_COVER_STAGE", "PUBLISH_FLAG='1'"},
    {"OV_COVER_METH", "PUBLISH_FLAG='1'"},
    {"OV_PARAM", "PUBLISH_FLAG='1'"},
    {"OV_METRIC", "PUBLISH_FLAG='1'"},
    {"OV_METRIC_PART", "PUBLISH_FLAG='1'"},
    {"OV_METRIC_REL", "PUBLISH_FLAG='1'"},
};

// An empty result means either a key that can't be opened or a value that is empty;
// installationFolder and saveAndCompile treat both as "not set".
QString registryValue(const TZServer& application, const QString& name)
{
    RegistryStore store;
    RegistryKey key(store, QStringLiteral("Software\\zentravel\\") + application.RegistryKeyName + u'\\', false);
    return key.IsOpen() ? key.ReadString(name) : QString();
}

// The set's tables the schema has, exported into `folder`, then the code of the set's
// procedures; a table the application lacks is named in the returned notes.
QStringList exportSet(TZThread& session, std::span<const SetTable> set, const QString& folder, const char* flag,
                      const ProjectExport& options)
{
    QStringList notes;
    for (const SetTable& entry : set) {
        const QString table = QLatin1String(entry.table);
        // Asking the schema first turns a table this application doesn't have into a plain note,
        // so one fixed list serves applications with different tables.
        if (!SchemaTableOf(table, &session)) {
            notes << QStringLiteral("%1 is no table of this application: not exported").arg(table);
            continue;
        }
        // The try block sits inside the loop so that a failing table costs its own note and the
        // tables after it are still exported.
        try {
            ExportTable(table, folder, table + QStringLiteral(".DAT"), QLatin1String(entry.filter), {}, &session);
        } catch (const std::exception& error) {
            notes << QStringLiteral("%1 was not exported: %2").arg(table, ExceptionMessage(error));
        }
    }
    // Without a callback, or without OV_PROCEDURE in the schema, there is no code to export and
    // the notes so far are the whole result.
    if (!options.exportAgentCode || !SchemaTableOf(QStringLiteral("OV_PROCEDURE"), &session))
        return notes;
    // The flag is put into the SQL as a column name, so it must stay a literal of the calling
    // code: "SYSTEM_FLAG" gives WHERE (SYSTEM_FLAG = '1').
    for (const ServiceRow& row : QueryRows(
             &session, QStringLiteral("SELECT ANAME FROM OV_PROCEDURE WHERE (%1 = '1')").arg(QLatin1String(flag)))) {
        const QString name = row.value(QStringLiteral("ANAME"));
        // The procedure's name becomes a file name, so one that IsPlainFileName refuses is
        // skipped, without a note, before a path is built from it.
        if (IsPlainFileName(name + QStringLiteral(".CD")))
            options.exportAgentCode(name, QDir(folder).filePath(name + QStringLiteral(".CD")));
    }
    return notes;
}

// Saves the script and starts the compiler of the setting on it; what happened.
QString saveAndCompile(const TZServer& application, const QString& path, const QByteArray& script)
{
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves an earlier script as it was and the compiler is not started on half a script.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.commit())
        return QStringLiteral("The setup script %1 cannot be written: %2").arg(path, file.errorString());
    const QString compiler = registryValue(application, QStringLiteral("SetupCompiler"));
    if (compiler.isEmpty())
        return QStringLiteral("The setup script %1 is written. No setup compiler is set (the application's value "
                              "SetupCompiler), so no setup program was made.")
            .arg(path);
    // The compiler runs detached and isn't waited for, so success here means that it started, not
    // that a setup program was made. The path goes as a list element, so spaces in it need no
    // quoting.
    if (!QProcess::startDetached(compiler, {path}))
        return QStringLiteral("The setup script %1 is written, but the setup compiler %2 could not be started.")
            .arg(path, compiler);
    return QStringLiteral("The setup script %1 is written and the setup compiler %2 is compiling it.")
        .arg(path, compiler);
}

// The registry value INSTALLED wins; the folder held by the application object is the fallback
// when that value is missing or empty.
QString installationFolder(const TZServer& application)
{
    const QString installed = registryValue(application, QStringLiteral("INSTALLED"));
    return installed.isEmpty() ? application.InstalledFolder : installed;
}

// Trailing separators go first, since otherwise the folder itself would come back:
// "C:\ZENTRA\APP\" becomes "C:\ZENTRA\APP", its last separator is at index 9, and the result is
// "C:\ZENTRA". A path with no separator left, such as "C:\", gives an empty string.
QString parentOf(const QString& folder)
{
    QString trimmed = folder;
    while (trimmed.endsWith(u'\\') || trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = std::max(trimmed.lastIndexOf(u'\\'), trimmed.lastIndexOf(u'/'));
    return slash < 0 ? QString() : trimmed.left(slash);
}

// Failing to write the flag is not allowed to stop an export, so callers get no sign of it.
void writeRefreshFlag(const QString& iniFile, const QString& value)
{
    try {
        WriteIniValue(iniFile, QStringLiteral("OPTIONS"), QStringLiteral("REFRESH_PROJECT"), value);
    } catch (const std::exception&) {
        // a flag file that cannot be written leaves the start-up check as it was
    }
}

}  // namespace

// Keeps "key can't be opened" (no value) apart from "key without values" (an empty list), which
// registryValue can't do.
std::optional<QStringList> ReadApplicationRegistryValues(const QString& registryKeyName)
{
    RegistryStore store;
    RegistryKey key(store, QStringLiteral("Software\\zentravel\\") + registryKeyName + u'\\', false);
    if (!key.IsOpen())
        return std::nullopt;
    QStringList entries;
    for (const QString& name : key.ValueNames()) {
        QString data;
        // A value that ReadString raises on stays in the list with empty data, so a value PORT
        // would appear as "PORT@" instead of vanishing or ending the loop.
        try {
            data = key.ReadString(name);
        } catch (const std::exception&) {
            data.clear();
        }
        entries << name + u'@' + data;
    }
    return entries;
}

QString ExportProjectPackage(TZThread& session, const ProjectExport& options)
{
    const TZServer& application = *session.Application;
    const QString app = application.Name.toUpper();
    const QString inst = installationFolder(application);
    const QString parent = parentOf(inst);
    // Both the flag and the application name are needed; app was upper-cased above, so the name
    // matches in whatever case it is stored.
    const bool developer = options.vendorFlag && app == u"DAVADEVE";
    const QString resources = ResolvePath(ResourceFolderOf(session));
    const QString developerIni = ResolvePath(parent + QStringLiteral("\\ORVORESOURCES\\DEVELOPER.INI"));
    const QString applicationIni = QDir(resources).filePath(app + QStringLiteral(".INI"));

    // DEVELOPER.INI belongs to the shared folder beside the application and is touched for a
    // developer package only. The NO must be written before the first table is exported, as the
    // .DAT files are incomplete from then on.
    if (developer)
        writeRefreshFlag(developerIni, QStringLiteral("NO"));
    writeRefreshFlag(applicationIni, QStringLiteral("NO"));
    QStringList notes;
    // The kernel set goes to ORVORESOURCES under the parent folder and the application set to the
    // session's resource folder. Tables in both sets, such as OV_SYS21, get the same file name,
    // which is why each set has its own target.
    if (developer)
        notes << exportSet(session, kKernelSet, ResolvePath(parent + QStringLiteral("\\ORVORESOURCES")), "SYSTEM_FLAG",
                           options);
    notes << exportSet(session, kApplicationSet, resources, "PUBLISH_FLAG", options);

    ServerScript script;
    script.app = app;
    script.inst = inst;
    script.parent = parent;
    script.site = kVendorSite;
    script.developer = developer;
    script.includeDocuments = options.includeDocuments;
    // A developer package includes the database whatever was ticked in the dialog.
    script.includeDatabase = options.includeDatabase || developer;
    script.documentsFolder = registryValue(application, QStringLiteral("ORVODOCUMENTSDIR"));
    script.connection = application.DbConnection;
    // A key that can't be opened counts as one without values here, so the script is still
    // written.
    script.registryValues = ReadApplicationRegistryValues(application.RegistryKeyName).value_or(QStringList());
    // The script is named INSTALLSERVER.ISS for a developer package too; the difference lies in
    // script.developer.
    const QString said = saveAndCompile(application, ResolvePath(inst + QStringLiteral("\\INSTALLSERVER.ISS")),
                                        ServerSetupScript(script));

    // saveAndCompile reports a failed save as text instead of raising, so the flags return to YES
    // in that case as well.
    if (developer)
        writeRefreshFlag(developerIni, QStringLiteral("YES"));
    writeRefreshFlag(applicationIni, QStringLiteral("YES"));
    return notes.isEmpty() ? said : said + QStringLiteral("\r\n") + notes.join(QStringLiteral("\r\n"));
}

// Works from the installation as it stands: no tables are exported and no refresh flags are
// touched. The demo choice changes both the script's content and its file name, so the two client
// scripts can exist side by side.
QString GenerateSetupScript(TZThread& session, bool demo)
{
    const TZServer& application = *session.Application;
    const QString inst = installationFolder(application);
    const ClientScript script{application.Name, inst, parentOf(inst), kVendorSite, demo};
    return saveAndCompile(
        application,
        ResolvePath(inst + (demo ? QStringLiteral("\\INSTALLDEMOCLIENT.ISS") : QStringLiteral("\\INSTALLCLIENT.ISS"))),
        ClientSetupScript(script));
}

void RegisterProjectExportCommands(ScriptEngine& engine)
{
    // Returns false after telling the user that the role is missing, so the command ends quietly;
    // a session without an application raises a script error instead. Both commands must call it
    // first, because the export functions dereference session.Application unchecked. They capture
    // it by value, since they outlive this function.
    const auto allowed = [](CommandCall& call) {
        if (!MayDevelop(call.session)) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("You must have the \"Developer\" role!"));
            return false;
        }
        if (!call.session->Application)
            throw EScriptError(QStringLiteral("The setup scripts need the session of an application"));
        return true;
    };
    engine.commands().add(QStringLiteral("ExportProjectPackage"), [allowed](CommandCall& call) {
        if (!allowed(call))
            return;
        ProjectExport options;
        // The count is tested before the argument is read. Just "1", with or without blanks around
        // it, sets the flag; a missing argument or "01" leaves it off.
        options.vendorFlag = call.count > 0 && call.args.at(0).trimmed() == u"1";
        // Widgets need a QApplication. In a process without one the dialog is skipped and both
        // choices keep their default, false.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("InstallServer"));
            auto* documents = new QCheckBox(QStringLiteral("Include OrvoDocuments in InstallServer"), &dialog);
            documents->setObjectName(QStringLiteral("check_doc"));
            auto* database = new QCheckBox(QStringLiteral("Include mdb database in InstallServer"), &dialog);
            database->setObjectName(QStringLiteral("check_mdb"));
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            auto* layout = new QVBoxLayout(&dialog);
            layout->addWidget(documents);
            layout->addWidget(database);
            layout->addWidget(buttons);
            // Cancel leaves before any flag, table or script has been written.
            if (dialog.exec() != QDialog::Accepted)
                return;
            options.includeDocuments = documents->isChecked();
            options.includeDatabase = database->isChecked();
        }
        TZThread& session = *call.session;
        ScriptEngine& engine = call.engine;
        // Capturing by reference is sound because ExportProjectPackage calls this function before
        // it returns, while the session and engine still exist; don't store it for later.
        options.exportAgentCode = [&session, &engine](const QString& procedure, const QString& file) {
            engine.RunCommandText(CallCommandText(QStringLiteral("ExportAgentCode"), {procedure, file}), nullptr,
                                  &session);
        };
        const QString said = ExportProjectPackage(session, options);
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), said);
    });
    engine.commands().add(QStringLiteral("GenerateSetupScript"), [allowed](CommandCall& call) {
        if (!allowed(call))
            return;
        const bool demo = call.count > 0 && call.args.at(0).trimmed() == u"1";
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), GenerateSetupScript(*call.session, demo));
    });
}

}  // namespace zentra
