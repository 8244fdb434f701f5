// Each bound of a package from outside at its exact value and one past it, and the
// entries a hand-made archive can carry that no writer of ours would make: the same name
// twice, unsafe names behind a harmless first entry.

#include "office/office_error.h"
#include "office/zip_package.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace zentra::office;

namespace {

// A zip archive with stored (uncompressed) entries, written byte by byte so that it may
// hold what the library's writer refuses.
class StoredZip {
public:
    void add(const QByteArray& name, const QByteArray& data)
    {
        const quint32 offset = quint32(m_body.size());
        const quint32 crc = crc32(data);
        header(m_body, 0x04034b50, name, data.size(), crc, std::nullopt);
        m_body += name + data;
        header(m_directory, 0x02014b50, name, data.size(), crc, offset);
        m_directory += name;
        ++m_count;
    }
    QByteArray bytes() const
    {
        QByteArray end;
        put32(end, 0x06054b50);
        put16(end, 0);
        put16(end, 0);
        put16(end, m_count);
        put16(end, m_count);
        put32(end, quint32(m_directory.size()));
        put32(end, quint32(m_body.size()));
        put16(end, 0);
        return m_body + m_directory + end;
    }

private:
    static void put16(QByteArray& out, quint16 v)
    {
        out += char(v & 0xff);
        out += char(v >> 8);
    }
    static void put32(QByteArray& out, quint32 v)
    {
        put16(out, quint16(v & 0xffff));
        put16(out, quint16(v >> 16));
    }
    static quint32 crc32(const QByteArray& data)
    {
        quint32 crc = 0xffffffffu;
        for (const char c : data) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
    // A local header, or a central one when `offset` is given.
    static void header(QByteArray& out, quint32 signature, const QByteArray& name, qsizetype size, quint32 crc,
                       std::optional<quint32> offset)
    {
        put32(out, signature);
        if (offset)
            put16(out, 20);  // made by
        put16(out, 20);      // needed
        put16(out, 0);       // flags
        put16(out, 0);       // stored
        put32(out, 0);       // time and date
        put32(out, crc);
        put32(out, quint32(size));
        put32(out, quint32(size));
        put16(out, quint16(name.size()));
        put16(out, 0);  // extra
        if (!offset)
            return;
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, *offset);
    }

    QByteArray m_body, m_directory;
    quint16 m_count = 0;
};

// The refusal's text, or "<accepted>".
QString Refusal(const QByteArray& bytes, const ZipLimits& limits = {})
{
    try {
        ZipPackage::ReadBytes(bytes, QStringLiteral("in.xlsx"), limits);
    } catch (const EOfficeError& e) {
        return e.message();
    }
    return QStringLiteral("<accepted>");
}

TEST(PackageBounds, EachBoundHoldsAtItsValueAndRefusesOnePast)
{
    StoredZip zip;
    zip.add("a.xml", QByteArray(1000, 'a'));
    zip.add("b.xml", QByteArray(600, 'b'));
    zip.add("c.xml", QByteArray(400, 'c'));
    const QByteArray bytes = zip.bytes();
    const struct {
        const char* what;
        std::function<void(ZipLimits&, qint64)> set;
        qint64 exact;
        const char* refusal;
    } bounds[] = {
        {"entries", [](ZipLimits& l, qint64 v) { l.maxEntries = int(v); }, 3, "more than 2 entries"},
        {"an entry's bytes", [](ZipLimits& l, qint64 v) { l.maxEntryBytes = v; }, 1000, "\"a.xml\" unpacks to more"},
        {"all entries' bytes", [](ZipLimits& l, qint64 v) { l.maxTotalBytes = v; }, 2000, "unpacks to more than 1999"},
        {"the file's bytes", [](ZipLimits& l, qint64 v) { l.maxFileBytes = v; }, bytes.size(), "is larger than"},
    };
    for (const auto& b : bounds) {
        SCOPED_TRACE(b.what);
        ZipLimits limits;
        b.set(limits, b.exact);
        EXPECT_EQ(Refusal(bytes, limits), "<accepted>");
        b.set(limits, b.exact - 1);
        EXPECT_TRUE(Refusal(bytes, limits).contains(QLatin1String(b.refusal))) << Refusal(bytes, limits).toStdString();
    }
}

// The bound counts what the entry unpacks to, even where the archive says it is small.
TEST(PackageBounds, AnEntryIsBoundedByWhatItUnpacksTo)
{
    QTemporaryDir dir;
    ZipPackage package;
    package.Put(QStringLiteral("big.xml"), QByteArray(3 << 20, 'x'));  // compresses to a few KB
    const QString path = dir.filePath(QStringLiteral("p.zip"));
    package.WriteFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_LT(bytes.size(), 1 << 20);
    ZipLimits limits;
    limits.maxEntryBytes = 3 << 20;
    EXPECT_EQ(Refusal(bytes, limits), "<accepted>");
    limits.maxEntryBytes = (3 << 20) - 1;
    EXPECT_TRUE(Refusal(bytes, limits).contains(QLatin1String("unpacks to more than")));
}

TEST(PackageBounds, HandMadeEntriesThatNoWriterMakesAreRefused)
{
    const struct {
        const char* what;
        QByteArray second;
        const char* refusal;
    } cases[] = {
        {"the same name twice", "a.xml", "has the entry \"a.xml\" twice"},
        {"a name climbing out", "xl/../../evil.sh", "unsafe name"},
        {"a backslash", "xl\\..\\evil.sh", "unsafe name"},
        {"a drive", "C:evil.sh", "unsafe name"},
        {"an absolute name", "/tmp/evil.sh", "unsafe name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoredZip zip;
        zip.add("a.xml", "first");
        zip.add(c.second, "second");
        EXPECT_TRUE(Refusal(zip.bytes()).contains(QLatin1String(c.refusal))) << Refusal(zip.bytes()).toStdString();
    }
    StoredZip folders;
    folders.add("xl/", "");
    folders.add("xl/a.xml", "first");
    EXPECT_EQ(Refusal(folders.bytes()), "<accepted>");
}

TEST(PackageBounds, ANameWithANulIsNoPlainName)
{
    EXPECT_FALSE(IsPlainRelativeName(QStringLiteral("xl/a.xml") + QChar(0) + QStringLiteral("../../evil")));
    EXPECT_FALSE(IsPlainRelativeName(QString(QChar(0))));
    EXPECT_TRUE(IsPlainRelativeName(QStringLiteral("xl/a..b.xml")));
}

TEST(PackageBounds, ARelationshipTargetNeverClimbsAboveTheRoot)
{
    const struct {
        const char* folder;
        const char* target;
        const char* part;
    } cases[] = {
        {"word", "../../media/a.png", "media/a.png"},
        {"", "../a.xml", "a.xml"},
        {"xl/worksheets", "../../../../x/../y.xml", "y.xml"},
        {"word", "/../a.xml", "a.xml"},
        {"word", "/xl/./b.xml", "xl/b.xml"},
    };
    for (const auto& c : cases) {
        const QString part = ResolvePartTarget(QString::fromLatin1(c.folder), QString::fromLatin1(c.target));
        EXPECT_EQ(part, c.part) << c.folder << " + " << c.target;
    }
}

}  // namespace
