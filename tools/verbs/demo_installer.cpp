/*
 * Installs or completes the demo application: registry key, database, agents and the files of the
 * resource folder. InstallDemo reads the description and hands it to an Installer, whose Run
 * checks first and writes afterwards. It settles the folder, refuses one that holds foreign files,
 * and decides once whether the present installation is kept. That decision steers the later steps:
 * a kept one is filled up where something is missing, otherwise the database and files are made
 * anew. The steps share the paths and the result held in the Installer and depend on their order,
 * since the schema files are read from the finished database.
 */
#include "tools/verbs/demo_installer.h"
#include "tools/verbs/demo_install_agents.h"
#include "tools/verbs/demo_install_cubes.h"
#include "tools/verbs/demo_install_forms.h"
#include "tools/verbs/demo_install_menus.h"
#include "tools/verbs/demo_install_pages.h"
#include "tools/verbs/demo_install_reports.h"
#include "tools/verbs/demo_lines.h"

#include "admin/application_pictures.h"
#include "admin/description_database.h"
#include "admin/system_forms/system_forms.h"
#include "core/config/appl_settings.h"
#include "core/users/password_hash.h"
#include "platform/base/exception.h"
#include "platform/base/registry.h"
#include "storage/schema/schema_model.h"
#include "tools/verbs/demo_appl_file.h"
#include "tools/verbs/demo_save_permission.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>

