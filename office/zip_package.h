#pragma once
// The zip container of `.xlsx` and `.docx` files, held whole in memory. Reading is
// bounded: the number of entries, each entry's and all entries' unpacked bytes (counted
// while inflating, whatever the headers claim), and entry names, which must be plain
// relative names (no "..", no leading "/", no drive or backslash). A file that breaks a
// bound is refused with an EOfficeError naming the bound; nothing is unpacked to disk.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace zentra::office {

struct ZipLimits {
    int maxEntries = 4096;
    qint64 maxEntryBytes = 64ll << 20;
    qint64 maxTotalBytes = 256ll << 20;
    qint64 maxFileBytes = 128ll << 20;
};

class ZipPackage {
public:
    // `document` names the file in error texts.
    static ZipPackage ReadFile(const QString& path, const ZipLimits& limits = {});
    static ZipPackage ReadBytes(const QByteArray& bytes, const QString& document, const ZipLimits& limits = {});

    bool Contains(const QString& name) const { return Find(name) != nullptr; }
    // The entry's bytes; raises naming the entry when the package has none.
    const QByteArray& Entry(const QString& name) const;
    const QByteArray* Find(const QString& name) const;
    // Replaces or adds an entry (added entries go last).
    void Put(const QString& name, QByteArray bytes);
    const std::vector<std::pair<QString, QByteArray>>& Entries() const { return m_entries; }
    const QString& Document() const { return m_document; }
    void SetDocument(const QString& document) { m_document = document; }

    // Writes the package to a temporary file beside `path` and renames it over `path`.
    void WriteFile(const QString& path) const;

private:
    QString m_document;
    std::vector<std::pair<QString, QByteArray>> m_entries;
};

// True for a name that may stand inside a package or a confined folder: not empty, no
// "..", ".", empty or absolute component, no backslash or drive colon.
bool IsPlainRelativeName(const QString& name);

// Part names inside a package, as its relationships name them: the folder of a part
// ("word" for "word/document.xml", empty at the root), the part that holds a part's
// relationships ("word/_rels/document.xml.rels"), and a relationship's target resolved
// against the folder of the part that names it (an absolute target from the root; ".."
// never climbs above the root).
QString PartFolder(const QString& part);
QString RelationshipsPartOf(const QString& part);
QString ResolvePartTarget(const QString& fromFolder, const QString& target);

}  // namespace zentra::office
