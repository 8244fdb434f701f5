/*
 * Checks what the application object writes into the BACKUP folder below its resources: a log file
 * per day and zentra.sql for the statements. The fixture supplies a temporary resource folder and
 * a clock that returns m_now, so a test decides the day and time of an entry. The files are read
 * back as raw bytes, because line ends and the one-byte encoding of Greek text are part of what is
 * checked. Most tests depend on DebugLog being 1, which the fixture sets; those about the switch
 * change it themselves.
 */
#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace zentra {
namespace {

// An application object whose main application has its resources in a temporary folder,
// written the way the registry stores it (backslashes).
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        TZServer* server = m_appl.AddServer("demo");
        server->ServerContext = std::make_unique<TZThread>();
        server->ServerContext->Application = server;
        server->ServerContext->UserName = "maria";
        server->ResourceFolder = m_dir.path() + "\\RESOURCES";
        m_appl.MainContext = server->ServerContext.get();
        // The clock reads m_now at each call, so assigning to m_now moves the application's time.
        m_appl.Clock = [this] { return m_now; };
        m_appl.DebugLog = 1;
    }

    // Only names the folder. The application creates it when it first has something to write.
    QString backup() const { return m_dir.path() + "/RESOURCES/BACKUP"; }
    QByteArray logOf(const QDate& day) const
    {
        QFile f(backup() + "/" + TDAppl::DailyLogFileName(day));
        // A file that is missing gives an empty array, so a check for a text in it fails in the
        // normal way.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The user's long time format of the application's settings ("hh:nn:ss" until set).
    QString timeText() const { return TimeToStr(daynum::fromTime(m_now.time()), AppFormatSettings()); }

    QTemporaryDir m_dir;
    TDAppl m_appl;
    // Day, month, minute and second have one digit and the hour is past noon, so leading zeros and
    // the twelve-hour clock show up in the results.
    QDateTime m_now{QDate(2010, 3, 5), QTime(14, 7, 9)};
};

// A function of its own, so that its name can be looked for in the logged stack.
[[noreturn]] void failToRead()
{
    throw EReadError();
}

TEST(DailyLogFileName, DayAndMonthWithoutLeadingZeros)
{
    EXPECT_EQ(TDAppl::DailyLogFileName(QDate(2010, 3, 5)), "zentra5.3.2010.log");
    EXPECT_EQ(TDAppl::DailyLogFileName(QDate(2026, 12, 31)), "zentra31.12.2026.log");
}

TEST_F(LogTest, TraceLinesFollowTheVersionLineOfANewFile)
{
    // The pool count is what the log prints as "threads=".
    m_appl.PoolCount = 3;
    m_appl.WriteTrace("Initialize 1");
    m_appl.WriteTrace("Ελληνικά");
    // The eight Greek letters are expected as eight bytes, one each, where UTF-8 would need
    // sixteen. The version line comes once, before the first entry only.
    const QByteArray expected = "Version 9\r\n" + (timeText() + ", threads=3, msg=Initialize 1\r\n").toLatin1()
                                + (timeText() + ", threads=3, msg=").toLatin1()
                                + "\xc5\xeb\xeb\xe7\xed\xe9\xea\xdc\r\n";
    EXPECT_EQ(logOf(m_now.date()), expected);
}

TEST_F(LogTest, TheTimeFollowsTheUsersLongTimeFormat)
{
    // The format settings belong to the whole process, so they are put back before the check and
    // later tests see the old ones.
    const FormatSettings saved = AppFormatSettings();
    FormatSettings twelveHour = saved;
    twelveHour.longTimeFormat = "h:nn:ss AMPM";
    twelveHour.timePMString = "μμ";
    SetAppFormatSettings(twelveHour);
    m_appl.WriteTrace("afternoon");
    SetAppFormatSettings(saved);
    // 14:07:09 becomes 2:07:09 followed by the Greek afternoon sign, whose two letters are one
    // byte each in the file.
    EXPECT_TRUE(logOf(m_now.date()).contains("\r\n2:07:09 \xec\xec, threads=0, msg=afternoon\r\n"));
}

