/*
 * Builds a signed update of the program into a folder, and on the client fetches such an update,
 * checks it and puts the new program in place of the old. The build writes the cabinets and the
 * description first and signs last, because the manifest holds the hashes of the finished files.
 * The install goes the other way: manifest and signature, then the release, then the description,
 * then the cabinet, each checked before it is used. Both report to the log and answer false on a
 * failure instead of raising. Restarting into the new program is a separate step for the caller.
 */
#include "admin/packages/program_update.h"

#include "admin/packages/cabinet.h"
#include "admin/packages/package_manifest.h"
#include "admin/packages/secure_download.h"
#include "platform/base/exception_message.h"
#include "platform/base/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

#include <vector>

namespace zentra {

namespace {

const QString kDescription = QStringLiteral("HTTP_UPDATE.INF");
const QString kProgramCabinet = QStringLiteral("ZENTRA.CAB");
const QString kLibraryCabinet = QStringLiteral("DLL.CAB");

QByteArray readUpdateFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

// QSaveFile writes to a temporary file and puts it at the path only on commit, so a short write
// leaves the earlier file as it was.
void saveUpdateFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}

}  // namespace

// For "/srv/res" and version 12 this is "/srv/res/BUPDATEDIR/UPDATE12". The folder on the site is
// called UPDATEDIR, without the B.
QString UpdateFolder(const QString& resourcesFolder, int version)
{
    return QDir(resourcesFolder).filePath(QStringLiteral("BUPDATEDIR/UPDATE%1").arg(version));
}

QString UpdateSiteFolder(const QString& siteAddress, int version)
{
    return siteAddress + QStringLiteral("/UPDATEDIR/UPDATE%1").arg(version);
}

void WriteUpdateDescription(const QString& path, const QString& siteAddress, int version)
{
    const QString site = UpdateSiteFolder(siteAddress, version);
    const auto write = [&path](const char* section, const char* key, const QString& value) {
        WriteIniValue(path, QLatin1String(section), QLatin1String(key), value);
    };
    write("update", "newversion", QString::number(version));
    write("update", "localversion", QStringLiteral("zentra.exe"));
    // Stays 2 even when no DLL.CAB was made; InstallProgramUpdate passes over that section without
    // downloading it.
    write("files", "count", QStringLiteral("2"));
    write("file1", "url", site + u'\\' + kLibraryCabinet);
    write("file1", "descr", kLibraryCabinet);
    write("file1", "targetdir", QStringLiteral("{APP}"));
    write("file1", "compressed", QStringLiteral("1"));
    write("file2", "url", site + u'\\' + kProgramCabinet);
    write("file2", "descr", kProgramCabinet);
    write("file2", "targetdir", QStringLiteral("{APP}"));
    write("file2", "compressed", QStringLiteral("1"));
    write("application", "appparam", QStringLiteral("dummy"));
    write("application", "appupdate", QStringLiteral("1"));
    write("application", "appname", QStringLiteral("ZENTRA.EXE"));
    write("application", "appcomps", QStringLiteral("ZENTRA.CAB DLL.CAB"));
}

