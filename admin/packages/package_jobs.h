#pragma once
// The package builder's three jobs on an installed application: build a package from the
// objects that carry its prefix, import one published on the package site, delete an
// imported one. Each writes its progress lines to the log ("-include tables...", one line
// per object) and ends with "-job is finished" only when every step it needed succeeded.
//
// Safety of what comes from outside: a download is verified (signature of the manifest,
// hash of every file) before anything of it is written; the names a package brings are
// plain file names inside the application's folders; table names must carry the package's
// prefix (and, for a delete, name tables of the schema); a delete takes only rows and files
// whose names carry the package's prefix, never other packages' extensions. The signed
// manifest names the package and its release (the time of its build): an import takes only
// that package, and only a release newer than any imported before (kept with the package's
// row as the section MANIFEST of its description), so an older signed one is not replayed.

#include "admin/packages/package_files.h"

#include <QString>

#include <functional>

namespace zentra {

class TZThread;

// Where packages come from and how they are trusted; settings of the application.
struct PackageSettings {
    QString siteAddress;             // "https://host/packages", no slash at the end
    QString signingKeyFile;          // the publisher's Ed25519 private key (PEM), for a build
    QString publicKeyFile;           // the publisher's public key (PEM), for an import
    QString certificateAuthorities;  // PEM file trusted for the site; empty: the system's
};

// What the jobs need of the running program.
struct PackageServices {
    std::function<void(const QString& agent, const QString& fileName)> exportAgentCode;
    std::function<void(const QString& agent, const QString& fileName)> replaceAgentPrototype;
    std::function<void(const QString& agent)> deleteAgentPrototype;
    std::function<QString(const QString& scope)> readSchema;
    std::function<QString(const QString& scope, const QString& table)> upgradeDatabase;
    // The server's reason when it refused the entry, else empty.
    std::function<QString(const QString& description, const QString& command)> publishAction;
    // Removes the catalogue's entry of that description with its links to positions; the
    // server's reason when it refused, else empty.
    std::function<QString(const QString& description)> deleteAction;
    std::function<void()> prepareToolbars;
    std::function<void(const QString& text)> showMessage;
};

using PackageLog = std::function<void(const QString& line)>;

// The application's folders as the jobs use them (real paths).
struct PackageFolders {
    QString resources, application, packages, serverCopy;
    static PackageFolders Of(const TZThread& session);
};

// The cabinets of the package folder's files, in their order (ZENTRA.ICO of the resources
// folder in the first); a cabinet with nothing to carry is not made. Raises on a failure.
void WritePackageCabinets(const QString& packagesFolder, const QString& resourcesFolder, const PackageLog& log);

class PackageJobs {
public:
    PackageJobs(TZThread& session, PackageSettings settings, PackageServices services, PackageLog log);

    // Builds package `number` (which must be a number; otherwise nothing is done and
    // false returned). `key`: the OV_PACKAGE row to update, empty for a new one; set to the
    // row written. The description file's text is returned through `iniText`.
    bool Build(const QString& number, const QString& title, const QString& comment, QString& key, QByteArray& iniText);

    // Imports package `number` from the package site; the row written is returned through
    // `key`, the description through `imported`. False (with the reason in the log) when
    // the number is empty, the download or its verification fails, or a step fails.
    bool Import(const QString& number, QString& key, PackageDescription& imported);

    // Deletes the package of row `key` whose description text is `iniText`.
    bool Delete(const QString& key, const QByteArray& iniText);

    const PackageFolders& Folders() const { return m_folders; }

private:
    void heading(const QString& line, bool first = false);
    void emptyPackageFolder();
    QStringList collectSystemTables(const QString& number);
    QStringList collectApplicationTables(const QString& number);
    QStringList collectAgents(const QString& number);
    QStringList collectFiles(const QString& number);
    QStringList collectActions(const QString& number);
    void writeManifest(const QString& number);
    // Answers the signed manifest's release, newer than every import of the package before.
    qint64 downloadAndUnpack(const QString& number);
    qint64 importedRelease(const QString& number);
    void checkDescription(const PackageDescription& package);
    QString writePackageRow(const QString& key, const PackageDescription& package, const QByteArray& iniText,
                            bool imported);
    // Shows the database's reason when the statement fails.
    bool statement(const QString& sql, const QStringList& values = {});

    TZThread& m_session;
    PackageSettings m_settings;
    PackageServices m_services;
    PackageLog m_log;
    PackageFolders m_folders;
};

}  // namespace zentra
