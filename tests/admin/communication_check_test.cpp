// The communication check: a day's sent and received logs of each terminal compared line
// by line, from the window by keys and mouse; below it, the report's texts for agreeing,
// differing and short logs, and a received log without its sent log.

#include "admin/communication_check.h"
#include "core/context/zserver.h"
#include "platform/base/day_number.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "tests/storage/session_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace zentra::test {
namespace {

// Writes pairs of log files into a BACKUP folder under the test's own directory and compares the
// report with exact texts. A file's name carries the day without leading zeros and the computer's
// name, which ties a SENDED file to its RECEIV file. The first test goes through the window, which
// reaches the folder by way of the server's resource folder; the others call CheckCommunications
// directly.
class CommunicationCheckTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A fatal failure in the base returns only from the base's SetUp, so it is looked for here
        // before server is used.
        if (HasFatalFailure())
            return;
        server->ResourceFolder = dir.path();
        backup = dir.filePath("BACKUP");
        QDir().mkpath(backup);
    }

    // Ends every line with CR LF, so an empty list still gives a file with one line break. The
    // file is closed on return, before a check reads it.
    void write(const QString& name, const QStringList& lines)
    {
        QFile file(QDir(backup).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((lines.join("\r\n") + "\r\n").toUtf8());
    }

    QStringList check(const QDate& day)
    {
        QStringList report;
        CheckCommunications(backup, day, report);
        return report;
    }

    QString backup;
    // Characters 8 to 11 of a sent line are its id.
    const QStringList sent{"2024.030001 ORDER 17", "2024.030002 STOCK P-1", "2024.030003 PRICE P-2"};
};

TEST_F(CommunicationCheckTest, TheWindowReportsEachComputerOfTheTypedDay)
{
    write("SENDED5.3.2024_PC01.log", sent);
    write("RECEIV5.3.2024_PC01.log", sent);
    // "15.3.2024" contains "5.3.2024": a search that only looked for the day inside the name would
    // take PC02 too, and its empty received log would show as errors.
    write("SENDED15.3.2024_PC02.log", sent);  // another day
    write("RECEIV15.3.2024_PC02.log", {});

    CheckCommunicationsWindow window(*ctx);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* date = window.findChild<QLineEdit*>("dat");
    QTest::mouseClick(date, Qt::LeftButton);
    QTest::keyClicks(date, DateToStr(daynum::fromDate(QDate(2024, 3, 5)), AppFormatSettings()));
    QPushButton* checkButton = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == "Check")
            checkButton = b;
    ASSERT_NE(checkButton, nullptr);
    QTest::mouseClick(checkButton, Qt::LeftButton);
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("res")->toPlainText(),
              "Checking for Computer <PC01> with the Server\nComputer <PC01> communications with Server is OK!");

    // Not a date: nothing is checked and nothing is said.
    date->clear();
    QTest::keyClicks(date, "yesterday");
    QTest::mouseClick(checkButton, Qt::LeftButton);
    // The first report stays in the field, so a count of one means that the second click added
    // nothing.
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("res")->toPlainText().count("Checking"), 1);
}

TEST_F(CommunicationCheckTest, DifferingAndMissingLinesAreReportedWithTheirIds)
{
    write("SENDED5.3.2024_PC01.log", sent);
    write("RECEIV5.3.2024_PC01.log", {sent[0], "2024.030002 STOCK P-9", sent[2], "2024.030004 EXTRA"});
    write("SENDED5.3.2024_PC02.log", sent);
    // Two lines are missing here; each is reported with an empty received text, hence the three
    // line breaks after the sent one.
    write("RECEIV5.3.2024_PC02.log", {sent[0]});
    EXPECT_EQ(check(QDate(2024, 3, 5)),
              (QStringList{"Checking for Computer <PC01> with the Server",
                           "id=0002, error! \r\n2024.030002 STOCK P-1\r\n2024.030002 STOCK P-9\r\n\r\n",
                           "Computer <PC01> has problems communicating with the Server!",
                           "Checking for Computer <PC02> with the Server",
                           "id=0002, error! \r\n2024.030002 STOCK P-1\r\n\r\n\r\n",
                           "id=0003, error! \r\n2024.030003 PRICE P-2\r\n\r\n\r\n",
                           "Computer <PC02> has problems communicating with the Server!"}));
    EXPECT_TRUE(check(QDate(2024, 3, 6)).isEmpty()) << "a day without received logs reports nothing";
}

TEST_F(CommunicationCheckTest, AReceivedLogWithoutItsSentLogStopsTheCheck)
{
    write("SENDED5.3.2024_PC01.log", sent);
    write("RECEIV5.3.2024_PC01.log", sent);
    write("RECEIV5.3.2024_PC02.log", sent);
    // Kept outside the call so that the lines added before the exception survive: PC01's heading
    // and its verdict.
    QStringList report;
    EXPECT_THROW(CheckCommunications(backup, QDate(2024, 3, 5), report), std::exception);
    EXPECT_EQ(report.size(), 2) << "PC01 stays reported";
}

}  // namespace
}  // namespace zentra::test
