/*
 * Builds, imports and deletes packages for one session, with the package folder as the shared work
 * area that each job empties before use. A build gathers objects by prefix, exports them there,
 * packs them into cabinets, signs the result and then writes the package's row. An import verifies
 * the whole download before it unpacks, then checks the description and applies it to
 * dictionaries, files, agents and actions. A delete works from the stored description, but removes
 * just what carries the package's own mark. A step that cannot go on throws, while refused single
 * statements are shown to the user.
 */
#include "admin/packages/package_jobs.h"

#include "admin/packages/cabinet.h"
#include "admin/packages/package_manifest.h"
#include "admin/packages/secure_download.h"
#include "core/context/zthread.h"
#include "platform/base/codepage.h"
#include "platform/base/exception_message.h"
#include "platform/base/ini_file.h"
#include "platform/base/path_resolver.h"
#include "storage/query/service_queries.h"
#include "storage/resources/dict_file.h"
#include "storage/resources/project_folders.h"
#include "storage/sql/sql_text.h"
#include "storage/tables/table_export_columns.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace zentra {

namespace {

// Thrown by a step that must stop its job; the reason goes to the log.
class EJobStopped : public Exception {
public:
    using Exception::Exception;
};

// A letter or underscore, then up to 59 more letters, digits or underscores, so 60 characters at
// most. P12_ITEMS passes; 12_ITEMS and an empty name do not.
bool isTableName(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,59}$"));
    return identifier.match(name).hasMatch();
}

// One to nine digits, at most 999999999, which fits a 32-bit integer. Signs, blanks and empty text
// fail, so Build and Import trim typed input first. The keys of package rows go through the same
// test.
bool isPackageNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(text).hasMatch();
}

// The first spelling stays and later ones that differ just in letter case are dropped, so the list
// keeps the order of the query.
void addOnceTo(QStringList& list, const QString& item)
{
    if (!list.contains(item, Qt::CaseInsensitive))
        list << item;
}

void saveFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an earlier file of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EJobStopped(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable file must stop the job: treated as empty, it would enter the manifest with the
    // wrong content.
    if (!file.open(QIODevice::ReadOnly))
        throw EJobStopped(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

// The files of the folder whose extension is `extension` (any letter case), sorted.
QStringList filesWithExtension(const QString& folder, const QString& extension)
{
    QStringList found;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    // The suffix is what follows the last dot, so "P1_a.b.CD" counts as CD. A file named just
    // ".CD" has no base name and is passed over.
    for (const QFileInfo& entry : entries)
        if (entry.suffix().compare(extension, Qt::CaseInsensitive) == 0 && !entry.completeBaseName().isEmpty())
            found << entry.fileName();
    return found;
}

// "{APP}" and "{APP}\RESOURCES\PACKAGES" are the only targets a package's cabinets have.
QString targetFolder(const QString& target, const PackageFolders& folders)
{
    // The target is compared as a whole and not expanded, so "{APP}\OTHER" or a path with ".." is
    // refused instead of being resolved. PackageDownloadInfText writes exactly these two forms.
    if (target.compare(QLatin1String("{APP}"), Qt::CaseInsensitive) == 0)
        return folders.application;
    if (target.compare(QLatin1String("{APP}\\RESOURCES\\PACKAGES"), Qt::CaseInsensitive) == 0)
        return folders.packages;
    throw EJobStopped(
        QStringLiteral("the target folder \"%1\" lies outside the application's package folders").arg(target));
}

}  // namespace

PackageFolders PackageFolders::Of(const TZThread& session)
{
    PackageFolders folders;
    folders.resources = ResolvePath(ResourceFolderOf(session));
    // absolutePath() gives the folder that holds the entry: resources in D:/Z/RESOURCES give the
    // application D:/Z. This needs a path without a trailing slash, since with one the result
    // would be the resource folder itself.
    folders.application = QFileInfo(folders.resources).absolutePath();
    folders.packages = QDir(folders.resources).filePath(QStringLiteral("PACKAGES"));
    try {
        folders.serverCopy = ResolvePath(ServerCopyFolderOf(session));
    } catch (const std::exception&) {
        folders.serverCopy.clear();  // an address that names no folder has no copies
    }
    return folders;
}

// The folders are worked out once here and stay fixed for the life of the object. Callbacks in the
// services may be left empty, as the jobs test each before calling it; the log is called without a
// test and must be callable.
PackageJobs::PackageJobs(TZThread& session, PackageSettings settings, PackageServices services, PackageLog log)
    : m_session(session), m_settings(std::move(settings)), m_services(std::move(services)), m_log(std::move(log)),
      m_folders(PackageFolders::Of(session))
{}

void PackageJobs::heading(const QString& line, bool first)
{
    if (!first)
        m_log(QString());
    m_log(line);
}

// Turns a refused statement into a message and false, and leaves the weight of it to the caller.
// Writing or deleting the package's row treats false as the end of the job, while Delete ignores
// it for dictionary rows and DROP TABLE and goes on.
bool PackageJobs::statement(const QString& sql, const QStringList& values)
{
    try {
        ExecuteStatement(&m_session, sql, values);
        return true;
    } catch (const std::exception& error) {
        if (m_services.showMessage)
            m_services.showMessage(ExceptionMessage(error));
        return false;
    }
}

// Leftovers must go before a job starts: WritePackageCabinets packs whatever file has a fitting
// extension, and Import reads the PACKAGE.INI it finds here. Files are removed and subfolders
// stay. One file that resists stops the job.
void PackageJobs::emptyPackageFolder()
{
    QDir folder(m_folders.packages);
    if (!folder.exists() && !QDir().mkpath(m_folders.packages))
        throw EJobStopped(QStringLiteral("The package folder %1 cannot be made").arg(m_folders.packages));
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (!QFile::remove(entry.absoluteFilePath()))
            throw EJobStopped(QStringLiteral("%1 cannot be removed from the package folder").arg(entry.fileName()));
}

// The query gives one row per extension field, so a table with three fields of this package comes
// up three times and addOnceTo keeps it once. The prefix is tested here and not with LIKE, where
// the underscore would match any character.
QStringList PackageJobs::collectSystemTables(const QString& number)
{
    QStringList tables;
    for (const ServiceRow& row : QueryRows(&m_session, QStringLiteral("SELECT OV_SYS21.FILENAME, OV_ESYS22.FLDNAME "
                                                                      "FROM OV_ESYS22 INNER JOIN OV_SYS21 ON "
                                                                      "OV_ESYS22.[TABLE] = OV_SYS21.FILENAME "
                                                                      "ORDER BY OV_SYS21.FILENAME")))
        if (HasPackagePrefix(row.value(QStringLiteral("FLDNAME")), number))
            addOnceTo(tables, row.value(QStringLiteral("FILENAME")));
    return tables;
}

// A table must carry the prefix in its name and also "P" and the number somewhere in its
// description. The prefix is the strict test; the other is loose, as "P1" is also found in "P12".
QStringList PackageJobs::collectApplicationTables(const QString& number)
{
    QStringList tables;
    for (const ServiceRow& row : QueryRows(&m_session, QStringLiteral("SELECT FILENAME, DESCR FROM OV_ZEN21")))
        if (HasPackagePrefix(row.value(QStringLiteral("FILENAME")), number)
            && row.value(QStringLiteral("DESCR")).contains(u'P' + number, Qt::CaseInsensitive))
            addOnceTo(tables, row.value(QStringLiteral("FILENAME")));
    return tables;
}

// Rows with a filled AG_ID are left out by the query; among the rest the name's prefix decides.
QStringList PackageJobs::collectAgents(const QString& number)
{
    QStringList agents;
    for (const ServiceRow& row : QueryRows(
             &m_session, QStringLiteral("SELECT AGENTNAME FROM OV_AGENT WHERE ((AG_ID IS NULL) OR (AG_ID = ''))")))
        if (HasPackagePrefix(row.value(QStringLiteral("AGENTNAME")), number))
            addOnceTo(agents, row.value(QStringLiteral("AGENTNAME")));
    return agents;
}

// Besides listing the files, this copies them into the package folder, where WritePackageCabinets
// finds them. It therefore has to run after emptyPackageFolder and before the cabinets are made.
QStringList PackageJobs::collectFiles(const QString& number)
{
    QStringList files;
    const QFileInfoList entries =
        QDir(m_folders.resources).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!HasPackagePrefix(entry.fileName(), number))
            continue;
        files << entry.fileName();
        const QString target = QDir(m_folders.packages).filePath(entry.fileName());
        // QFile::copy does not overwrite, so a file already in the package folder stays.
        if (!QFile::exists(target))
            QFile::copy(entry.absoluteFilePath(), target);
    }
    return files;
}

