#pragma once
// Program updates: the update builder packs the running program into ZENTRA.CAB (and the
// pivot component's library into DLL.CAB when the installation has one) in the update
// folder "<resources>\BUPDATEDIR\UPDATE<version>", writes its HTTP_UPDATE.INF key by key
// (keys of an earlier description survive) and signs a manifest of both. The updater of a
// client finds that description on the update site, checks the signature and every hash,
// writes the new program beside the running one and renames it over it; the caller then
// runs the new program with the old arguments. The signed manifest names the update's
// version (its release): an update not newer than the running program is refused, so an
// older signed one cannot be replayed.

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

using UpdateLog = std::function<void(const QString& line)>;

// "<resources>/BUPDATEDIR/UPDATE<version>" (a real path).
QString UpdateFolder(const QString& resourcesFolder, int version);
// The update site's folder of a version: the site, "/UPDATEDIR/UPDATE" and the version.
QString UpdateSiteFolder(const QString& siteAddress, int version);

// Writes the description of `version` into `path`, key by key.
void WriteUpdateDescription(const QString& path, const QString& siteAddress, int version);

struct UpdateBuild {
    QString resourcesFolder;
    int version = 0;
    QString programFile;     // the program to ship as ZENTRA.EXE
    QString pivotLibrary;    // DODOR.DLL when there is one; else DLL.CAB is not made
    QString siteAddress;     // the update site, no slash at the end
    QString signingKeyFile;  // without one the update is not signed (and no updater takes it)
};

// The update builder's job; true when every cabinet and the description were written.
bool BuildProgramUpdate(const UpdateBuild& build, const UpdateLog& log);

// Where the updater looks for the description of `version`: the web address wins
// ("<url>/UPDATE<version>\HTTP_UPDATE.INF"), else the file share
// ("<share>\UPDATE<version>\FILE_UPDATE.INF"), else nothing.
struct UpdateSource {
    enum Kind { None, Http, File } kind = None;
    QString url;
};
UpdateSource ChooseUpdateSource(const QString& webAddress, const QString& shareFolder, const QString& version);

struct UpdateInstall {
    QString descriptionUrl;          // an https address (file shares are not taken for code)
    QString publicKeyFile;           // the publisher's public key
    QString certificateAuthorities;  // PEM file trusted for the site; empty: the system's
    QString programFile;             // the program to replace
    qint64 installedVersion = 0;     // only a signed release newer than this installs
};

// Downloads and verifies the update, then replaces the program. Status lines go to the
// log; false (with the reason logged) when nothing was replaced.
bool InstallProgramUpdate(const UpdateInstall& install, const UpdateLog& log);

// The arguments of the running program as the restart gets them (without the program).
QStringList RestartArguments(const QStringList& commandLine);

// Replaces this process by the program with the arguments; returns only when that fails.
void RestartProgram(const QString& programFile, const QStringList& arguments);

}  // namespace zentra
