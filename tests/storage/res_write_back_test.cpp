/*
 * Checks when a resource stream writes its bytes back to the file behind it and when it leaves the
 * stored file alone. The fixture tests set the save permission on the application, open or create
 * a stream by path, change it in memory and then look at the disk. Writing happens when the stream
 * is closed or destroyed, so the inner scopes and reset() calls are part of what is tested. The
 * application's handle number is shared state: it starts at 1, a stream takes it over, and the end
 * of the stream leaves it at -1.
 */
#include "storage/resources/res_stream.h"

#include "platform/base/exception.h"
#include "tests/storage/appl_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zentra;

namespace {

QByteArray readFile(const QString& path)
{
    // The marker text keeps an absent file apart from an empty one, which matters where a test
    // expects a file that exists with no bytes in it.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A fatal assertion only leaves this helper; the calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A saver: an empty stream for the path, one record, then destroyed.
void save(const QString& path, const QString& text)
{
    // The stream is written when `res` goes out of scope, so callers can look at the file as soon
    // as save() returns.
    std::unique_ptr<TRes> res = TRes::CreateFile(path);
    res->WriteVersionByte(1);
    res->WriteKindWord(10000);
    res->WriteString(1, text);
    res->WriteEndTag();
}

class ResWriteBack : public test::ApplFixture {
protected:
    void SetUp() override
    {
        ApplFixture::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("AGENTS")));
        // Starting from 1 gives the later checks for -1 a meaning: the value must have been
        // changed by the stream that ended.
        app.OpenResourceHandle = 1;
    }
};

}  // namespace

TEST_F(ResWriteBack, UnderAgentsIsWrittenEvenWithoutPermission)
{
    app.ResourceSavePermission = false;
    // Stored paths may use backslashes.
    const QString stored = QString(path(QStringLiteral("AGENTS/RUN.pr"))).replace('/', '\\');
    save(stored, QStringLiteral("state"));
    const QByteArray written = readFile(path(QStringLiteral("AGENTS/RUN.pr")));
    // Version byte and kind word take 3 bytes; the string record takes 2 for its tag and 4 for its
    // size (6), then a length byte and the five letters of "state" (6); the end tag takes 2. That
    // makes 17.
    EXPECT_EQ(written.size(), 3 + 6 + 6 + 2);
    EXPECT_TRUE(written.contains("state"));
    EXPECT_EQ(app.OpenResourceHandle.load(), -1);
}

TEST_F(ResWriteBack, WithoutPermissionASaverLeavesTheStoredFileIntact)
{
    const QString file = path(QStringLiteral("FORM.FM"));
    writeFile(file, "stored bytes");
    app.ResourceSavePermission = false;
    save(file, QStringLiteral("new"));
    // Covers both ends of a saver's life: neither creating the stream over an existing file nor
    // destroying it may touch the old bytes.
    EXPECT_EQ(readFile(file), QByteArray("stored bytes"));
    EXPECT_EQ(app.OpenResourceHandle.load(), -1);

    app.ResourceSavePermission = true;
    save(file, QStringLiteral("new"));
    EXPECT_TRUE(readFile(file).contains("new"));
}

TEST_F(ResWriteBack, WithPermissionALoaderRewritesTheSameBytes)
{
    const QString file = path(QStringLiteral("MENU.MN"));
    // Version 2, the kind word 20000 (0x4e20, low byte first) and an end tag of zero: the shortest
    // complete resource. The explicit length is needed because the bytes contain zeros.
    writeFile(file, QByteArray("\x02\x20\x4e\x00\x00", 5));
    app.ResourceSavePermission = true;
    {
        std::unique_ptr<TRes> res = TRes::OpenFile(file);
        EXPECT_EQ(res->Handle, 1);
        EXPECT_EQ(res->Version, 2);
        QFile::remove(file);  // shows the write-back happens
    }
    EXPECT_EQ(readFile(file), QByteArray("\x02\x20\x4e\x00\x00", 5));

    // A stored path (backslashes, other letter case) reads and rewrites the real file.
    const QString stored = QString(path(QStringLiteral("menu.mn"))).replace('/', '\\');
    {
        std::unique_ptr<TRes> res = TRes::OpenFile(stored);
        EXPECT_EQ(res->Size(), 5);
        // Position 5 is the end of the loaded bytes, so the extra end tag is appended and the file
        // grows from 5 to 7.
        res->SetPosition(5);
        res->WriteEndTag();
    }
    EXPECT_EQ(readFile(file).size(), 7);
    // A single entry proves that the rewrite went to MENU.MN and did not leave a second file named
    // menu.mn beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"MENU.MN"}));
}