QStringList PackageJobs::collectActions(const QString& number)
{
    QStringList actions;
    for (const ServiceRow& row : QueryRows(&m_session, QStringLiteral("SELECT ADESCR, ACOMMAND FROM OV_ACTMAP "
                                                                      "ORDER BY OV_ACTMAP"))) {
        const QString description = row.value(QStringLiteral("ADESCR"));
        // An action has no name to prefix, so the end of its description marks it: "Print list
        // P12" belongs to package 12. Description and command are joined into one list item, and
        // Import and Delete split it at the first separator, so a description must not contain
        // "$#@".
        if (HasPackageSuffix(description, number))
            actions << description + QLatin1String(kActionSeparator) + row.value(QStringLiteral("ACOMMAND"));
    }
    return actions;
}

// Needs the finished content of the package folder: agent code, table dictionaries, copied files
// and PACKAGE.INI, which travels in INI.CAB. CAB and INF are not among the extensions, so cabinets
// already made and the download description are not packed.
void WritePackageCabinets(const QString& packagesFolder, const QString& resourcesFolder, const PackageLog& log)
{
    // The icon comes from the resource folder under its fixed name, unlike the other cabinets,
    // which are filled by extension from the package folder.
    const QString icon = QDir(resourcesFolder).filePath(QStringLiteral("ZENTRA.ICO"));
    for (const QString& cabinet : PackageCabinetNames()) {
        std::vector<CabinetSource> sources;
        if (cabinet == QLatin1String(kPackageIconCabinet)) {
            const QString found = ResolvePath(icon);
            if (QFile::exists(found))
                sources.push_back({QStringLiteral("ZENTRA.ICO"), found});
        } else {
            // The cabinet's base name is the extension to look for: "FM.CAB" gives "FM".
            for (const QString& name : filesWithExtension(packagesFolder, QFileInfo(cabinet).completeBaseName()))
                sources.push_back({name, QDir(packagesFolder).filePath(name)});
        }
        // A cabinet with nothing to carry is not made; the manifest lists only those made.
        if (sources.empty())
            continue;
        log(cabinet);
        WriteCabinet(QDir(packagesFolder).filePath(cabinet), sources);
    }
}

// Lists the download description and the cabinets that exist, so it must run after both are
// written; a file changed afterwards would no longer match its entry.
void PackageJobs::writeManifest(const QString& number)
{
    // Without a key the build still counts as finished; it just has no manifest and no signature.
    if (m_settings.signingKeyFile.isEmpty()) {
        m_log(QStringLiteral("The package is not signed: the application names no signing key; no application will "
                             "import it"));
        return;
    }
    std::vector<std::pair<QString, QByteArray>> files;
    files.emplace_back(QString::fromLatin1(kPackageDownloadInf),
                       readFile(QDir(m_folders.packages).filePath(QString::fromLatin1(kPackageDownloadInf))));
    for (const QString& cabinet : PackageCabinetNames()) {
        const QString path = QDir(m_folders.packages).filePath(cabinet);
        if (QFile::exists(path))
            files.emplace_back(cabinet, readFile(path));
    }
    // The release is the build time in seconds since 1970, so a later build gets a higher number,
    // which is what RequireNewer compares on import.
    const QByteArray manifest = ManifestText(files, {QDateTime::currentSecsSinceEpoch(), number});
    saveFile(QDir(m_folders.packages).filePath(QString::fromLatin1(kManifestFile)), manifest);
    // The signature is made over the same bytes that were saved, and Import hands the downloaded
    // bytes to the verification unchanged. Reformatting the saved manifest would break the match.
    saveFile(QDir(m_folders.packages).filePath(QString::fromLatin1(kManifestSignatureFile)),
             SignManifest(manifest, m_settings.signingKeyFile));
}

