#pragma once
// The folders of the projects a hosting machine keeps side by side in one base folder
// (`<base>/<name>`, the platform's own resources, the kernel, in `<base>/ORVORESOURCES`),
// and the three refresh-flag files by which the project manager, the upgrades, the
// start-up check and the login tell each other what is due. Each flag file holds
// [OPTIONS] REFRESH_PROJECT = "YES" or "NO":
//   <RESOURCES>/DEVELOPER.INI      "NO": a System Upgrade is due (missing reads "YES")
//   <RESOURCES>/<application>.INI  "NO": a Local Upgrade is due (missing reads "YES")
//   <RESOURCES>/NEWPROJECT.INI     "YES": the project or its database is new (missing "NO")
//   <base>/ORVORESOURCES/DEVELOPER.INI  not "NO" once the kernel was copied into every
//                                  project (missing reads "NO")
// A project's name becomes a folder and a registry key, so only a plain name is taken:
// letters, digits, "_" and "-"; never a path, "." or "..".

#include <QString>
#include <QStringList>

namespace zentra {

inline const QString kKernelFolder = QStringLiteral("ORVORESOURCES");

// Why `name` cannot name a project; empty when it can.
QString ProjectNameRefusal(const QString& name);

QString RefreshFlag(const QString& iniPath, const QString& whenMissing);
void WriteRefreshFlag(const QString& iniPath, const QString& value);

// What the start-up check offers for a project's resources folder.
enum class DueUpgrade { None, System, Local };
struct UpgradeCheck {
    DueUpgrade due = DueUpgrade::None;
    // Whether to ask first: not for a new project or database, which is upgraded at once.
    bool ask = false;
};
UpgradeCheck CheckRefreshFlags(const QString& resources, const QString& application);

// A new project in `<base>/<name>`: its folders (RESOURCES with HTML, BACKUP, MY EDITS,
// TEMP and AGENTS), the kernel's files copied in, the platform's own forms the kernel does
// not bring, and the flags of a new project (its
// database new, a System Upgrade due). Raises for a name that is not plain or a project
// folder that exists already. Returns the project's folder.
QString CreateProjectFolders(const QString& base, const QString& name);

// The kernel copied into one project (files of the same name replaced, sub-folders
// not), leaving a System Upgrade due and its Local Upgrade not.
void RefreshKernel(const QString& base, const QString& name);

// The project manager's activation: unless the kernel says it was copied already, it is
// copied into each project, each then has a System Upgrade due, and the kernel is marked.
// A base without a kernel folder has nothing to copy: nothing is written. Returns the
// projects refreshed.
QStringList RefreshKernelIntoProjects(const QString& base, const QStringList& projects);

// A new, unprepared database for the project in `installed`: its flags say so.
void MarkNewDatabase(const QString& installed);
// A new project's database made with the platform's tables already: no System Upgrade is due.
void MarkPreparedDatabase(const QString& installed);

// Whether `base` holds the kernel folder a new project copies the platform's files from.
bool KernelFolderExists(const QString& base);

// Removes `<base>/<name>` and nothing else: a name that is not plain, or a folder that
// does not lie directly in `base`, is refused with a raise and nothing is removed.
void DeleteProjectFolder(const QString& base, const QString& name);

}  // namespace zentra
