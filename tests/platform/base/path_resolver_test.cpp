#include "platform/base/path_resolver.h"

#include "platform/base/folder_index.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

using namespace zentra;

TEST(PathResolver, StoredPathsFindTheRealFileWhateverTheirCase)
{
    QTemporaryDir tmp;
    const QString base = tmp.path();
    QDir().mkpath(base + "/DEMO/RESOURCES/My Edits");
    QFile(base + "/DEMO/RESOURCES/Customers.FM").open(QIODevice::WriteOnly);

    struct Case {
        QString stored;
        QString expected;
    } cases[] = {
        {base + "\\demo\\resources\\CUSTOMERS.fm", base + "/DEMO/RESOURCES/Customers.FM"},
        {base + "/DEMO/RESOURCES/Customers.FM", base + "/DEMO/RESOURCES/Customers.FM"},
        {base + "\\Demo\\Resources\\my edits\\new.fm", base + "/DEMO/RESOURCES/My Edits/new.fm"},
        {base + "\\Demo\\nothere\\X.FM", base + "/DEMO/nothere/X.FM"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePath(c.stored), c.expected) << c.stored.toStdString();
}

TEST(PathResolver, JoinUsesOneSeparator)
{
    EXPECT_EQ(JoinPath("/a/b/", "\\RESOURCES\\x.fm"), "/a/b/RESOURCES/x.fm");
    EXPECT_EQ(JoinPath("", "x"), "x");
    EXPECT_EQ(JoinPath("C:\\Apps", "DEMO"), "/Apps/DEMO");
}

namespace {

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Another process's change is seen by the folder's stamp. The clock that stamps folders
// ticks every few milliseconds; the test moves the stamp on itself rather than wait.
void markChangedByAnotherProcess(const QString& folder)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
}

}  // namespace

// Names resolved for files about to be created: the folder's entries are kept between
// lookups, and what changes in the folder shows in the next lookup.
TEST(PathResolver, NewNamesSeeTheFolderAsItIsNow)
{
    QTemporaryDir tmp;
    const QString agents = tmp.path() + "/AGENTS";
    QDir().mkpath(agents);
    touch(agents + "/Other.1.1.pr");
    EXPECT_EQ(ResolvePath(agents + "/JOB.1.2.PR"), agents + "/JOB.1.2.PR");

    // Created by someone else in another case: found.
    touch(agents + "/job.1.2.pr");
    markChangedByAnotherProcess(agents);
    EXPECT_EQ(ResolvePath(agents + "/JOB.1.2.PR"), agents + "/job.1.2.pr");

    // Removed by someone else: the name stays as written.
    QFile::remove(agents + "/job.1.2.pr");
    markChangedByAnotherProcess(agents);
    EXPECT_EQ(ResolvePath(agents + "/JOB.1.2.PR"), agents + "/JOB.1.2.PR");

    // Our own writes, reported as they are made.
    touch(agents + "/Mine.1.3.pr");
    NoteEntryCreated(agents + "/Mine.1.3.pr");
    EXPECT_EQ(ResolvePath(agents + "/MINE.1.3.PR"), agents + "/Mine.1.3.pr");
    QFile::remove(agents + "/Mine.1.3.pr");
    NoteEntryRemoved(agents + "/Mine.1.3.pr");
    EXPECT_EQ(ResolvePath(agents + "/MINE.1.3.PR"), agents + "/MINE.1.3.PR");
    EXPECT_EQ(ResolvePath(agents + "/other.1.1.PR"), agents + "/Other.1.1.pr");
}

// A folder being written: each name is looked up (and found missing) just before it is
// made, within a tick of the clock that stamps the folder's changes, so the change may
// leave the stamp of the listing as it was. The next lookup must still find it.
TEST(PathResolver, AnEntryMadeJustAfterALookupIsFoundAtTheNext)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("Made.%1.pr").arg(i);
        ASSERT_EQ(FindEntryIgnoringCase(folder, name.toUpper()), QString()) << i;
        touch(folder + u'/' + name);
        ASSERT_EQ(FindEntryIgnoringCase(folder, name.toUpper()), name) << i;
    }
    const std::optional<QStringList> both =
        FindEntriesIgnoringCase(folder, {QStringLiteral("made.7.PR"), QStringLiteral("none")});
    ASSERT_TRUE(both);
    EXPECT_EQ(*both, (QStringList{QStringLiteral("Made.7.pr"), QString()}));
    EXPECT_FALSE(FindEntriesIgnoringCase(folder + QStringLiteral("/missing"), {QStringLiteral("x")}));
}

