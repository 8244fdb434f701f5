// The demo's "Devices → Simulated telephone" worked by mouse on the real widgets, in
// process and offscreen, on the simulated line the demo installer sets up: the attendant answers with
// the welcome prompt, the caller presses 2 and reaches sales, leaves a message and hangs
// up; the call and its steps are AUTOATT_REC and AUTOATT_REC_STEP rows, the message is kept
// as R<step>.WAV and the line's log is written. The demo's script lets the line go at the
// hang-up, so a second call is answered at the root again. Pictures of the telephone are
// kept in the test output folder.

#include "application/appl.h"
#include "devices/call_simulator.h"
#include "platform/base/log_sink.h"
#include "platform/ui/menus.h"
#include "script/engine.h"
#include "tests/support/demo_run.h"
#include "tests/support/demo_session.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace zentra {
namespace {

// Runs the message loop until `done` holds; false after ten seconds.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

TEST(DemoCall, ACallerPressesTwoForSalesLeavesAMessageAndHangsUp)
{
    test::RunDemo(QStringLiteral("Demo-Call-Pw"), [](TDAppl& appl, test::DemoRun& run) {
        EXPECT_TRUE(QFile::exists(run.resources + "/LINES_TREE_SETUP.INI"));
        TMenuItem* item = test::menuItem(appl, {"Devices", "Simulated telephone"});
        ASSERT_TRUE(item) << "no menu entry \"Simulated telephone\"";
        item->Click();
        ASSERT_TRUE(waitFor([] { return devices::CallSimulatorWindow::Find() != nullptr; }));
        devices::CallSimulatorWindow* phone = devices::CallSimulatorWindow::Find();
        const auto status = [phone] { return phone->Status()->text(); };
        EXPECT_EQ(status(), QStringLiteral("Line 2100000000 waits for a call."));

        QTest::mouseClick(phone->CallButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return status().contains(QStringLiteral("at ROOT")); })) << status().toStdString();
        EXPECT_TRUE(phone->grab().save(test::outputFolder() + "/demo_call_welcome.png"));

        QTest::mouseClick(phone->Key(u'2'), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return status().contains(QStringLiteral("at SALES, recording")); }))
            << status().toStdString();
        QTest::qWait(60);  // the message
        EXPECT_TRUE(phone->grab().save(test::outputFolder() + "/demo_call_recording.png"));
        QTest::mouseClick(phone->HangUpButton(), Qt::LeftButton);
        // The message is kept once the demo's script has let the line go.
        ASSERT_TRUE(waitFor([&] {
            return phone->Steps()->count() == 3 && phone->Steps()->item(1)->text().endsWith(QStringLiteral(".WAV"));
        })) << run.person->shown.join(" | ").toStdString()
            << RunState().LastError.toStdString();
        EXPECT_EQ(status(), QStringLiteral("The call has ended."));
        QStringList steps;
        for (int i = 0; i < phone->Steps()->count(); ++i)
            steps << phone->Steps()->item(i)->text();
        EXPECT_EQ(steps, (QStringList{"ROOT  key 2", "SALES  key R  R2.WAV", "SALES  key D"}));

        // The ended call is not read again ten times a second (each read a line of the log):
        // once its steps stop coming in, the telephone leaves the database alone.
        struct CountedReads : LogSink {
            int reads = 0;
            void Trace(const QString& line) override { reads += line.contains(QStringLiteral("AUTOATT_REC_STEP")); }
            void Notice(const QString&) override {}
            void Error(const std::exception&) override {}
            int Level() const override { return 1; }
        } counted;
        SetLogSink(&counted);
        QTest::qWait(2500);
        ClearLogSink(&counted);
        EXPECT_LE(counted.reads, 2) << "the steps were read " << counted.reads << " times in 2.5 s";
        EXPECT_TRUE(phone->grab().save(test::outputFolder() + "/demo_call_ended.png"));
        EXPECT_EQ(test::DemoDatabaseValue(run.database, "SELECT LINE_ID || '|' || TELNUM FROM AUTOATT_REC"),
                  "0|2101234567");
        EXPECT_EQ(test::DemoDatabaseValue(run.database, "SELECT group_concat(NODE1 || ':' || KEY1 || ':' || "
                                                        "IFNULL(WAVF, ''), ' ') FROM AUTOATT_REC_STEP"),
                  "1:2: 2:R:R2.WAV 2:D:");
        EXPECT_TRUE(QFile::exists(run.resources + "/R2.WAV"));
        QFile log(run.resources + "/LOG/AUTOATT_REC1.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains(" line.OnDigit 2100000000 (0 digit =2)\n"));

        // The line was let go: the next call starts at the root.
        phone->Caller()->setText(QStringLiteral("2109999999"));
        QTest::mouseClick(phone->CallButton(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return status().contains(QStringLiteral("at ROOT")); })) << status().toStdString();
        phone->close();
        QCoreApplication::processEvents();
    });
}

}  // namespace
}  // namespace zentra