TEST_F(LogTest, ANewDayStartsANewFileAndLeavesTheOldOne)
{
    m_appl.ApplVersion = 7;
    m_appl.WriteTrace("day one");
    const QDate first = m_now.date();
    // The file name follows the clock at each write: the entry goes from zentra5.3.2010.log to
    // zentra6.3.2010.log, and the new file gets a version line of its own.
    m_now = m_now.addDays(1);
    m_appl.WriteTrace("day two");
    EXPECT_TRUE(logOf(first).startsWith("Version 7\r\n"));
    EXPECT_TRUE(logOf(first).contains("msg=day one"));
    EXPECT_FALSE(logOf(first).contains("day two"));
    EXPECT_TRUE(logOf(m_now.date()).startsWith("Version 7\r\n"));
    EXPECT_TRUE(logOf(m_now.date()).contains("msg=day two"));
}

TEST_F(LogTest, DebugSwitchOffWritesNothingAndKeepsTheLastError)
{
    m_appl.DebugLog = 0;
    // A known earlier error is planted, so the checks at the end can show that LogException did
    // not replace it.
    m_appl.SetLastError(0, "earlier");
    m_appl.WriteTrace("nothing");
    try {
        failToRead();
    } catch (const Exception& e) {
        m_appl.LogException(e);
    }
    m_appl.WriteTransaction("DELETE FROM T");
    // Not even the folder may appear, which covers the trace, the exception and the statement at
    // once.
    EXPECT_FALSE(QFileInfo::exists(backup()));
    EXPECT_EQ(m_appl.LastErrorFlag(), 0);
    EXPECT_EQ(m_appl.LastErrorText(), "earlier");
}

// Lower layers write through the one sink: a trace line only with the debug log on, a
// notice (a refused login, for one) whatever the level.
TEST_F(LogTest, NoticesAreWrittenWithTheDebugLogOffTracesAreNot)
{
    struct Case {
        int debugLog;
        bool notice;
        bool written;
    };
    const Case cases[] = {{0, false, false}, {0, true, true}, {1, false, true}, {1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "debug log " << c.debugLog << (c.notice ? ", notice" : ", trace"));
        // Removing the folder gives each case an empty log; otherwise a line written by an earlier
        // case would satisfy the check.
        QDir(backup()).removeRecursively();
        m_appl.DebugLog = c.debugLog;
        // Neither call names the application object. The line reaches its log through the sink,
        // which a living application object serves.
        if (c.notice)
            LogNotice("line through the sink");
        else
            LogTrace("line through the sink");
        EXPECT_EQ(logOf(m_now.date()).contains(", threads=0, msg=line through the sink\r\n"), c.written);
    }
}

TEST_F(LogTest, ExceptionEntryCarriesUserAddressCommandAndStack)
{
    // The command text set here has to come back after "comm=" in the entry.
    m_appl.SetRunCommandText("call OpenFormTop(\"ptBrowse\";\"OV_FILES.FM\")");
    QStringList memo;
    m_appl.SetTraceMemo([&memo](const QString& line) { memo << line; });
    try {
        failToRead();
    } catch (const Exception& e) {
        m_appl.LogException(e);
    }
    EXPECT_EQ(m_appl.LastErrorFlag(), 1);
    EXPECT_EQ(m_appl.LastErrorText(), "Stream read error");
    // The memo receives the bare message, without the user, address and stack that the file gets.
    EXPECT_EQ(memo, QStringList{"Stream read error"});

    // Latin-1 turns each byte into one character, so the text can be split and matched whatever
    // the bytes are.
    const QString log = QString::fromLatin1(logOf(m_now.date()));
    QStringList lines = log.split("\r\n");
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], "Version 9");
    // The time is escaped because it comes from the user's format and may contain characters with
    // a meaning in a pattern. The group catches the address, 8 to 16 hexadecimal digits.
    const QRegularExpression first(
        "^" + QRegularExpression::escape(timeText())
        + R"( : User :maria, msg=Stream read error in \(([0-9A-F]{8,16})\), comm=call OpenFormTop\("ptBrowse";"OV_FILES.FM"\)$)");
    const auto match = first.match(lines[1]);
    ASSERT_TRUE(match.hasMatch()) << lines[1].toStdString();
    EXPECT_NE(match.captured(1).toULongLong(nullptr, 16), 0u);
    // The line right after the message must name the raising function, not the logging code.
    EXPECT_TRUE(lines[2].contains("failToRead")) << "the stack starts where the exception was raised:\n"
                                                 << log.toStdString();
    EXPECT_TRUE(log.endsWith("\r\n\r\n")) << "an entry ends with an empty line";
}