QString PackageJobs::writePackageRow(const QString& key, const PackageDescription& package, const QByteArray& iniText,
                                     bool imported)
{
    // One link column is written per call and the other is not mentioned. importedRelease finds
    // imported packages by a filled IMPORT_LINK, so a row made by Build must not set it.
    const QString link = imported ? QStringLiteral("IMPORT_LINK") : QStringLiteral("EXPORT_LINK");
    // The values carry no names, so their order must follow the placeholders in both statements
    // below: FINI, PTITLE0, PCOMM, PTITLE, PID, LINK. The update appends KEY as the seventh.
    const QStringList values{cp1253::decode(iniText), package.title,  package.comment,
                             package.FullTitle(),     package.number, m_settings.siteAddress};
    // An empty key or "0" stands for a package without a row yet and inserts one; any other key
    // updates its row.
    if (key.isEmpty() || key == QLatin1String("0")) {
        if (!statement(QStringLiteral("INSERT INTO OV_PACKAGE (FINI, PTITLE0, PCOMM, PTITLE, PID, %1) "
                                      "VALUES (:FINI, :PTITLE0, :PCOMM, :PTITLE, :PID, :LINK)")
                           .arg(link),
                       values))
            throw EJobStopped(QStringLiteral("the package's row could not be written"));
        // Asked straight after the insert, so that no other insert on this session comes between.
        return LastInsertedKey(&m_session);
    }
    if (!isPackageNumber(key))
        throw EJobStopped(QStringLiteral("\"%1\" is no package key").arg(key));
    if (!statement(QStringLiteral("UPDATE OV_PACKAGE SET FINI = :FINI, PTITLE0 = :PTITLE0, PCOMM = :PCOMM, "
                                  "PTITLE = :PTITLE, PID = :PID, %1 = :LINK WHERE (OV_PACKAGE = :KEY)")
                       .arg(link),
                   QStringList(values) << key))
        throw EJobStopped(QStringLiteral("the package's row could not be written"));
    return key;
}

bool PackageJobs::Build(const QString& number, const QString& title, const QString& comment, QString& key,
                        QByteArray& iniText)
{
    // A bad number returns before the package folder is touched and before anything is logged.
    if (!isPackageNumber(number.trimmed()))
        return false;
    const QString n = number.trimmed();
    PackageDescription package;
    package.number = n;
    package.title = title;
    package.comment = comment;
    package.exportLink = m_settings.siteAddress;
    try {
        // The order from here on matters: collecting the files also copies them into this folder,
        // the exports need the collected lists, the cabinets need the exports, and the manifest
        // needs the cabinets.
        emptyPackageFolder();
        // A query the database refuses is shown and the build goes on without its list.
        const auto collect = [this](QStringList& list, auto&& collector) {
            try {
                // The assignment happens after the collector has returned, so when its query fails
                // the list stays empty instead of half filled.
                list = collector();
            } catch (const std::exception& error) {
                if (m_services.showMessage)
                    m_services.showMessage(ExceptionMessage(error));
            }
            for (const QString& item : list)
                m_log(item);
        };
        heading(QStringLiteral("-include tables..."), true);
        collect(package.systemTables, [&] { return collectSystemTables(n); });
        collect(package.applicationTables, [&] { return collectApplicationTables(n); });
        heading(QStringLiteral("-include agents..."));
        collect(package.agents, [&] { return collectAgents(n); });
        heading(QStringLiteral("-include resources..."));
        collect(package.files, [&] { return collectFiles(n); });
        heading(QStringLiteral("-include actions..."));
        collect(package.actions, [&] { return collectActions(n); });

        heading(QStringLiteral("-export agents..."));
        for (const QString& agent : package.agents) {
            m_log(agent);
            // The name must be the agent's plus ".CD": that extension puts the code into CD.CAB,
            // and Import looks for the same name after unpacking.
            if (m_services.exportAgentCode)
                m_services.exportAgentCode(agent, QDir(m_folders.packages).filePath(agent + QStringLiteral(".CD")));
        }
        heading(QStringLiteral("-export database schema..."));
        for (const QString& table : package.systemTables) {
            m_log(table);
            // Only the package's own extensions of the system table: the application's and
            // other packages' stay where they are.
            ExportTableDictionary(table, QStringLiteral("sys"), m_folders.packages, &m_session, PackagePrefix(n));
        }
        for (const QString& table : package.applicationTables) {
            m_log(table);
            // No prefix is passed here, because the table itself belongs to the package and not
            // just some of its fields.
            ExportTableDictionary(table, QStringLiteral("zen"), m_folders.packages, &m_session);
        }
        iniText = PackageIniText(package);
        // Written once the lists are complete and before the cabinets, since INI.CAB picks it up
        // from the folder.
        saveFile(QDir(m_folders.packages).filePath(QString::fromLatin1(kPackageIni)), iniText);

        heading(QStringLiteral("-create the cab files..."));
        WritePackageCabinets(m_folders.packages, m_folders.resources, m_log);
        heading(QStringLiteral("-create the inf file..."));
        // Must precede writeManifest, which reads this file back and stops the build if it is
        // absent.
        saveFile(QDir(m_folders.packages).filePath(QString::fromLatin1(kPackageDownloadInf)),
                 PackageDownloadInfText(m_settings.siteAddress, n));
        writeManifest(n);

        // The row comes last, so a build that stops earlier leaves the stored package and the
        // caller's key as they were. For a new package the key is replaced by that of the inserted
        // row.
        key = writePackageRow(key, package, iniText, false);
    } catch (const std::exception& error) {
        m_log(QString());
        m_log(QStringLiteral("-the package was not built: ") + ExceptionMessage(error));
        return false;
    }
    m_log(QStringLiteral("-post to database"));
    m_log(QStringLiteral("-job is finished"));
    return true;
}

