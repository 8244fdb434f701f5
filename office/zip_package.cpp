/*
 * Loads a zip archive into a list of named byte arrays, and writes such a list back as an archive.
 * ReadFile checks the size on disk and hands the bytes to ReadBytes, which does the unpacking and
 * holds every entry to the limits. Lookups and Put then work on the list in memory, and WriteFile
 * builds a new archive from it in list order. The free functions handle part names as text only
 * and never touch an archive.
 */
#include "office/zip_package.h"

#include "office/office_error.h"
#include "office/replaced_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <zip.h>

#include <memory>

namespace zentra::office {

namespace {

struct ZipCloser {
    // Discarding closes the archive without writing anything, which suits one opened read-only.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

QString ZipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

}  // namespace

// Splitting at "/" turns "a//b" and "a/" into names with an empty component, so both are refused.
// That is why ReadBytes skips folder entries before it asks.
bool IsPlainRelativeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':')
        || name.contains(QChar(0)))
        return false;
    for (const QString& part : name.split(u'/')) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString PartFolder(const QString& part)
{
    const int slash = int(part.lastIndexOf(u'/'));
    return slash < 0 ? QString() : part.left(slash);
}

QString RelationshipsPartOf(const QString& part)
{
    // For "word/document.xml" the folder is "word" and mid(5) leaves "document.xml", the 1 added
    // to the folder's size skipping the slash. A part at the root keeps its whole name, and an
    // empty part gives "_rels/.rels", the relationships of the package itself.
    const QString folder = PartFolder(part);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/")
           + part.mid(folder.isEmpty() ? 0 : folder.size() + 1) + QStringLiteral(".rels");
}

QString ResolvePartTarget(const QString& fromFolder, const QString& target)
{
    // An absolute target starts from the root, and its ".." stops there too.
    const bool absolute = target.startsWith(u'/');
    QStringList parts = absolute || fromFolder.isEmpty() ? QStringList() : fromFolder.split(u'/');
    // From "word", the target "../media/a.png" first removes "word" and then adds two components,
    // giving "media/a.png". A ".." with nothing left to remove is dropped.
    for (const QString& part : target.mid(absolute ? 1 : 0).split(u'/')) {
        if (part == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(u'/');
}

ZipPackage ZipPackage::ReadFile(const QString& path, const ZipLimits& limits)
{
    QFile file(path);
    const QString document = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly))
        Fail(document, QStringLiteral("cannot be opened (%1)").arg(file.errorString()));
    // The size is checked before readAll, so an oversized file is never loaded.
    if (file.size() > limits.maxFileBytes)
        Fail(document, QStringLiteral("is larger than %1 bytes").arg(limits.maxFileBytes));
    return ReadBytes(file.readAll(), document, limits);
}

