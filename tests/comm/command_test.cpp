/*
 * Checks the command record: a payload of bytes plus two tables, starts and lengths, that say
 * where each numbered parameter lies in it. Parameters and starts both count from 1, so slot 0 of
 * the tables is spare and a start of 1 means payload index 0. The tests build a command with
 * NewCommand, append through AddCommandString, AddCommandBytes or AddCommandRun, and compare the
 * raw tables with what the GetCommand readers return. Failed appends are watched through
 * WarningLog, which swaps the process-wide Qt message handler while it lives.
 */
#include "comm/command.h"

#include "platform/base/codepage.h"

#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

using namespace zentra;

namespace {

// The warnings the Qt log receives while it lives: where a failed append is reported.
class WarningLog {
public:
    // The handler goes in before s_current is set, so a warning logged between the two steps meets
    // a null pointer, which handle checks for.
    WarningLog() : m_previous(qInstallMessageHandler(&WarningLog::handle)) { s_current = this; }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // A copy would restore the handler a second time and clear s_current while the other object
    // still collects.
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg && s_current)
            s_current->lines << text;
    }
    // Qt takes a plain function without a context argument, so the object is reached through a
    // static. That allows one log at a time: the end of a nested one would leave the outer one
    // with a null pointer.
    static inline WarningLog* s_current = nullptr;
    QtMessageHandler m_previous;
};

}  // namespace

TEST(Command, EmptyAndNumberedCommands)
{
    const TCommand empty = NewCommand(-1);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.capacity(), 0);
    EXPECT_TRUE(empty.payload.isEmpty());
    EXPECT_EQ(empty.payloadLength, 0);

    for (int round = 0; round < 50; ++round) {
        const TCommand numbered = NewCommand(round % 2 ? 1 : 1002);
        ASSERT_EQ(numbered.count, 1);
        EXPECT_EQ(numbered.capacity(), 2);
        EXPECT_EQ(numbered.starts[1], 1);
        EXPECT_EQ(numbered.lengths[1], 4);
        EXPECT_EQ(numbered.payloadLength, 4);
        bool ok = false;
        const int number = GetCommandString(numbered, 1).toInt(&ok);
        EXPECT_TRUE(ok);
        EXPECT_GE(number, 1000);
        EXPECT_LE(number, 9998);
    }
}

TEST(Command, AppendsFollowEachOtherWithoutGaps)
{
    TCommand command = NewCommand(-1);
    AddCommandString(command, QStringLiteral("ab"));
    AddCommandString(command, QString());
    const char bytes[] = {'\0', '\xFF', ';'};
    AddCommandBytes(command, bytes, 3);

    ASSERT_EQ(command.count, 3);
    // The length is given because the literal holds a zero byte, at which a constructor without it
    // would stop after "ab".
    EXPECT_EQ(command.payload, QByteArray("ab\0\xFF;", 5));
    EXPECT_EQ(command.payloadLength, 5);
    EXPECT_EQ(command.starts[1], 1);
    EXPECT_EQ(command.lengths[1], 2);
    // An empty parameter starts where the next one would.
    EXPECT_EQ(command.starts[2], 3);
    EXPECT_EQ(command.lengths[2], 0);
    EXPECT_EQ(GetCommandString(command, 2), QString());
    EXPECT_EQ(GetCommandPointer(command, 2), nullptr);
    EXPECT_EQ(GetCommandLength(command, 2), 0);
    EXPECT_EQ(command.starts[3], 3);
    EXPECT_EQ(GetCommandBytes(command, 3), QByteArray(bytes, 3));
    ASSERT_NE(GetCommandPointer(command, 3), nullptr);
    EXPECT_EQ(GetCommandPointer(command, 3)[1], '\xFF');
}

TEST(Command, TextsTravelAsCodePage1253)
{
    TCommand command = NewCommand(-1);
    const QString greek = QStringLiteral("Καλημέρα κόσμε €");
    AddCommandString(command, greek);
    AddCommandString(command, QStringLiteral("漢"));
    EXPECT_EQ(GetCommandBytes(command, 1), cp1253::encode(greek));
    EXPECT_EQ(quint8(command.payload.at(0)), 0xCA);  // capital kappa
    EXPECT_EQ(GetCommandString(command, 1), greek);
    // Outside the code page: kept as an escape that reads back as it was.
    EXPECT_EQ(GetCommandBytes(command, 2), QByteArray("&#x6F22;"));
    EXPECT_EQ(GetCommandString(command, 2), QStringLiteral("漢"));
}

TEST(Command, TablesGrowByHundredSlotsKeepingTheirEntries)
{
    TCommand empty = NewCommand(-1);
    AddCommandString(empty, QStringLiteral("x"));
    EXPECT_EQ(empty.capacity(), 100);

    TCommand command = NewCommand(1);
    AddCommandString(command, QStringLiteral("p2"));
    // The growth gives count + 100 slots, with the count taken before the append: 0 gives 100
    // above, 1 gives 101 here and 99 gives 199 below.
    EXPECT_EQ(command.capacity(), 101);
    while (command.count < 99) {
        AddCommandString(command, QString::number(command.count + 1));
        EXPECT_EQ(command.capacity(), 101) << command.count;
    }
    const std::vector<qint32> startsBefore(command.starts.begin(), command.starts.begin() + 100);
    const std::vector<qint32> lengthsBefore(command.lengths.begin(), command.lengths.begin() + 100);
    AddCommandString(command, QStringLiteral("hundred"));  // made while the count is 99
    EXPECT_EQ(command.count, 100);
    EXPECT_EQ(command.capacity(), 199);
    EXPECT_EQ(command.lengths.size(), size_t(199));
    EXPECT_TRUE(std::equal(startsBefore.begin(), startsBefore.end(), command.starts.begin()));
    EXPECT_TRUE(std::equal(lengthsBefore.begin(), lengthsBefore.end(), command.lengths.begin()));
    EXPECT_EQ(GetCommandString(command, 100), QStringLiteral("hundred"));
    EXPECT_EQ(GetCommandString(command, 50), QStringLiteral("50"));
}