// Import adds a row each time instead of updating one, so a package may have several and the
// highest release counts. Rows with releases 100 and 250 and one without a release give 250; no
// row, or no readable number, gives 0.
qint64 PackageJobs::importedRelease(const QString& number)
{
    qint64 newest = 0;
    for (const ServiceRow& row : QueryRows(
             &m_session, QStringLiteral("SELECT FINI FROM OV_PACKAGE WHERE (PID = :N) AND (IMPORT_LINK IS NOT NULL)"),
             {number}))
        newest = std::max(newest, IniTextValue(row.value(QStringLiteral("FINI")).toUtf8(), QStringLiteral("MANIFEST"),
                                               QStringLiteral("RELEASE"))
                                      .trimmed()
                                      .toLongLong());
    return newest;
}

// Works inwards from the signature: the signed manifest vouches for the download description, and
// then for each cabinet. The returned release is stored by Import with the new row.
qint64 PackageJobs::downloadAndUnpack(const QString& number)
{
    const QString folderUrl = m_settings.siteAddress + u'/' + number;
    const DownloadSettings download{m_settings.certificateAuthorities};
    const QByteArray manifest = DownloadFile(folderUrl + u'/' + QLatin1String(kManifestFile), download);
    const QByteArray signature = DownloadFile(folderUrl + u'/' + QLatin1String(kManifestSignatureFile), download);
    // The manifest is verified against its signature before anything it says is used; the release
    // and the description are checked against it next, before the description is parsed.
    const VerifiedManifest verified(manifest, signature, m_settings.publicKeyFile);
    verified.RequireNewer(number, importedRelease(number));
    const QByteArray inf = DownloadFile(folderUrl + u'\\' + QLatin1String(kPackageDownloadInf), download);
    verified.Check(QString::fromLatin1(kPackageDownloadInf), inf);

    // Cabinets are held in memory until the last one has passed. If the third fails, the first two
    // have not been unpacked either.
    struct Fetched {
        QString name, folder;
        QByteArray bytes;
    };
    std::vector<Fetched> fetched;
    const QStringList cabinets = PackageCabinetNames();
    // A missing or unreadable count gives 0 and nothing is fetched. The upper limit is the length
    // of the fixed list, 24 names with the icon cabinet.
    const int count = IniTextValue(inf, QStringLiteral("files"), QStringLiteral("count")).toInt();
    if (count < 0 || count > cabinets.size())
        throw EJobStopped(QStringLiteral("the description lists %1 files").arg(count));
    for (int i = 1; i <= count; ++i) {
        const QString section = QStringLiteral("file%1").arg(i);
        const QString name = IniTextValue(inf, section, QStringLiteral("descr"));
        const QString url = IniTextValue(inf, section, QStringLiteral("url"));
        if (!cabinets.contains(name, Qt::CaseInsensitive))
            throw EJobStopped(
                QStringLiteral("the description names \"%1\", which is no cabinet of a package").arg(name));
        const QString folder = targetFolder(IniTextValue(inf, section, QStringLiteral("targetdir")), m_folders);
        // The build writes addresses as site/12\FM.CAB, with a backslash before the name, so both
        // sides are brought to forward slashes before comparing. Letter case still counts.
        if (QString(AddressFolder(url)).replace(u'\\', u'/') != QString(folderUrl).replace(u'\\', u'/'))
            throw EJobStopped(QStringLiteral("%1 lies outside the package's folder on the site").arg(url));
        if (!verified.Lists(name))
            continue;  // nothing of that kind was packed
        // The check against the manifest comes before the cabinet is parsed. The bytes are moved
        // into the list last, as they are no longer usable here after that.
        QByteArray bytes = DownloadFile(url, download);
        verified.Check(name, bytes);
        CabinetFileNames(bytes);  // a cabinet that cannot be read stops the import here
        fetched.push_back({name, folder, std::move(bytes)});
    }
    // Everything is verified: only now is anything written.
    for (const Fetched& cabinet : fetched) {
        QDir().mkpath(cabinet.folder);
        for (const QString& file : ExtractCabinet(cabinet.bytes, cabinet.folder))
            m_log(cabinet.name + QStringLiteral(": ") + file);
    }
    return verified.Release().release;
}

