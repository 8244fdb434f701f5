/*
 * Turns the paths stored for documents into real files and folders, and accepts them only inside
 * the documents folder. DocumentStoreFolder checks a stored folder and can make it;
 * DocumentOwnFile finds a document's file by key and uses that check to compare the file's folder
 * with those the document may use. StoreRelativeName goes the other way and shortens a stored
 * path. Containment is tested on canonical paths, with links and ".." already resolved.
 * DocumentStoreFolder refuses by raising, DocumentOwnFile by an empty result with the reason in
 * `why`.
 */
#include "documents/document_folders.h"

#include "core/context/zthread.h"
#include "documents/document_text.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "storage/query/service_queries.h"
#include "storage/resources/path_macros.h"
#include "storage/resources/project_folders.h"

#include <QDir>
#include <QFileInfo>

namespace zentra {

namespace {

// A path that does not exist also gives an empty text, which `within` then treats as outside.
QString canonical(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

// Both paths must be canonical, as this only compares text. The slash matters: base "/srv/docs"
// takes "/srv/docs/DOC12" but not "/srv/docs2/a".
bool within(const QString& path, const QString& base)
{
    return !base.isEmpty() && !path.isEmpty() && (path == base || path.startsWith(base + u'/'));
}

// The documents folder as a real path; raises when the application keeps none.
QString documentsRoot(const TZThread& session)
{
    const QString folder = DocumentsFolderOf(session).trimmed();
    const QString root = folder.isEmpty() ? QString() : canonical(ResolvePath(folder));
    // This also covers a folder that is configured but does not exist on the disk.
    if (root.isEmpty())
        throw Exception(QStringLiteral("The application keeps no documents folder"));
    return root;
}

// Marked noreturn, so code after a call can rely on the check before it having passed.
[[noreturn]] void refuseFolder()
{
    // The stored text may name a folder of the server: the reply does not repeat it.
    throw Exception(QStringLiteral("The folder of the document is not one of the documents folder"));
}

// A stored path as the server's text, separators as stored, without a trailing one.
QString storedText(const QString& path)
{
    // For example, "docs/DOC12/" becomes "docs\DOC12", so that two stored paths can be compared as
    // text.
    QString text = path;
    text.replace(u'/', u'\\');
    while (text.endsWith(u'\\'))
        text.chop(1);
    return text;
}

}  // namespace

QString DocumentStoreFolder(const TZThread& session, const QString& storedFolder, bool make)
{
    const QString root = documentsRoot(session);
    const QString expanded = ExpandPathMacros(storedFolder.trimmed(), session);
    const QString path = expanded.isEmpty() ? QString() : ResolvePath(expanded);
    // The text is tested after its macros are expanded, since a macro can bring in folders of its
    // own. An absolute path is needed for the walk up below.
    if (path.isEmpty() || !IsConfinedRelativePath(expanded) || !QDir::isAbsolutePath(path))
        refuseFolder();
    // The nearest folder that exists decides where the rest would be made: a link there
    // leads wherever it points.
    QString existing = path;
    // The walk ends at the top of the file system, where a folder's path is itself. If "DOC12/sub"
    // and "DOC12" are both missing, the folder above them is the one tested.
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    if (!within(canonical(existing), root))
        refuseFolder();
    if (!QFileInfo::exists(path)) {
        // A missing folder is not a refusal: a caller that only looks gets an empty text.
        if (!make)
            return {};
        if (!QDir().mkpath(path))
            throw Exception(QStringLiteral("The folder of the document could not be made"));
    }
    // Checked again on the finished path, which may have existed all along as a file or been made
    // through a link.
    const QString real = canonical(path);
    if (!within(real, root) || !QFileInfo(real).isDir())
        refuseFolder();
    return real;
}

// Each empty return sets `why`; on success it is left untouched.
QString DocumentOwnFile(TZThread& session, const QString& documentKey, QString& why)
{
    const QList<ServiceRow> rows = QueryRows(
        &session, QStringLiteral("SELECT STORED_FILE_NAME, OV_DOC_TYPE, CATALOG_ID FROM OV_DOC WHERE (OV_DOC = :D)"),
        {documentKey});
    if (rows.isEmpty()) {
        why = QStringLiteral("the document %1 does not exist").arg(documentKey);
        return {};
    }
    const ServiceRow& row = rows.first();
    try {
        const QString stored = ExpandPathMacros(row.value(QStringLiteral("STORED_FILE_NAME")).trimmed(), session);
        if (stored.isEmpty() || !IsConfinedRelativePath(stored)) {
            why = QStringLiteral("the document %1 names no file of its own").arg(documentKey);
            return {};
        }
        const QFileInfo file(ResolvePath(stored));
        // The file itself may not be a link, even to a place inside the store. Links among its
        // parent folders are resolved by the canonical path below and judged by where they lead.
        if (file.isSymLink() || !file.isFile()) {
            why = QStringLiteral("the file of document %1 is missing or a link").arg(documentKey);
            return {};
        }
        const QString real = file.canonicalFilePath();
        const QString root = documentsRoot(session);
        // If the store is "/srv/res/docs" and the resources are "/srv/res", the root lies within
        // the resources and its files are accepted. A resource folder that does not exist excludes
        // nothing.
        const QString resources = canonical(ResolvePath(ResourceFolderOf(session)));
        // The resource folder holds the application's code and logs: no document's file
        // lies there, unless the whole store was set up inside it.
        if (!within(real, root) || (within(real, resources) && !within(root, resources))) {
            why = QStringLiteral("the file of document %1 lies outside the documents folder").arg(documentKey);
            return {};
        }
        // Up to three folders can be the document's own: the default one, "DOC12" for key 12, then
        // its type's folder and its catalogue's folder.
        QStringList own{JoinStoredPath(JoinStoredPath(DocumentsFolderOf(session), QStringLiteral("OrvoDocuments")),
                                       QStringLiteral("DOC") + documentKey)};
        if (const QString type = row.value(QStringLiteral("OV_DOC_TYPE")).trimmed(); IsDigitKey(type))
            own << QueryValue(&session, QStringLiteral("SELECT CATALOG_DEF FROM OV_DOC_TYPE WHERE (OV_DOC_TYPE = :T)"),
                              {type});
        // A document that names itself as its catalogue gets no folder from that, or its own
        // stored path would vouch for itself.
        if (const QString catalogue = row.value(QStringLiteral("CATALOG_ID")).trimmed();
            IsDigitKey(catalogue) && catalogue != documentKey)
            own << QueryValue(
                &session,
                QStringLiteral("SELECT STORED_FILE_NAME FROM OV_DOC WHERE (OV_DOC = :C) AND (ISCATALOG = '1')"),
                {catalogue});
        // Only the direct parent counts, so a file in a subfolder of an own folder is not
        // accepted.
        const QString folder = QFileInfo(real).path();
        for (const QString& candidate : own) {
            if (candidate.trimmed().isEmpty())
                continue;
            try {
                // Asked without making anything; a candidate that does not exist gives an empty
                // text and cannot equal the folder.
                if (DocumentStoreFolder(session, candidate, false) == folder)
                    return real;
            } catch (const std::exception&) {
                // a type or catalogue whose folder lies elsewhere gives the document none
            }
        }
        why = QStringLiteral("the file of document %1 lies outside the document's own folders").arg(documentKey);
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    return {};
}

// With the documents folder "docs", "docs\DOC12\a.pdf" becomes "DOC12\a.pdf". A path elsewhere, or
// one whose macros cannot be expanded, is cut to its bare file name, so its folders are not shown.
QString StoreRelativeName(const TZThread& session, const QString& storedPath)
{
    if (storedPath.trimmed().isEmpty())
        return {};
    QString expanded;
    try {
        expanded = storedText(ExpandPathMacros(storedPath.trimmed(), session));
    } catch (const std::exception&) {
        return BareFileName(storedPath);
    }
    const QString root = storedText(DocumentsFolderOf(session).trimmed());
    // The added backslash keeps "docs2\a.pdf" from matching "docs", and upper and lower case count
    // as the same.
    if (!root.isEmpty() && expanded.startsWith(root + u'\\', Qt::CaseInsensitive)) {
        const QString relative = expanded.mid(root.size() + 1);
        if (!relative.isEmpty() && IsConfinedRelativePath(relative) && !relative.contains(u':'))
            return relative;
    }
    return BareFileName(expanded);
}

}  // namespace zentra