// Answers true for an unsigned build as well, with a line in the log saying so; false means a step
// raised, and files written before it stay in the folder.
bool BuildProgramUpdate(const UpdateBuild& build, const UpdateLog& log)
{
    const QString folder = UpdateFolder(build.resourcesFolder, build.version);
    try {
        if (!QDir().mkpath(folder))
            throw Exception(QStringLiteral("The update folder %1 cannot be made").arg(folder));
        log(QStringLiteral("- Create the cab files..."));
        log(QString());
        WriteCabinet(QDir(folder).filePath(kProgramCabinet), {{QStringLiteral("ZENTRA.EXE"), build.programFile}});
        log(kProgramCabinet);
        if (!build.pivotLibrary.isEmpty() && QFile::exists(build.pivotLibrary)) {
            WriteCabinet(QDir(folder).filePath(kLibraryCabinet), {{QStringLiteral("DODOR.DLL"), build.pivotLibrary}});
            log(kLibraryCabinet);
        } else {
            // A DLL.CAB left by an earlier build of this version would otherwise be found by the
            // signing loop below and listed in the manifest.
            QFile::remove(QDir(folder).filePath(kLibraryCabinet));
            log(QStringLiteral("DLL.CAB is not made: this installation has no pivot component library"));
        }
        log(QStringLiteral("- Create the inf file..."));
        log(QString());
        WriteUpdateDescription(QDir(folder).filePath(kDescription), build.siteAddress, build.version);
        if (build.signingKeyFile.isEmpty()) {
            log(QStringLiteral("The update is not signed: the application names no signing key; no client will "
                               "install it"));
        } else {
            // The files are read back from the folder, so the hashes cover the bytes that lie
            // there for publishing. The description must therefore be complete by now.
            std::vector<std::pair<QString, QByteArray>> files{
                {kDescription, readUpdateFile(QDir(folder).filePath(kDescription))}};
            for (const QString& cabinet : {kLibraryCabinet, kProgramCabinet})
                if (QFile::exists(QDir(folder).filePath(cabinet)))
                    files.emplace_back(cabinet, readUpdateFile(QDir(folder).filePath(cabinet)));
            // The empty package marks a program update, which RequireNewer asks for on install. A
            // version of 0 or less would write no release line, and the install would refuse the
            // manifest.
            const QByteArray manifest = ManifestText(files, {build.version, {}});
            saveUpdateFile(QDir(folder).filePath(QString::fromLatin1(kManifestFile)), manifest);
            saveUpdateFile(QDir(folder).filePath(QString::fromLatin1(kManifestSignatureFile)),
                           SignManifest(manifest, build.signingKeyFile));
        }
    } catch (const std::exception& error) {
        log(QString());
        log(QStringLiteral("- The update was not built: ") + ExceptionMessage(error));
        return false;
    }
    log(QString());
    log(QStringLiteral("- Job is finished"));
    return true;
}

UpdateSource ChooseUpdateSource(const QString& webAddress, const QString& shareFolder, const QString& version)
{
    if (!webAddress.isEmpty())
        return {UpdateSource::Http,
                webAddress + QStringLiteral("/UPDATE") + version + QStringLiteral("\\HTTP_UPDATE.INF")};
    if (!shareFolder.isEmpty())
        return {UpdateSource::File,
                shareFolder + QStringLiteral("\\UPDATE") + version + QStringLiteral("\\FILE_UPDATE.INF")};
    return {};
}