// Runs before the description is acted on, and the first bad name stops the import. Prefixes are
// tested against the number in the description itself; Import compares that number with the
// requested one afterwards.
void PackageJobs::checkDescription(const PackageDescription& package)
{
    // A system table is extended and not created, so it must already exist here.
    for (const QString& table : package.systemTables)
        if (!isTableName(table) || !SchemaTableOf(table, &m_session))
            throw EJobStopped(
                QStringLiteral("the package extends \"%1\", which is no table of this application").arg(table));
    // An own table may be new to this application, so it is not looked up; the prefix keeps the
    // package from claiming a table of another name.
    for (const QString& table : package.applicationTables)
        if (!isTableName(table) || !HasPackagePrefix(table, package.number))
            throw EJobStopped(QStringLiteral("the package's table \"%1\" does not carry its prefix %2")
                                  .arg(table, PackagePrefix(package.number)));
    // Agent and file names become parts of paths in the package, resource and server copy folders,
    // so a name with a folder in it must not get through.
    for (const QStringList* names : {&package.agents, &package.files})
        for (const QString& name : *names)
            if (!IsPlainFileName(name) || !HasPackagePrefix(name, package.number))
                throw EJobStopped(QStringLiteral("the package's object \"%1\" is no plain name with its prefix %2")
                                      .arg(name, PackagePrefix(package.number)));
}