TEST_F(ResWriteBack, HandleMinusOneWritesNothing)
{
    app.ResourceSavePermission = true;
    const QString file = path(QStringLiteral("AGENTS/RUN.pr"));
    writeFile(file, "old");
    {
        std::unique_ptr<TRes> res = TRes::OpenFile(file);
        res->Handle = -1;
        res->WriteString(1, QStringLiteral("new"));
    }
    EXPECT_EQ(readFile(file), QByteArray("old"));
    EXPECT_EQ(app.OpenResourceHandle.load(), -1);

    // A file that cannot be created gives Handle -1; the stream still works in memory.
    std::unique_ptr<TRes> res = TRes::CreateFile(path(QStringLiteral("NO/SUCH/DIR/X.FM")));
    EXPECT_EQ(res->Handle, -1);
    res->WriteInt(2, 5);
    // Skips the record's 2-byte tag and 4-byte size to land on the value itself.
    res->SetPosition(6);
    EXPECT_EQ(res->ReadInt(), 5);
    res.reset();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("NO/SUCH/DIR/X.FM"))));
}

TEST_F(ResWriteBack, CreateMakesAMissingFileButNeverTruncates)
{
    const QString file = path(QStringLiteral("NEW.FM"));
    app.ResourceSavePermission = false;
    std::unique_ptr<TRes> res = TRes::CreateFile(file);
    EXPECT_GE(res->Handle, 0);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(res->Size(), 0);
}

TEST_F(ResWriteBack, AFailedWriteRaisesFromCloseAndKeepsTheStoredFile)
{
    app.ResourceSavePermission = true;
    // A name so long that the temporary file beside it cannot be made, even for root.
    const QString file = path(QString(250, QLatin1Char('n')));
    writeFile(file, "stored");
    std::unique_ptr<TRes> res = TRes::OpenFile(file);
    // Drops the loaded bytes so that the stream holds different content; an unchanged file
    // afterwards then proves that nothing was replaced.
    res->SetSize(0);
    res->WriteString(1, QStringLiteral("replacement"));
    try {
        res->Close();
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        // Only the start of the message is compared, because the text after it depends on the
        // system's reason for the failure.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create file \"") + file + "\". ")) << e.what();
    }
    EXPECT_EQ(readFile(file), QByteArray("stored"));
    EXPECT_EQ(app.OpenResourceHandle.load(), -1);
    res.reset();  // already closed: nothing more happens

    // The destructor logs the same failure instead of raising.
    app.OpenResourceHandle = 1;
    app.DebugLog = 1;
    res = TRes::OpenFile(file);
    res->SetSize(0);
    EXPECT_NO_THROW(res.reset());
    EXPECT_EQ(readFile(file), QByteArray("stored"));
    EXPECT_EQ(app.OpenResourceHandle.load(), -1);
    EXPECT_TRUE(app.LastErrorText().startsWith(QStringLiteral("Cannot create file \"") + file))
        << app.LastErrorText().toStdString();
    EXPECT_TRUE(dailyLog().contains("msg=Cannot create file")) << dailyLog().toStdString();
}

TEST(ResWriteBackWithoutApplication, OnlyAgentsFilesAreWritten)
{
    // The rule under test is the one for no application at all, so an instance left over from
    // another test would make the results meaningless.
    ASSERT_EQ(TDAppl::Instance(), nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("AGENTS")));
    const QString plain = dir.path() + QStringLiteral("/A.FM");
    const QString agents = dir.path() + QStringLiteral("/AGENTS/A.pr");
    save(plain, QStringLiteral("x"));
    save(agents, QStringLiteral("x"));
    // The empty result, not the "<missing>" marker, shows that the file was created but its record
    // was never written.
    EXPECT_EQ(readFile(plain), QByteArray());
    EXPECT_TRUE(readFile(agents).contains('x'));
}

TEST(ResOpen, MissingFileRaisesInOutError)
{
    EXPECT_THROW(TRes::OpenFile(QStringLiteral("/nonexistent/zentra/FORM.FM")), EInOutError);
}
