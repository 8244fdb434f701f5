/*
 * Makes, fills, flags and deletes the project folders under one base folder. The functions that
 * copy or delete by project name first put it through ProjectNameRefusal. Copying goes through
 * copyKernel, and the refresh flags are written after it, because the copy can itself replace
 * DEVELOPER.INI. CheckRefreshFlags later reads the flags back and turns them into the upgrade to
 * offer, so the functions share their state through INI files on disk, not in memory.
 */
#include "admin/project_folders.h"

#include "admin/system_forms/system_forms.h"
#include "platform/base/exception.h"
#include "platform/base/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zentra {

namespace {

const QString kOptions = QStringLiteral("OPTIONS");
const QString kRefresh = QStringLiteral("REFRESH_PROJECT");
const QString kYes = QStringLiteral("YES");
const QString kNo = QStringLiteral("NO");

QString resourcesOf(const QString& base, const QString& name)
{
    return QDir(base).filePath(name + QStringLiteral("/RESOURCES"));
}

// Every file of `from` matching the mask into `to`, replacing files of the same name;
// sub-folders are not copied.
void copyFiles(const QString& from, const QStringList& masks, const QString& to)
{
    QDir().mkpath(to);
    const QDir source(from);
    // A source folder that does not exist lists no files, so CreateProjectFolders also works
    // without a kernel folder and copies nothing.
    for (const QFileInfo& file : source.entryInfoList(masks, QDir::Files)) {
        const QString target = QDir(to).filePath(file.fileName());
        // QFile::copy does not overwrite: with the old file still in place it would return false
        // and the refresh would end in the exception below.
        QFile::remove(target);
        if (!QFile::copy(file.filePath(), target))
            throw Exception(QStringLiteral("\"%1\" could not be copied to \"%2\"").arg(file.filePath(), to));
    }
}

void copyKernel(const QString& base, const QString& name)
{
    const QString kernel = QDir(base).filePath(kKernelFolder);
    const QString resources = resourcesOf(base, name);
    copyFiles(kernel, {QStringLiteral("*")}, resources);
    // HTM pages land twice, in RESOURCES by the first copy and in RESOURCES/HTML by this one.
    copyFiles(kernel, {QStringLiteral("*.HTM"), QStringLiteral("*.htm")}, resources + QStringLiteral("/HTML"));
}

QString flagFile(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

}  // namespace

QString ProjectNameRefusal(const QString& name)
{
    // One character that is not a hyphen, then up to 59 more. "my-app_2" passes; "-app", "a.b" and
    // "a/b" do not, so a name cannot lead out of the base folder.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_-]{0,59}$"));
    if (name.isEmpty())
        return QStringLiteral("Give the name of the project!");
    if (!plain.match(name).hasMatch())
        return QStringLiteral("\"%1\" is no plain project name: letters, digits, \"_\" and \"-\" only").arg(name);
    // Compared without case, since "orvoresources" is the same folder on a file system that
    // ignores case. DeleteProjectFolder relies on this to spare the kernel.
    if (name.compare(kKernelFolder, Qt::CaseInsensitive) == 0)
        return QStringLiteral("\"%1\" is the kernel's folder").arg(name);
    return {};
}

QString RefreshFlag(const QString& iniPath, const QString& whenMissing)
{
    const QString value = ReadIniValue(iniPath, kOptions, kRefresh).trimmed().toUpper();
    // A blank value counts as missing. Otherwise " no " has become "NO" and can be compared with
    // kNo directly.
    return value.isEmpty() ? whenMissing : value;
}

void WriteRefreshFlag(const QString& iniPath, const QString& value)
{
    WriteIniValue(iniPath, kOptions, kRefresh, value);
}

UpgradeCheck CheckRefreshFlags(const QString& resources, const QString& application)
{
    const bool system = RefreshFlag(flagFile(resources, QStringLiteral("DEVELOPER.INI")), kYes) == kNo;
    const bool local = RefreshFlag(flagFile(resources, application + QStringLiteral(".INI")), kYes) == kNo;
    UpgradeCheck check;
    if (!system && !local)
        return check;
    // Local wins: with both files at "NO" the result is Local, not System.
    check.due = local ? DueUpgrade::Local : DueUpgrade::System;
    check.ask = RefreshFlag(flagFile(resources, QStringLiteral("NEWPROJECT.INI")), kNo) != kYes;
    return check;
}

QString CreateProjectFolders(const QString& base, const QString& name)
{
    if (const QString refusal = ProjectNameRefusal(name); !refusal.isEmpty())
        throw Exception(refusal);
    const QString installed = QDir(base).filePath(name);
    if (QFileInfo::exists(installed))
        throw Exception(QStringLiteral("The project folder \"%1\" exists already").arg(installed));
    const QString resources = resourcesOf(base, name);
    for (const char* folder : {"HTML", "BACKUP", "MY EDITS", "TEMP", "AGENTS"})
        if (!QDir().mkpath(QDir(resources).filePath(QString::fromLatin1(folder))))
            throw Exception(QStringLiteral("The folder \"%1\" could not be made").arg(resources));
    copyKernel(base, name);
    // The platform's own forms come with the project, as the tools that open them expect;
    // a form the kernel brings under the same name is the one kept.
    InstallSystemForms(resources);
    MarkNewDatabase(installed);
    return installed;
}

void RefreshKernel(const QString& base, const QString& name)
{
    if (const QString refusal = ProjectNameRefusal(name); !refusal.isEmpty())
        throw Exception(refusal);
    copyKernel(base, name);
    const QString resources = resourcesOf(base, name);
    // Must follow the copy, which can bring the kernel's DEVELOPER.INI at "YES", the value
    // RefreshKernelIntoProjects leaves there.
    WriteRefreshFlag(flagFile(resources, QStringLiteral("DEVELOPER.INI")), kNo);
    // A "NO" left here would make CheckRefreshFlags report Local and hide the System Upgrade just
    // made due.
    WriteRefreshFlag(flagFile(resources, name + QStringLiteral(".INI")), kYes);
}

QStringList RefreshKernelIntoProjects(const QString& base, const QStringList& projects)
{
    // Without a kernel folder there is nothing to copy: marking the projects would only
    // offer them a System Upgrade with nothing new in it.
    if (!KernelFolderExists(base))
        return {};
    const QString kernelFlag = flagFile(QDir(base).filePath(kKernelFolder), QStringLiteral("DEVELOPER.INI"));
    if (RefreshFlag(kernelFlag, kNo) != kNo)
        return {};
    QStringList refreshed;
    for (const QString& name : projects) {
        // A refused name or a project without a folder here is passed over; copyKernel would
        // otherwise create the folder.
        if (!ProjectNameRefusal(name).isEmpty() || !QFileInfo::exists(QDir(base).filePath(name)))
            continue;
        copyKernel(base, name);
        WriteRefreshFlag(flagFile(resourcesOf(base, name), QStringLiteral("DEVELOPER.INI")), kNo);
        refreshed << name;
    }
    // Written last: if a copy raises, the kernel stays at "NO" and the next call goes through the
    // projects again.
    WriteRefreshFlag(kernelFlag, kYes);
    return refreshed;
}

void MarkNewDatabase(const QString& installed)
{
    const QString resources = QDir(installed).filePath(QStringLiteral("RESOURCES"));
    // CheckRefreshFlags then gives System without asking, unless the application's own INI holds
    // "NO".
    WriteRefreshFlag(flagFile(resources, QStringLiteral("NEWPROJECT.INI")), kYes);
    WriteRefreshFlag(flagFile(resources, QStringLiteral("DEVELOPER.INI")), kNo);
}

void MarkPreparedDatabase(const QString& installed)
{
    const QString resources = QDir(installed).filePath(QStringLiteral("RESOURCES"));
    WriteRefreshFlag(flagFile(resources, QStringLiteral("NEWPROJECT.INI")), kNo);
    WriteRefreshFlag(flagFile(resources, QStringLiteral("DEVELOPER.INI")), kYes);
}

bool KernelFolderExists(const QString& base)
{
    return QFileInfo(QDir(base).filePath(kKernelFolder)).isDir();
}

void DeleteProjectFolder(const QString& base, const QString& name)
{
    if (const QString refusal = ProjectNameRefusal(name); !refusal.isEmpty())
        throw Exception(refusal);
    // Links are resolved, and a missing base gives an empty path. For base /srv/p and name A the
    // resolved folder must have /srv/p as its parent.
    const QString baseReal = QFileInfo(base).canonicalFilePath();
    const QFileInfo project(QDir(base).filePath(name));
    // A link named like the project could lead anywhere: only a real folder directly in
    // the base goes.
    if (baseReal.isEmpty() || !project.isDir() || project.isSymLink()
        || QFileInfo(project.canonicalFilePath()).path() != baseReal)
        throw Exception(QStringLiteral("\"%1\" is no project folder of \"%2\"").arg(name, base));
    // removeRecursively goes on past files it cannot delete and then returns false, so part of the
    // folder may be gone when this raises.
    if (!QDir(project.filePath()).removeRecursively())
        throw Exception(QStringLiteral("The project folder \"%1\" could not be removed whole").arg(project.filePath()));
}

}  // namespace zentra