TEST_F(LogTest, ForeignAndUnknownExceptionsAreLoggedToo)
{
    try {
        throw std::runtime_error("bad things");
    } catch (...) {
        m_appl.LogCurrentException();
    }
    try {
        throw 42;
    } catch (...) {
        m_appl.LogCurrentException();
    }
    const QByteArray log = logOf(m_now.date());
    // A standard exception carries no address of where it was raised, so zeros are printed.
    EXPECT_TRUE(log.contains(", msg=bad things in (00000000), comm=\r\n"));
    // A thrown int has no message at all and gets a fixed text. The pattern stops at the bracket
    // and leaves the address open.
    EXPECT_TRUE(log.contains(", msg=Unknown exception in ("));
    EXPECT_EQ(m_appl.LastErrorText(), "Unknown exception");
}

TEST_F(LogTest, PasswordsNeverReachTheLog)
{
    // Two spellings in two places: "Password=" in the middle of a connection string in a trace,
    // and "PWD=" at the end of an exception's message. Only the value up to the semicolon is
    // masked, so the data source stays readable.
    m_appl.WriteTrace("open Provider=SQLOLEDB;User ID=sa;Password=topsecret;Data Source=x");
    try {
        throw Exception("login failed: PWD=topsecret");
    } catch (const Exception& e) {
        m_appl.LogException(e);
    }
    const QByteArray log = logOf(m_now.date());
    EXPECT_TRUE(log.contains("Password=***;Data Source=x"));
    EXPECT_FALSE(log.contains("topsecret"));
}

TEST_F(LogTest, LinesOfManyThreadsNeverInterleave)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i)
                m_appl.WriteTrace(QStringLiteral("thread %1 line %2 ").arg(t).arg(i).repeated(20));
        });
    for (auto& th : threads)
        th.join();
    const QList<QByteArray> lines = logOf(m_now.date()).split('\n');
    // One version line, 4 times 50 entries, and the empty piece after the last line end make 202.
    // The assertion also protects the indexing in the loop below.
    ASSERT_EQ(lines.size(), 1 + 200 + 1);
    // An entry torn apart does not have twenty complete repeats between its start and the carriage
    // return.
    const QRegularExpression line(R"(^.*, threads=0, msg=(thread \d+ line \d+ ){20}\r$)");
    for (int i = 1; i <= 200; ++i)
        EXPECT_TRUE(line.match(QString::fromLatin1(lines[i])).hasMatch()) << lines[i].constData();
}

TEST_F(LogTest, LogsAreReadableByTheirOwnerOnly)
{
    m_appl.WriteTrace("Initialize 1");
    m_appl.WriteTransaction("UPDATE T SET A=1");
    // Masking with the group and other bits leaves nothing when only the owner has rights; what
    // the owner may do is not checked.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The folder is checked along with both files, as its own rights decide who can list it.
    for (const QString& path :
         {backup(), backup() + "/" + TDAppl::DailyLogFileName(m_now.date()), backup() + "/zentra.sql"}) {
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_EQ(QFile::permissions(path) & others, QFile::Permissions()) << path.toStdString();
    }
}

TEST_F(LogTest, TransactionFileHoldsOneBlockPerStatement)
{
    // The folder exists beforehand here, so writing must also cope with one it did not create.
    QDir().mkpath(backup());
    m_appl.WriteTransaction("UPDATE T SET A=1\r\nWHERE B=2");
    // In help mode statements are not recorded, so the DELETE below must be missing from the file.
    m_appl.HelpMode = true;
    m_appl.WriteTransaction("DELETE FROM T");
    QFile f(backup() + "/zentra.sql");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "<query\r\nUPDATE T SET A=1\r\nWHERE B=2\r\n/>\r\n");
}

TEST_F(LogTest, MemoryCounterTextReportsTheChangeSinceTheLastReading)
{
    // This reading is the base for the difference in the next call. With 1000 first and 1200 now,
    // the text would be "1200 / 200". Another reading in between would move the base.
    const qint64 first = m_appl.MemoryCounter().toLongLong();
    EXPECT_GT(first, 0);
    const QStringList parts = m_appl.MemoryCounterText().split(" / ");
    ASSERT_EQ(parts.size(), 2);
    EXPECT_GT(parts[0].toLongLong(), 0);
    bool ok = false;
    // The difference can be negative when memory was released, so only its being a number and its
    // value are checked, not its sign.
    const qint64 difference = parts[1].toLongLong(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(difference, parts[0].toLongLong() - first);
}

}  // namespace
}  // namespace zentra
