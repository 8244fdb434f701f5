/*
 * Checks DeleteToRecycleBin against a throwaway trash folder. The fixture points XDG_DATA_HOME
 * into a temporary folder before any delete, so the trash under test is the one below it. The
 * tests then look at the trash itself: the moved content under files, and the matching record with
 * the original path under info.
 */
#include "core/recycle_bin.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace zentra {
namespace {

class RecycleBinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        m_trash = m_home.filePath("data/Trash");
    }

    QString makeFile(const QString& relative, const QByteArray& content)
    {
        const QString path = m_home.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    // Returns the recorded original path, or an empty string when the info file can't be opened,
    // so a comparison with a real path fails on a missing record.
    QString infoPath(const QString& name) const
    {
        QFile f(m_trash + "/info/" + name + ".trashinfo");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = f.readAll().split('\n');
        EXPECT_EQ(lines.value(0), "[Trash Info]");
        EXPECT_TRUE(lines.value(2).startsWith("DeletionDate="));
        // Five characters are the length of "Path=", the key in front of the percent-encoded path.
        return QUrl::fromPercentEncoding(lines.value(1).mid(5));
    }

    QTemporaryDir m_home;
    QString m_trash;
};

TEST_F(RecycleBinTest, MovesAFileToTheTrashWithItsOriginalPath)
{
    // The space and the percent sign have to survive the encoding in the info file, while the name
    // under files stays as it is.
    const QString path = makeFile("work/my file%.txt", "one");
    ASSERT_TRUE(DeleteToRecycleBin(path));
    EXPECT_FALSE(QFile::exists(path));
    QFile trashed(m_trash + "/files/my file%.txt");
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), "one");
    EXPECT_EQ(infoPath("my file%.txt"), path);
}

TEST_F(RecycleBinTest, ASecondItemOfTheSameNameKeepsTheFirst)
{
    const QString first = makeFile("a/x.txt", "first");
    const QString second = makeFile("b/x.txt", "second");
    ASSERT_TRUE(DeleteToRecycleBin(first));
    ASSERT_TRUE(DeleteToRecycleBin(second));
    EXPECT_EQ(infoPath("x.txt"), first);
    EXPECT_EQ(infoPath("x.txt.2"), second);
    QFile f(m_trash + "/files/x.txt.2");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second");
}

TEST_F(RecycleBinTest, MovesAWholeFolder)
{
    makeFile("app/RESOURCES/form.fm", "fm");
    ASSERT_TRUE(DeleteToRecycleBin(m_home.filePath("app")));
    EXPECT_FALSE(QFileInfo::exists(m_home.filePath("app")));
    EXPECT_TRUE(QFile::exists(m_trash + "/files/app/RESOURCES/form.fm"));
}

TEST_F(RecycleBinTest, AMissingPathFailsAndLeavesNoInfoFile)
{
    EXPECT_FALSE(DeleteToRecycleBin(m_home.filePath("nothing-here")));
    EXPECT_FALSE(DeleteToRecycleBin(QString()));
    // The list is also empty if the info folder was not made at all, so either state passes.
    EXPECT_TRUE(QDir(m_trash + "/info").entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace zentra
