// The application object's side of the application file: where it lies, when it is
// read and written, and the reserved column names of the Oracle dialect.

#include "application/appl.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "platform/db/dialect_column_names.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace zentra {

QString TDAppl::ApplicationFilePath() const
{
    // Always the file of the resource folder itself, never a server copy.
    QString resources;
    if (MainContext && MainContext->Application)
        resources = MainContext->Application->ResourceFolder;
    return ResolvePath(JoinPath(resources, ApplicationFileName));
}

void TDAppl::ReadApplicationFile()
{
    if (ApplicationFileName.isEmpty())
        return;
    if (!HasService(Services.ReadApplicationFile, "ReadApplicationFile", "the application file reader"))
        return;
    // A missing file is not created: an empty file would stop every later start.
    Services.ReadApplicationFile(ApplicationFilePath(), Settings);
    if (DebugLog.load() == 0)
        DebugLog = 1;
}

void TDAppl::WriteApplicationFile()
{
    if (ApplicationFileName.isEmpty())
        return;
    if (!HasService(Services.WriteApplicationFile, "WriteApplicationFile", "the application file writer"))
        throw Exception(QStringLiteral("The application file cannot be written in this version."));
    Services.WriteApplicationFile(ApplicationFilePath(), Settings);
}

void TDAppl::DesignApplication(bool enter)
{
    if (enter) {
        if (HasService(Services.BeginApplicationDesign, "DesignApplication", "the designer"))
            Services.BeginApplicationDesign(*this);
        return;
    }
    bool changed = false;
    if (HasService(Services.EndApplicationDesign, "DesignApplication", "the designer"))
        changed = Services.EndApplicationDesign(*this);
    SaveApplicationDesign(changed);
    if (HasService(Services.BuildDesignMenu, "DesignApplication", "the design menu"))
        Services.BuildDesignMenu(*this);
}

bool TDAppl::SaveApplicationDesign(bool changed)
{
    if (!changed)
        return true;
    const QString file = ApplicationFilePath();
    const QString backup = BackupFolder() + QLatin1Char('/') + ApplicationFileName.toLower();
    QByteArray previous;
    bool hadFile = false;
    try {
        QFile current(file);
        hadFile = current.open(QIODevice::ReadOnly);
        if (hadFile) {
            previous = current.readAll();
            QDir().mkpath(BackupFolder());
            QSaveFile copy(backup);
            if (copy.open(QIODevice::WriteOnly)) {
                copy.write(previous);
                copy.commit();
            }
        }
        WriteApplicationFile();
        return true;
    } catch (const std::exception& e) {
        LogException(e);
        // The writer replaces the file only by a complete new one; should anything else
        // have touched it, the copy taken before is put back.
        if (hadFile) {
            QFile now(file);
            if (!now.open(QIODevice::ReadOnly) || now.readAll() != previous) {
                now.close();
                QSaveFile restore(file);
                if (restore.open(QIODevice::WriteOnly)) {
                    restore.write(previous);
                    restore.commit();
                }
            }
        }
        if (HasService(Services.ShowUserMessage, "DesignApplication", "the user message"))
            Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), QStringLiteral("Resource Not Saved!"));
        return false;
    }
}

QString TDAppl::OracleFieldName(const QString& name) const
{
    if (!MainContext)
        return name;
    // The filters and sorts of browses also name the columns NAME and DATABASE, which the
    // platform's own statements never do.
    if (MainContext->SqlFlavour == QLatin1String("ORACLE") && (name == u"NAME" || name == u"DATABASE"))
        return name + QStringLiteral("_ORCL");
    return db::DialectColumnName(name, MainContext->SqlFlavour);
}

}  // namespace zentra
