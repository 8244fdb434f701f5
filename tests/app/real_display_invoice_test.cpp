// An invoice typed from the keyboard on a real (virtual) X display with a window manager:
// opened from the ERP menu, Tab goes Type → Number → Warehouse → Date → Customer → the first line's
// goods → quantity → price → the line's unit, lookups are picked by typing and Enter, Shift+Tab
// goes back within the line, a letter typed into a quantity is refused, and
// Save stores what was typed (the event and its goods line in the demo's database).
// Screenshots of each step go to the test output folder.
//
// Skipped when Xvfb is not installed (scripts/setup installs it with openbox and xdotool).

#include "tests/support/real_display.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

class RealDisplayInvoiceTest : public RealDisplayTest {
protected:
    void clickAt(const QString& window, int x, int y)
    {
        m_display.X(QStringLiteral("xdotool"),
                    {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
    }
    void pause(int ms) { QThread::msleep(ulong(ms)); }

    // One line per row of `sql` on the demo's database, fields joined by "|".
    QString query(const QString& sql)
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {m_root.filePath("demo/DEMO.sqlite"), sql});
        if (!sqlite.waitForFinished(10000))
            return QStringLiteral("<sqlite3 did not answer>");
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    }
};

TEST_F(RealDisplayInvoiceTest, AnInvoiceTypedByKeysIsStoredAsTyped)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed (scripts/setup installs it)";
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));
    QProcess* client = nullptr;
    const QString window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    m_display.Activate(window);
    pause(1500);  // the window lays out its bars
    ASSERT_EQ(query("SELECT COUNT(*) FROM OV_EVENT"), "0") << "the demo starts with events of its own";

    // ERP › Invoice: the menu bar's fourth title, its first item.
    clickAt(window, 248, 8);
    pause(600);
    clickAt(window, 283, 28);
    pause(2500);
    EXPECT_TRUE(camera.Save(shot("invoice_new")));

    // The type has the focus; Tab goes in reading order: number, warehouse (beside the
    // number), date.
    m_display.Keys({"Tab", "Tab", "Tab"});
    m_display.Type("15/12/2026");
    pause(300);
    EXPECT_TRUE(camera.Save(shot("invoice_date")));
    m_display.Keys({"Tab"});
    pause(300);
    EXPECT_TRUE(camera.Save(shot("invoice_customer")));
    // The customer by the start of its name, taken from its list by Enter.
    m_display.Type("Alp");
    pause(800);
    m_display.Keys({"Return"});
    m_display.Keys({"Tab"});
    // From the customer straight into the first line: its goods, quantity and price.
    m_display.Type("Esp");
    pause(800);
    m_display.Keys({"Return", "Tab"});
    m_display.Type("3");
    m_display.Keys({"Tab"});
    m_display.Type("18.50");
    m_display.Keys({"Tab"});
    pause(500);
    EXPECT_TRUE(camera.Save(shot("invoice_first_line")));

    // Back from the line's unit to the quantity, which shows selected: typing replaces it,
    // and the letter after the digit is refused.
    m_display.Keys({"shift+Tab", "shift+Tab"});
    pause(300);
    m_display.Type("4x");
    pause(300);
    EXPECT_TRUE(camera.Save(shot("invoice_letter_refused")));
    m_display.Keys({"Tab", "Tab"});
    pause(500);
    EXPECT_TRUE(camera.Save(shot("invoice_totals")));

    // Save: the button under the totals (the form alone in the window has no tab row).
    clickAt(window, 829, 231);
    EXPECT_TRUE(waitFor([&] { return query("SELECT COUNT(*) FROM OV_EVENT") == "1"; }, 15000))
        << "Save stored no event";
    pause(500);
    EXPECT_TRUE(camera.Save(shot("invoice_saved")));
    EXPECT_EQ(query("SELECT DATE, BUSINESS_TO, NET_AMOUNT, VAT_AMOUNT, TOTAL_AMOUNT FROM OV_EVENT"),
              "2026-12-15|2|74.0|17.76|91.76");
    EXPECT_EQ(query("SELECT OV_GOOD, QUANT, PRICE, AMOUNT FROM OV_KE_GOOD"), "1|4.0|18.5|74.0");
    EXPECT_FALSE(client->waitForFinished(300)) << "the program ended";
}

}  // namespace
}  // namespace zentra