// Whoever changes the folder, and however (made, removed, renamed within it, moved in or
// out, the folder itself made again), the next lookup sees the folder as it is.
TEST(PathResolver, EveryChangeOfAKeptFolderShowsInTheNextLookup)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/AGENTS";
    const QString elsewhere = tmp.path() + "/elsewhere";
    QDir().mkpath(folder);
    QDir().mkpath(elsewhere);
    touch(folder + "/Job.1.1.pr");
    ASSERT_EQ(FindEntryIgnoringCase(folder, "JOB.1.1.PR"), "Job.1.1.pr");

    const auto rename = [](const QString& from, const QString& to) {
        ASSERT_EQ(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* lookedUp;
        const char* found;
    } cases[] = {
        {"made", [&] { touch(folder + "/job.1.2.pr"); }, "JOB.1.2.PR", "job.1.2.pr"},
        {"a twin in another case: the least wins", [&] { touch(folder + "/JOB.1.2.pr"); }, "job.1.2.PR", "JOB.1.2.pr"},
        {"the twin that won removed: the other stays", [&] { QFile::remove(folder + "/JOB.1.2.pr"); }, "JOB.1.2.PR",
         "job.1.2.pr"},
        {"renamed within the folder: the old name", [&] { rename(folder + "/job.1.2.pr", folder + "/Job.1.3.pr"); },
         "JOB.1.2.PR", ""},
        {"renamed within the folder: the new name", [] {}, "job.1.3.PR", "Job.1.3.pr"},
        {"moved out", [&] { rename(folder + "/Job.1.3.pr", elsewhere + "/Job.1.3.pr"); }, "JOB.1.3.PR", ""},
        {"moved in", [&] { rename(elsewhere + "/Job.1.3.pr", folder + "/Moved.pr"); }, "MOVED.PR", "Moved.pr"},
        {"the folder made again", [&] { ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder)); },
         "JOB.1.1.PR", ""},
        {"made in the new folder", [&] { touch(folder + "/New.pr"); }, "NEW.PR", "New.pr"},
        {"the old folder's file is not back", [] {}, "MOVED.PR", ""},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(FindEntryIgnoringCase(folder, c.lookedUp).toStdString(), c.found) << c.what;
    }
}

// A folder moved away and another made at its path: the path's entries are the new folder's.
TEST(PathResolver, AFolderReplacedUnderItsPathIsListedAnew)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/AGENTS";
    QDir().mkpath(folder);
    touch(folder + "/Old.pr");
    ASSERT_EQ(FindEntryIgnoringCase(folder, "OLD.PR"), "Old.pr");
    ASSERT_TRUE(QDir().rename(folder, tmp.path() + "/AGENTS.before"));
    QDir().mkpath(folder);
    touch(folder + "/New.pr");
    EXPECT_EQ(FindEntryIgnoringCase(folder, "OLD.PR"), "");
    EXPECT_EQ(FindEntryIgnoringCase(folder, "NEW.PR"), "New.pr");
    // The folder moved away keeps its own entries under its new path.
    EXPECT_EQ(FindEntryIgnoringCase(tmp.path() + "/AGENTS.before", "OLD.PR"), "Old.pr");
}

// A folder this process writes every few milliseconds keeps its listing through its own
// noted changes; another process's entry, made once the stamping clock has moved on, is
// still found at the next lookup.
TEST(PathResolver, AFolderWrittenHereStillSeesAnotherProcessesEntries)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/OrvoDocuments";
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto nextTick = [] {
        timespec start{}, now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &start);
        do
            clock_gettime(CLOCK_REALTIME_COARSE, &now);
        while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
    };
    for (int i = 0; i < 60; ++i) {
        const QString own = QStringLiteral("DOC%1").arg(i);
        ASSERT_EQ(FindEntryIgnoringCase(folder, own.toLower()), QString()) << i;
        ASSERT_TRUE(QDir(folder).mkdir(own));
        NoteEntryCreated(folder + u'/' + own);
        ASSERT_EQ(FindEntryIgnoringCase(folder, own.toLower()), own) << i;
        if (i % 20 == 19) {
            const QString foreign = QStringLiteral("Foreign.%1").arg(i);
            nextTick();
            touch(folder + u'/' + foreign);
            EXPECT_EQ(FindEntryIgnoringCase(folder, foreign.toUpper()), foreign) << i;
        }
    }
}
