#include "admin/platform_database.h"

#include "admin/application_description.h"
#include "admin/application_pictures.h"
#include "admin/description_database.h"
#include "core/context/process_context.h"
#include "platform/db/embedded_database.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace zentra {

namespace {

// The application description built into the program (the demo's files, of which only the
// platform's part is taken).
const QString kCarriedDescription = QStringLiteral(":/zentra/description");

}  // namespace

QString PlatformDatabaseRefusal(const QString& connectionText)
{
    const QString file = db::EmbeddedDatabaseFile(connectionText);
    if (file.isEmpty())
        return QStringLiteral("Without the kernel folder the program makes a new project's tables only in a new "
                              "SQLite database file: give a connection string "
                              "\"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>\"");
    if (QFileInfo::exists(file))
        return QStringLiteral("The database file \"%1\" exists already: a new project needs a new one").arg(file);
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
        return QStringLiteral("The folder of the database file \"%1\" does not exist").arg(file);
    return {};
}

void CreatePlatformDatabase(const QString& connectionText, const QString& resourceFolder)
{
    const demo::DemoDescription platform = demo::PlatformPart(demo::ReadDemoDescription(kCarriedDescription));
    // The new project's schema files are the project manager's to write, whatever rights
    // the session that runs it has on resource files.
    ProcessContext* process = ProcessContext::Instance();
    const bool allowed = process && process->ResourceSavePermission.exchange(true);
    const auto restore = qScopeGuard([process, allowed] {
        if (process)
            process->ResourceSavePermission = allowed;
    });
    try {
        demo::CreateDemoDatabase(platform, connectionText, QString());
        demo::WriteSchemaFiles(connectionText, resourceFolder);
        demo::WriteDemoPictures(resourceFolder, false);
    } catch (...) {
        QFile::remove(db::EmbeddedDatabaseFile(connectionText));
        throw;
    }
}

}  // namespace zentra