TEST(Command, ReadersStayInsideTablesAndPayload)
{
    TCommand command = NewCommand(-1);
    AddCommandString(command, QStringLiteral("abcdef"));
    EXPECT_EQ(GetCommandLength(command, -1), -1);
    // The table has slots 0 to 99 after its first growth, so 100 is the first index outside; -1 as
    // a length tells that from an empty parameter's 0.
    EXPECT_EQ(GetCommandLength(command, 100), -1);
    EXPECT_EQ(GetCommandLength(command, 0), 0);
    EXPECT_EQ(GetCommandString(command, 100), QString());
    EXPECT_EQ(GetCommandPointer(command, -5), nullptr);

    // A table entry that runs past the payload is clipped; one that starts beyond it is empty.
    command.lengths[1] = 50;
    EXPECT_EQ(GetCommandString(command, 1), QStringLiteral("abcdef"));
    // Start 4 is payload index 3, which leaves 3 of the 6 bytes however long the entry claims to
    // be.
    command.starts[1] = 4;
    EXPECT_EQ(GetCommandString(command, 1), QStringLiteral("def"));
    command.starts[1] = 7;
    EXPECT_EQ(GetCommandString(command, 1), QString());
    EXPECT_EQ(GetCommandPointer(command, 1), nullptr);
}

TEST(Command, PointerIntoSharedPayloadIsTheCommandsOwn)
{
    TCommand command = NewCommand(-1);
    AddCommandString(command, QStringLiteral("shared"));
    const QByteArray other = command.payload;  // implicitly shared
    // Both byte arrays share one buffer until this call, so it has to detach the command's payload
    // before handing out a writable pointer; otherwise the write below would show up in other.
    char* p = GetCommandPointer(command, 1);
    ASSERT_NE(p, nullptr);
    p[0] = 'S';
    EXPECT_EQ(GetCommandString(command, 1), QStringLiteral("Shared"));
    EXPECT_EQ(other, QByteArray("shared"));
}

TEST(Command, FailedAppendIsReportedAndChangesNothing)
{
    TCommand command = NewCommand(-1);
    AddCommandString(command, QStringLiteral("one"));
    const TCommand before = command;
    QStringList notices;
    {
        WarningLog log;
        AddCommandBytes(command, "xyz", -1);
        // The lines are copied out because the log ends with this block, before the assertions run
        // under the previous handler.
        notices = log.lines;
    }

    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].endsWith(QStringLiteral(", erro1"))) << notices[0].toStdString();
    EXPECT_EQ(command.count, before.count);
    EXPECT_EQ(command.payload, before.payload);
    EXPECT_EQ(command.capacity(), before.capacity());
}

TEST(Command, ARunOfParametersReadsAsTheSameParametersAddedOneByOne)
{
    const struct {
        const char* name;
        int values;
    } cases[] = {{"none", 0}, {"a few, some empty", 7}, {"past several table growths", 450}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        std::vector<qint32> lengths;
        TCommand oneByOne = NewCommand(-1);
        AddCommandString(oneByOne, QStringLiteral("head"));
        for (int i = 0; i < c.values; ++i) {
            // Every third value from the second on is empty: seven values give v0v2v3v5v6 with
            // lengths 2, 0, 2, 2, 0, 2, 2.
            const QByteArray value = i % 3 == 1 ? QByteArray() : "v" + QByteArray::number(i);
            bytes += value;
            lengths.push_back(qint32(value.size()));
            AddCommandBytes(oneByOne, value.constData(), qint32(value.size()));
        }
        TCommand run = NewCommand(-1);
        AddCommandString(run, QStringLiteral("head"));
        AddCommandRun(run, bytes.constData(), lengths.data(), qint32(lengths.size()));
        // A parameter after the run shows that the count and the payload end it leaves are fit for
        // the next append.
        AddCommandString(oneByOne, QStringLiteral("tail"));
        AddCommandString(run, QStringLiteral("tail"));

        ASSERT_EQ(run.count, oneByOne.count);
        EXPECT_EQ(run.payload, oneByOne.payload);
        // Slot 0 is spare, so the last parameter needs a capacity above the count; the exact size
        // may differ between the two ways.
        EXPECT_GT(run.capacity(), qsizetype(run.count));
        for (qint32 i = 1; i <= run.count; ++i) {
            EXPECT_EQ(GetCommandBytes(run, i), GetCommandBytes(oneByOne, i)) << i;
            EXPECT_EQ(GetCommandLength(run, i), GetCommandLength(oneByOne, i)) << i;
        }
    }
}

TEST(Command, ARunWithANegativeLengthIsReportedAndChangesNothing)
{
    TCommand command = NewCommand(-1);
    AddCommandString(command, QStringLiteral("one"));
    const TCommand before = command;
    // The first length is valid and the bad one comes second, so an append that checked as it went
    // would leave "ab" behind.
    const qint32 lengths[] = {2, -1, 1};
    QStringList notices;
    {
        WarningLog log;
        AddCommandRun(command, "abc", lengths, 3);
        notices = log.lines;
    }

    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(command.count, before.count);
    EXPECT_EQ(command.payload, before.payload);
}