namespace zentra::demo {

namespace {

const QString kApplicationsKey = QStringLiteral("Software\\zentravel\\");
const QString kDemoFlag = QStringLiteral("ISDEMOAPPLICATION");

QString resourceFolderOf(const QString& installFolder)
{
    return installFolder + QStringLiteral("/RESOURCES");
}

// A connection-string value that would not read back as written goes between quotes.
QString connectionValue(const QString& value)
{
    // Each of these characters, like a space at either end, forces the quotes; an empty value
    // stays bare.
    static const QString special = QStringLiteral(";\"'{");
    const bool quote = value.startsWith(u' ') || value.endsWith(u' ')
                       || std::any_of(special.begin(), special.end(), [&](QChar c) { return value.contains(c); });
    if (!quote)
        return value;
    // A quote inside a quoted value is written twice: a;b"c becomes "a;b""c".
    QString doubled = value;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString expand(QString text, const QString& installFolder, const QString& documentsFolder, const QString& database)
{
    text.replace(QStringLiteral("{INSTALLED}"), installFolder);
    text.replace(QStringLiteral("{DOCUMENTS}"), documentsFolder);
    text.replace(QStringLiteral("{DATABASE}"), database);
    return text;
}

bool folderHoldsFiles(const QString& path)
{
    const QDir dir(path);
    // A folder that is missing or empty is free for an installation; a hidden file alone is enough
    // to make it taken.
    return dir.exists() && !dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw Exception(QStringLiteral("demo-install: cannot create the folder \"%1\"").arg(path));
}

// Carries out one installation. The constructor completes the description, and Run then sets the
// folder, database and documents paths that the private steps read; those steps must not be called
// before it has done so.
class Installer {
public:
    // The key path reads m_demo, not the parameter, which has been moved from by then. This works
    // because m_demo is declared before m_keyPath and so initialized first.
    Installer(const DemoInstallOptions& options, DemoDescription demo)
        : m_options(options), m_demo(std::move(demo)),
          m_store(options.registryRoot.isEmpty() ? RegistryStore::DefaultRoot() : options.registryRoot),
          m_keyPath(kApplicationsKey + m_demo.name + QLatin1Char('\\'))
    {
        // Done before Run, so the dictionary check, the new database and the table count in the
        // console lines include the process tables.
        AddWorkflowTables(m_demo);
    }

    DemoInstallResult Run()
    {
        m_result.user = m_demo.loginUser;
        // A dictionary that does not hold together stops the install before anything is written.
        TRdb dictionary;
        BuildDictionary(m_demo, dictionary);
        const QString registered = checkKey();
        // A folder named in the options wins over the registered one, and that over the default. A
        // relative path is taken from the current directory.
        m_result.installFolder =
            QDir::cleanPath(QDir().absoluteFilePath(!m_options.installFolder.isEmpty() ? m_options.installFolder
                                                    : !registered.isEmpty()            ? registered
                                                                            : DefaultInstallFolder(m_demo.name)));
        // True only when the key names this very folder. If the key names /srv/demo and the
        // options name /srv/demo2, the second must be empty or absent and gets a new database.
        const bool ours =
            !registered.isEmpty()
            && QFileInfo(registered).absoluteFilePath() == QFileInfo(m_result.installFolder).absoluteFilePath();
        if (!ours && folderHoldsFiles(m_result.installFolder))
            throw Exception(QStringLiteral("demo-install: \"%1\" holds files of something other than the demo "
                                           "installation; nothing was changed (choose another folder with --root)")
                                .arg(m_result.installFolder));
        m_database = DatabasePath(m_demo, m_result.installFolder);
        m_documents = QDir(m_result.installFolder).filePath(m_demo.documentsFolder);

        makeFolders();
        // A key without its database file, as a broken first run leaves it, is not kept: the
        // database is built from scratch.
        const bool keep = ours && !m_options.force && QFile::exists(m_database);
        // The key is written first: it marks the folder as the demo's, so a run that
        // stops half-way is finished by the next one instead of being refused.
        writeRegistry(keep);
        if (keep) {
            m_result.lines.append(
                QStringLiteral("kept the installed demo and its data in \"%1\"").arg(m_result.installFolder));
            // Without this option a kept database keeps its password, and none is put in the
            // result.
            if (m_options.newPassword) {
                m_result.password = m_options.password.isEmpty() ? RandomPassword() : m_options.password;
                SetDemoUserPassword(m_demo, connectionOf(m_database), HashPassword(m_result.password));
            }
        } else {
            createDatabase();
            m_result.created = true;
        }
        // Runs for kept and new databases alike, and before writeFiles, so the schema files
        // include what it adds.
        m_result.lines.append(InstallDemoAgents(connectionOf(m_database), m_demo.loginUser));
        m_result.lines.append(InstallDemoExperts(connectionOf(m_database), m_options.descriptionFolder));
        writeFiles(!keep);
        return m_result;
    }

private:
    // The folder the demo's key names, empty when there is no key yet. A key that is
    // not marked as the demo's belongs to a real installation and is never touched.
    QString checkKey()
    {
        if (!m_store.KeyExists(m_keyPath))
            return {};
        RegistryKey key(m_store, m_keyPath, false);
        bool demo = false;
        try {
            // Both the value and a true in it are required. A value that cannot be read as a
            // boolean raises, and is taken as no.
            demo = key.ValueExists(kDemoFlag) && key.ReadBool(kDemoFlag);
        } catch (const Exception&) {
            demo = false;
        }
        if (!demo)
            throw Exception(QStringLiteral("demo-install: the installed application \"%1\" is not the demo "
                                           "application (no %2); it was not changed")
                                .arg(m_demo.name, kDemoFlag));
        // An empty text makes Run treat the folder as unregistered.
        return key.ReadString(QStringLiteral("INSTALLED"));
    }

    void makeFolders()
    {
        const QString resources = resourceFolderOf(m_result.installFolder);
        makeFolder(resources);
        for (const QString& name : m_demo.resourceFolders)
            makeFolder(resources + QLatin1Char('/') + name);
        makeFolder(m_documents);
        // The description may put the database in a subfolder, which has to exist before the file
        // is created.
        makeFolder(QFileInfo(m_database).absolutePath());
    }

    // Every described value on a new installation; only the missing ones on a kept one.
    void writeRegistry(bool keep)
    {
        RegistryKey key(m_store, m_keyPath, true);
        if (!key.IsOpen())
            throw Exception(QStringLiteral("demo-install: cannot create the registry key \"%1\"").arg(m_keyPath));
        for (const RegistryValueDescription& value : m_demo.registry) {
            // Values changed since the first install survive this way.
            if (keep && key.ValueExists(value.name))
                continue;
            // The type decides the form. The array test comes before the secret flag, so a
            // connection string is stored as a secret whether or not it is flagged.
            if (value.value.isBool())
                key.WriteBool(value.name, value.value.toBool());
            else if (value.value.isArray())
                key.WriteSecret(value.name, ConnectionText(value.value, m_database));
            else if (value.secret)
                key.WriteSecret(value.name, expandValue(value.value.toString()));
            else
                key.WriteString(value.name, expandValue(value.value.toString()));
        }
        // Every run chooses how the client logs in: with the login dialog, or (for a
        // start without a display) as the demo user without dialog and password.
        const QString dialogFree = m_options.dialogFreeLogin ? QStringLiteral("YES") : QStringLiteral("NO");
        // Written after the loop and without looking for existing values, so they override the
        // description and an earlier run, on a kept installation too.
        key.WriteString(QStringLiteral("NUSERNAME"), m_demo.loginUser);
        key.WriteString(QStringLiteral("ACTIVE_DIRECTORY"), dialogFree);
        key.WriteString(QStringLiteral("PASSWORDLESS_LOGIN"), dialogFree);
        key.Close();
        m_result.lines.append(QStringLiteral("registry key %1 in \"%2\"").arg(m_keyPath, m_store.Root()));
        if (m_options.dialogFreeLogin)
            m_result.lines.append(
                QStringLiteral("the client logs in as \"%1\" without the login dialog").arg(m_demo.loginUser));
    }

    QString expandValue(const QString& text) const
    {
        return expand(text, m_result.installFolder, m_documents, m_database);
    }

    // Built beside its final name and renamed into place, so neither a failed build nor
    // a forced one leaves a half-written database behind.
    void createDatabase()
    {
        // The same folder, so the rename stays within one file system; a leftover of a broken run
        // is removed first.
        const QString building = m_database + QStringLiteral(".building");
        QFile::remove(building);
        m_result.password = m_options.password.isEmpty() ? RandomPassword() : m_options.password;
        try {
            CreateDemoDatabase(m_demo, connectionOf(building), HashPassword(m_result.password));
        } catch (...) {
            // The partial file goes and the original error travels on; the old database has not
            // been touched yet.
            QFile::remove(building);
            throw;
        }
        // QFile::rename does not overwrite. The old database is given up only now that the new one
        // is complete.
        QFile::remove(m_database);
        if (!QFile::rename(building, m_database))
            throw Exception(QStringLiteral("demo-install: cannot move the new database to \"%1\"").arg(m_database));
        m_result.lines.append(QStringLiteral("database \"%1\": %2 tables").arg(m_database).arg(m_demo.tables.size()));
    }

    QString connectionOf(const QString& database) const
    {
        // The first array among the registry values is the connection string. The path is a
        // parameter so that createDatabase can aim it at the file being built.
        for (const RegistryValueDescription& value : m_demo.registry)
            if (value.value.isArray())
                return ConnectionText(value.value, database);
        throw Exception(QStringLiteral("demo-install: the description names no connection string"));
    }

    // The schema files and the application file: rewritten for a new database, written
    // only where missing for a kept one.
    void writeFiles(bool rewrite)
    {
        const QString resources = resourceFolderOf(m_result.installFolder);
        // One missing file is enough to write both again, so they come from the same state of the
        // database.
        const bool schemaMissing = !QFile::exists(resources + QStringLiteral("/data.db"))
                                   || !QFile::exists(resources + QStringLiteral("/OV_DATASYS.DB"));
        if (rewrite || schemaMissing) {
            // Held for the length of the call below and given up at the end of this block.
            const SavePermission permission;
            WriteSchemaFiles(connectionOf(m_database), resources);
            m_result.lines.append(QStringLiteral("schema files data.db and OV_DATASYS.DB in \"%1\"").arg(resources));
        }
        const QString applicationFile = QLatin1String(kApplicationFileName);
        if (rewrite || !QFile::exists(resources + QLatin1Char('/') + applicationFile)) {
            WriteDemoApplicationFile(resources);
            m_result.lines.append(QStringLiteral("application file %1 in \"%2\"").arg(applicationFile, resources));
        }
        QStringList forms = WriteDemoForms(m_options.descriptionFolder, resources, rewrite);
        forms << InstallSystemForms(resources, rewrite);
        // A count, not the names: a hundred form names made a line of thousands of characters
        // that buried the password printed after it.
        if (!forms.isEmpty())
            m_result.lines.append(QStringLiteral("%1 forms in \"%2\"").arg(forms.size()).arg(resources));
        const QStringList reports = WriteDemoReports(m_options.descriptionFolder, resources, rewrite);
        if (!reports.isEmpty())
            m_result.lines.append(
                QStringLiteral("reports %1 in \"%2\"").arg(reports.join(QStringLiteral(", ")), resources));
        const QStringList menus = WriteDemoMenus(m_options.descriptionFolder, resources, rewrite);
        if (!menus.isEmpty())
            m_result.lines.append(
                QStringLiteral("menus %1 in \"%2\"").arg(menus.join(QStringLiteral(", ")), resources));
        const QStringList pages = WriteDemoPages(m_options.descriptionFolder, resources, rewrite);
        if (!pages.isEmpty())
            m_result.lines.append(
                QStringLiteral("pages %1 in \"%2/HTML\"").arg(pages.join(QStringLiteral(", ")), resources));
        const QStringList scripts = WriteDemoScripts(m_options.descriptionFolder, resources, rewrite);
        if (!scripts.isEmpty())
            m_result.lines.append(
                QStringLiteral("table scripts %1 in \"%2\"").arg(scripts.join(QStringLiteral(", ")), resources));
        const QStringList lines = WriteDemoLines(m_demo, resources, rewrite);
        if (!lines.isEmpty())
            m_result.lines.append(
                QStringLiteral("telephone line %1 in \"%2\"").arg(lines.join(QStringLiteral(", ")), resources));
        const QStringList cubes = WriteDemoCubes(m_options.descriptionFolder, resources, rewrite);
        if (!cubes.isEmpty())
            m_result.lines.append(
                QStringLiteral("cube reports %1 in \"%2\"").arg(cubes.join(QStringLiteral(", ")), resources));
        const QStringList pictures = WriteDemoPictures(resources, rewrite);
        if (!pictures.isEmpty())
            m_result.lines.append(
                QStringLiteral("pictures %1 in \"%2\"").arg(pictures.join(QStringLiteral(", ")), resources));
    }

    // A reference: the options have to outlive the Installer, as they do in InstallDemo.
    const DemoInstallOptions& m_options;
    DemoDescription m_demo;
    RegistryStore m_store;
    QString m_keyPath;
    QString m_database;
    QString m_documents;
    DemoInstallResult m_result;
};

}  // namespace

QString DefaultInstallFolder(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zentra/") + name;
}

QString FindDescriptionFolder()
{
    // The variable wins and is returned unchecked; a wrong folder shows only when the description
    // is read.
    const QString env = qEnvironmentVariable("ZENTRA_DEMO_DESCRIPTION");
    if (!env.isEmpty())
        return env;
    QDir dir(QCoreApplication::applicationDirPath());
    // Climbs from the program's folder to the root. With the program in /work/build/bin and
    // /work/demo/application.json present, bin and build are tried in vain and /work/demo is
    // returned.
    do {
        if (QFile::exists(dir.filePath(QStringLiteral("demo/application.json"))))
            return dir.filePath(QStringLiteral("demo"));
    } while (dir.cdUp());
    return {};
}

QString DatabasePath(const DemoDescription& demo, const QString& installFolder)
{
    // A relative name lands under the install folder; an absolute one is taken as it is.
    return QDir(installFolder).filePath(demo.database);
}

QString ConnectionText(const QJsonValue& items, const QString& databasePath)
{
    QStringList parts;
    for (const QJsonValue& item : items.toArray()) {
        const QJsonArray pair = item.toArray();
        QString value = pair.at(1).toString();
        // Filled in before the quoting, so a path such as /a;b/x.db is seen with its semicolon:
        // ["Database", "{DATABASE}"] becomes Database="/a;b/x.db".
        value.replace(QStringLiteral("{DATABASE}"), databasePath);
        parts.append(pair.at(0).toString() + QLatin1Char('=') + connectionValue(value));
    }
    return parts.join(QLatin1Char(';'));
}

DemoInstallResult InstallDemo(const DemoInstallOptions& options)
{
    if (options.descriptionFolder.isEmpty())
        throw Exception(QStringLiteral("demo-install: the demo description (folder demo/) was not found; "
                                       "name it with --description DIR"));
    return Installer(options, ReadDemoDescription(options.descriptionFolder)).Run();
}

}  // namespace zentra::demo