ZipPackage ZipPackage::ReadBytes(const QByteArray& bytes, const QString& document, const ZipLimits& limits)
{
    // Checked before the zip open, which would only report such a file as an invalid document.
    if (bytes.startsWith("\xD0\xCF\x11\xE0"))
        Fail(document, QStringLiteral("is a legacy binary Office 97-2003 file (.doc or .xls), which is not supported; "
                                      "save it as .docx or .xlsx"));
    // ReadBytes can also be called directly, without the check on the file's size in ReadFile.
    if (bytes.size() > limits.maxFileBytes)
        Fail(document, QStringLiteral("is larger than %1 bytes").arg(limits.maxFileBytes));
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads from `bytes` without a copy, so `bytes`
    // must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source)
        Fail(document, ZipErrorText(&error));
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // The archive takes over the source only when opening succeeds; after a failure it is
        // still ours to free. The error text is copied before zip_error_fini, which releases it.
        zip_source_free(source);
        const QString text = ZipErrorText(&error);
        zip_error_fini(&error);
        Fail(document, QStringLiteral("is not a valid Office document (%1)").arg(text));
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count > limits.maxEntries)
        Fail(document, QStringLiteral("has more than %1 entries").arg(limits.maxEntries));
    ZipPackage package;
    package.m_document = document;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!rawName)
            Fail(document, QStringLiteral("has an entry without a name"));
        const QString name = QString::fromUtf8(rawName);
        if (name.endsWith(u'/'))
            continue;  // a folder entry carries no data
        if (!IsPlainRelativeName(name))
            Fail(document, QStringLiteral("has an entry with an unsafe name \"%1\"").arg(name));
        std::unique_ptr<zip_file_t, FileCloser> entry(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!entry)
            Fail(document, QStringLiteral("entry \"%1\" cannot be read (%2)")
                               .arg(name, QString::fromUtf8(zip_strerror(archive.get()))));
        QByteArray data;
        char buffer[65536];
        for (;;) {
            // Entries are unpacked in pieces of at most 64 KiB, so both limits are tested on bytes
            // really produced and before each piece is appended. An entry can pass a limit by one
            // buffer at most before it is refused.
            const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
            if (n < 0)
                Fail(document, QStringLiteral("entry \"%1\" is damaged (%2)")
                                   .arg(name, QString::fromUtf8(zip_file_strerror(entry.get()))));
            if (n == 0)
                break;
            if (data.size() + n > limits.maxEntryBytes)
                Fail(document,
                     QStringLiteral("entry \"%1\" unpacks to more than %2 bytes").arg(name).arg(limits.maxEntryBytes));
            total += n;
            if (total > limits.maxTotalBytes)
                Fail(document, QStringLiteral("unpacks to more than %1 bytes").arg(limits.maxTotalBytes));
            data.append(buffer, qsizetype(n));
        }
        // Names are compared exactly, so two that differ only in case count as different entries.
        // Refusing a repeat keeps Find unambiguous, as it returns the first match.
        if (package.Find(name))
            Fail(document, QStringLiteral("has the entry \"%1\" twice").arg(name));
        package.m_entries.emplace_back(name, std::move(data));
    }
    return package;
}

// The pointer leads into m_entries. A Put that adds an entry may move the list and leave the
// pointer dangling, and a Put on the same name changes the bytes behind it.
const QByteArray* ZipPackage::Find(const QString& name) const
{
    for (const auto& [entryName, bytes] : m_entries) {
        if (entryName == name)
            return &bytes;
    }
    return nullptr;
}

const QByteArray& ZipPackage::Entry(const QString& name) const
{
    const QByteArray* bytes = Find(name);
    if (!bytes)
        Fail(m_document, QStringLiteral("has no part \"%1\"").arg(name));
    return *bytes;
}

// A replaced entry keeps its place, so the order of the archive survives an edit.
void ZipPackage::Put(const QString& name, QByteArray bytes)
{
    for (auto& [entryName, data] : m_entries) {
        if (entryName == name) {
            data = std::move(bytes);
            return;
        }
    }
    m_entries.emplace_back(name, std::move(bytes));
}

void ZipPackage::WriteFile(const QString& path) const
{
    const QString document = QFileInfo(path).fileName();
    WriteReplacing(path, [&](const QString& temporary) {
        int code = 0;
        // The two flags create the file or empty one that is already there, so no earlier entries
        // mix with the new ones.
        zip_t* archive = zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!archive)
            Fail(document, QStringLiteral("cannot be written (zip error %1)").arg(code));
        for (const auto& [name, bytes] : m_entries) {
            // libzip keeps a reference to the bytes and reads them only in zip_close, so m_entries
            // must stay unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
            if (!source
                || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
                // zip_file_add takes over the source only on success, so a refused one is freed
                // here. The error text belongs to the archive and is copied before the discard.
                if (source)
                    zip_source_free(source);
                const QString text = QString::fromUtf8(zip_strerror(archive));
                zip_discard(archive);
                Fail(document, QStringLiteral("cannot be written (%1)").arg(text));
            }
        }
        // The entries are compressed and written here, so a full disk shows up at this point. A
        // failed close leaves the archive open, hence the discard.
        if (zip_close(archive) < 0) {
            const QString text = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            Fail(document, QStringLiteral("cannot be written (%1)").arg(text));
        }
    });
}

}  // namespace zentra::office