bool PackageJobs::Import(const QString& number, QString& key, PackageDescription& imported)
{
    if (number.trimmed().isEmpty()) {
        if (m_services.showMessage)
            m_services.showMessage(QStringLiteral("Define Package No"));
        return false;
    }
    const QString n = number.trimmed();
    qint64 release = 0;
    try {
        // Thrown inside the block, so a malformed number is logged as a refusal like a failed
        // download, while an empty one just shows a message above.
        if (!isPackageNumber(n))
            throw EJobStopped(QStringLiteral("\"%1\" is no package number").arg(n));
        // Done before the download, so the PACKAGE.INI read further down can only have come out of
        // this package's cabinets.
        emptyPackageFolder();
        heading(QStringLiteral("-download package..."), true);
        release = downloadAndUnpack(n);
    } catch (const std::exception& error) {
        m_log(QStringLiteral("-the package was refused: ") + ExceptionMessage(error));
        return false;
    }

    const QString iniPath = QDir(m_folders.packages).filePath(QString::fromLatin1(kPackageIni));
    // A package without PACKAGE.INI is read as an empty description: "?" in the fields and empty
    // lists.
    const QByteArray iniText = QFile::exists(iniPath) ? readFile(iniPath) : QByteArray();
    imported = ReadPackageIni(iniText);
    try {
        checkDescription(imported);
        // checkDescription measured the names against the description's own number; this ties that
        // number to the one asked for. Without it, package 12 could bring objects named "P13_...".
        if (imported.number != QLatin1String("?") && imported.number != n)
            throw EJobStopped(QStringLiteral("the description is of package %1, not %2").arg(imported.number, n));

        heading(QStringLiteral("-import package database schema..."));
        for (const QString& table : imported.systemTables) {
            m_log(table);
            ImportTableDictionary(table, QStringLiteral("sys"), m_folders.packages, &m_session);
        }
        for (const QString& table : imported.applicationTables) {
            m_log(table);
            ImportTableDictionary(table, QStringLiteral("zen"), m_folders.packages, &m_session);
        }
        heading(QStringLiteral("-import resources..."));
        for (const QString& file : imported.files) {
            m_log(file);
            const QString source = QDir(m_folders.packages).filePath(file);
            // The server copy folder is empty when the session's address names no folder, and is
            // then skipped.
            for (const QString& folder : {m_folders.resources, m_folders.serverCopy}) {
                if (folder.isEmpty())
                    continue;
                QDir().mkpath(folder);
                const QString target = QDir(folder).filePath(file);
                // A file that is already there is kept, not replaced. exists() follows links and
                // is false for a link whose target is gone, so the link itself is tested
                // separately.
                if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
                    QFile::copy(source, target);
            }
        }
        heading(QStringLiteral("-import agents..."));
        for (const QString& agent : imported.agents) {
            m_log(agent);
            if (m_services.replaceAgentPrototype)
                m_services.replaceAgentPrototype(agent,
                                                 QDir(m_folders.packages).filePath(agent + QStringLiteral(".CD")));
        }
        heading(QStringLiteral("-import actions..."));
        for (const QString& action : imported.actions) {
            // The first part ends at the first separator and the second takes the rest, further
            // separators included: "Print P12$#@RUN$#@X" gives "Print P12" and "RUN$#@X".
            const QString description = action.section(QLatin1String(kActionSeparator), 0, 0);
            const QString command = action.section(QLatin1String(kActionSeparator), 1);
            m_log(description);
            if (m_services.publishAction) {
                // The result is the reason for a refusal, empty on success. One refused action is
                // shown and the others still go in.
                const QString refused = m_services.publishAction(description, command);
                if (!refused.isEmpty() && m_services.showMessage)
                    m_services.showMessage(refused);
            }
        }
        heading(QStringLiteral("-read new database schema..."));
        // The table dictionaries were changed above, so the schema is read again before the
        // database is upgraded.
        if (m_services.readSchema)
            m_log(m_services.readSchema(QStringLiteral("data")));
        heading(QStringLiteral("-upgrade database..."));
        if (m_services.upgradeDatabase)
            m_log(m_services.upgradeDatabase(QStringLiteral("ALL"), QString()));
        heading(QStringLiteral("-import document definitions..."));
        const auto docs = [this](const QStringList& tables, const QString& scope) {
            for (const QString& table : tables) {
                try {
                    ImportDocDictionary(table, scope, m_folders.packages, &m_session);
                } catch (const std::exception&) {
                    // a table without a documentation file keeps its own
                }
            }
        };
        docs(imported.systemTables, QStringLiteral("sys"));
        docs(imported.applicationTables, QStringLiteral("zen"));
        heading(QStringLiteral("-prepare toolbars..."));
        if (m_services.prepareToolbars)
            m_services.prepareToolbars();
        // The release goes with the row, so the next import of the package takes only a newer one.
        key = writePackageRow(QString(), imported,
                              iniText + "\r\n[MANIFEST]\r\nRELEASE=" + QByteArray::number(release) + "\r\n", true);
    } catch (const std::exception& error) {
        m_log(QString());
        m_log(QStringLiteral("-the import stopped: ") + ExceptionMessage(error));
        return false;
    }
    m_log(QStringLiteral("-post to database"));
    m_log(QStringLiteral("-job is finished"));
    return true;
}