// The program file is touched only by the rename at the end, so whenever this answers false the
// old program is still in place.
bool InstallProgramUpdate(const UpdateInstall& install, const UpdateLog& log)
{
    try {
        const DownloadSettings download{install.certificateAuthorities};
        const QString folderUrl = AddressFolder(install.descriptionUrl);
        const QByteArray manifest = DownloadFile(folderUrl + u'/' + QLatin1String(kManifestFile), download);
        const QByteArray signature = DownloadFile(folderUrl + u'/' + QLatin1String(kManifestSignatureFile), download);
        const VerifiedManifest verified(manifest, signature, install.publicKeyFile);
        // The empty package refuses a manifest signed for a package, even one signed with the same
        // key.
        verified.RequireNewer(QString(), install.installedVersion);
        const QByteArray description = DownloadFile(install.descriptionUrl, download);
        // The manifest lists bare names, so the last part of the address is taken. Backslashes are
        // turned first, since QFileInfo would not split at them here: "UPDATE12\HTTP_UPDATE.INF"
        // becomes "HTTP_UPDATE.INF".
        verified.Check(QFileInfo(QString(install.descriptionUrl).replace(u'\\', u'/')).fileName(), description);
        // Ties the description to the release just checked. A missing or unreadable version reads
        // as 0 and never matches, because a release that passed is above 0.
        if (IniTextValue(description, QStringLiteral("update"), QStringLiteral("newversion")).trimmed().toLongLong()
            != verified.Release().release)
            throw Exception(QStringLiteral("The description's version is not the signed release"));
        log(QStringLiteral("Update description verified"));

        QByteArray program;
        const int count = IniTextValue(description, QStringLiteral("files"), QStringLiteral("count")).toInt();
        // A missing count reads as 0, so the loop does not run and the empty program is reported
        // below. Sections after the second are ignored.
        for (int i = 1; i <= count && i <= 2; ++i) {
            const QString section = QStringLiteral("file%1").arg(i);
            const QString name = IniTextValue(description, section, QStringLiteral("descr"));
            const QString url = IniTextValue(description, section, QStringLiteral("url"));
            if (name.compare(kProgramCabinet, Qt::CaseInsensitive) != 0)
                continue;  // the pivot component's library is a Windows one: nothing to install here
            // The cabinet must come from the folder of the description. Both sides are compared
            // with forward slashes, because the description joins the file name with a backslash.
            if (QString(AddressFolder(url)).replace(u'\\', u'/') != QString(folderUrl).replace(u'\\', u'/'))
                throw Exception(QStringLiteral("%1 lies outside the update's folder").arg(url));
            const QByteArray cabinet = DownloadFile(url, download);
            // Has to come before ExtractCabinet, so that only bytes matching the signed hash are
            // unpacked.
            verified.Check(name, cabinet);
            log(name + QStringLiteral(" verified"));
            // Unpacked into a private folder beside the program, then renamed over it: the
            // same file system, so the rename is atomic and the old program runs on until then.
            QTemporaryDir unpacked(QFileInfo(install.programFile).absolutePath() + QStringLiteral("/.update-XXXXXX"));
            if (!unpacked.isValid())
                throw Exception(QStringLiteral("No folder for the update beside %1").arg(install.programFile));
            const QStringList names = ExtractCabinet(cabinet, unpacked.path());
            if (!names.contains(QStringLiteral("ZENTRA.EXE"), Qt::CaseInsensitive))
                throw Exception(QStringLiteral("ZENTRA.CAB holds no ZENTRA.EXE"));
            // The entry is read under the spelling the cabinet gave it, since file names here may
            // differ by case. It is read into memory now because unpacked deletes its folder at
            // the end of this pass.
            for (const QString& entry : names)
                if (entry.compare(QLatin1String("ZENTRA.EXE"), Qt::CaseInsensitive) == 0)
                    program = readUpdateFile(QDir(unpacked.path()).filePath(entry));
        }
        // Also catches a ZENTRA.EXE of zero length, which must not replace the program.
        if (program.isEmpty())
            throw Exception(QStringLiteral("the description lists no program"));

        // A file left there (or a link somebody put there) is removed, never written through;
        // the new file is made afresh and takes the program's own mode.
        const QString beside = install.programFile + QStringLiteral(".new");
        QFile::remove(beside);
        // NewOnly makes the open fail if something has appeared under this name since the removal.
        // The flush brings out a write error, such as a full disk, before the rename.
        QFile file(beside);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(program) != program.size()
            || !file.flush())
            throw Exception(QStringLiteral("%1 cannot be written: %2").arg(beside, file.errorString()));
        // Takes over the mode of the program being replaced and adds the owner's execute bit,
        // without which RestartProgram could not start it.
        if (!file.setPermissions(QFile(install.programFile).permissions() | QFileDevice::ExeOwner)) {
            file.remove();
            throw Exception(QStringLiteral("%1 cannot be given the program's mode").arg(beside));
        }
        file.close();
        // The system's rename replaces an existing file in one step, whereas QFile::rename refuses
        // when the target exists.
        if (::rename(QFile::encodeName(beside).constData(), QFile::encodeName(install.programFile).constData()) != 0) {
            QFile::remove(beside);
            throw Exception(QStringLiteral("%1 cannot be replaced").arg(install.programFile));
        }
        log(QStringLiteral("The program is updated"));
        return true;
    } catch (const std::exception& error) {
        log(ExceptionMessage(error));
        log(QStringLiteral("Update discontinued"));
        return false;
    }
}

// Drops the program's own path, the first entry of a command line; RestartProgram puts the path
// back itself. An empty list stays empty.
QStringList RestartArguments(const QStringList& commandLine)
{
    return commandLine.mid(1);
}

// execv replaces the running process and returns only when it fails, so code after a call of this
// function runs only if the restart did not happen.
void RestartProgram(const QString& programFile, const QStringList& arguments)
{
    std::vector<QByteArray> texts{QFile::encodeName(programFile)};
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    // The pointers are taken once texts is complete, and texts must stay unchanged until execv has
    // read them.
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    // execv finds the end of the arguments by this null.
    argv.push_back(nullptr);
    ::execv(argv.front(), argv.data());
}

}  // namespace zentra