// Undoes a package from its stored INI text. The key names the row to delete, while the number
// inside the text decides which objects belong to the package.
bool PackageJobs::Delete(const QString& key, const QByteArray& iniText)
{
    const PackageDescription package = ReadPackageIni(iniText);
    // Without a PID the number reads as "?", which fails isPackageNumber. Then no field, table,
    // file, agent or action is removed, but the row still is.
    const QString& n = package.number;
    // Only what carries this package's prefix goes, whatever the stored description lists.
    const auto own = [&n](const QString& name) { return isPackageNumber(n) && HasPackagePrefix(name, n); };
    try {
        if (!isPackageNumber(key))
            throw EJobStopped(QStringLiteral("\"%1\" is no package key").arg(key));
        emptyPackageFolder();
        saveFile(QDir(m_folders.packages).filePath(QString::fromLatin1(kPackageIni)), iniText);

        heading(QStringLiteral("-delete package database schema..."), true);
        for (const QString& table : package.systemTables) {
            if (!SchemaTableOf(table, &m_session))
                continue;
            m_log(table);
            // A system table stays and loses just the package's fields and indexes. Names are read
            // first and tested here, so the underscore of the prefix is literal, and each match is
            // then deleted by its exact name. Table and column names come from these fixed pairs;
            // the values are bound.
            for (const auto& [dictionary, column] :
                 {std::pair{"OV_ESYS22", "FLDNAME"}, std::pair{"OV_ESYS23", "INDEXNAME"}})
                for (const ServiceRow& row : QueryRows(&m_session,
                                                       QStringLiteral("SELECT %2 FROM %1 WHERE ([TABLE] = :T)")
                                                           .arg(QLatin1String(dictionary), QLatin1String(column)),
                                                       {table}))
                    if (own(row.value(QLatin1String(column))))
                        statement(QStringLiteral("DELETE FROM %1 WHERE ([TABLE] = :T) AND (%2 = :N)")
                                      .arg(QLatin1String(dictionary), QLatin1String(column)),
                                  {table, row.value(QLatin1String(column))});
        }
        // Remembers which tables passed the tests. DROP TABLE comes later and relies on this list,
        // since the tests cannot be repeated once the dictionary entries are gone.
        QStringList dropped;
        for (const QString& table : package.applicationTables) {
            if (!own(table) || !isTableName(table) || !SchemaTableOf(table, &m_session))
                continue;
            m_log(table);
            DeleteTableDictionary(table, QStringLiteral("zen"), &m_session);
            dropped << table;
        }
        heading(QStringLiteral("-delete resources..."));
        for (const QString& file : package.files) {
            // The stored name is joined to folder paths below, so it must be a plain file name as
            // well as carry the prefix.
            if (!own(file) || !IsPlainFileName(file))
                continue;
            m_log(file);
            for (const QString& folder : {m_folders.resources, m_folders.serverCopy})
                if (!folder.isEmpty())
                    QFile::remove(QDir(folder).filePath(file));
        }
        heading(QStringLiteral("-delete agents..."));
        for (const QString& agent : package.agents) {
            if (!own(agent))
                continue;
            m_log(agent);
            if (m_services.deleteAgentPrototype)
                m_services.deleteAgentPrototype(agent);
        }
        heading(QStringLiteral("-drop package tables..."));
        for (const QString& table : dropped) {
            m_log(table);
            // A table name cannot be a bound value, so it goes into the text in brackets; it has
            // passed isTableName above. If the drop is refused, the message is shown and the next
            // table follows.
            statement(QStringLiteral("DROP TABLE ") + sql::Bracketed(table));
        }
        heading(QStringLiteral("-delete package actions..."));
        for (const QString& action : package.actions) {
            const QString description = action.section(QLatin1String(kActionSeparator), 0, 0);
            // Actions are recognised by the end of their description, as in collectActions, so the
            // prefix test does not apply to them.
            if (!isPackageNumber(n) || !HasPackageSuffix(description, n))
                continue;
            m_log(description);
            if (!m_services.deleteAction)
                continue;
            const QString refused = m_services.deleteAction(description);
            if (!refused.isEmpty() && m_services.showMessage)
                m_services.showMessage(refused);
        }
        heading(QStringLiteral("-read new database schema..."));
        // Read after the tables are dropped, so that the session's schema no longer holds them
        // when the toolbars are prepared.
        if (m_services.readSchema)
            m_log(m_services.readSchema(QStringLiteral("data")));
        if (m_services.prepareToolbars)
            m_services.prepareToolbars();
        // The row goes last: if an earlier step throws, the stored description is still there and
        // the delete can be started again from it.
        if (!statement(QStringLiteral("DELETE FROM OV_PACKAGE WHERE (OV_PACKAGE = :K)"), {key}))
            throw EJobStopped(QStringLiteral("the package's row could not be deleted"));
    } catch (const std::exception& error) {
        m_log(QString());
        m_log(QStringLiteral("-the delete stopped: ") + ExceptionMessage(error));
        return false;
    }
    m_log(QStringLiteral("-deleted from database"));
    m_log(QStringLiteral("-job is finished"));
    return true;
}

}  // namespace zentra
