// An invoice typed from the keyboard on a real (virtual) X display with a window manager:
// opened from the ERP menu, Tab walks the fields in the order the form shows them, row by row:
// Type → Warehouse (beside the type) → Number → Date (under the number) → Customer → the first
// line's goods → quantity → price → the line's unit; lookups are picked by typing and Enter,
// Shift+Tab goes back within the line and from the line's goods back to the customer (also
// after Esc closed the goods' list), a letter typed into a quantity is refused with a word
// read whole on the screen, and Save stores what was typed (the event and its goods line in
// the demo's database).
// Screenshots of each step go to the test output folder.
//
// Skipped when Xvfb is not installed (scripts/setup installs it with openbox and xdotool).

#include "tests/support/real_display.h"

#include <QFontMetrics>
#include <QPainter>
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

    // Why the refusal's word `text` is not read whole inside `window` on the screen, or empty.
    // The word is the one place of its background colour (the hint colour); the red text in
    // it must be `text` as the label's own font (the controls' default: Tahoma, 11 pixels)
    // draws it, whole: drawn again here in that font, the two inks match, and the word's box
    // is as wide as the text's advance and lies inside the window.
    QString cutOfRefusalWord(const QString& window, const QString& text)
    {
        const QImage screen =
            QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = qRgb(255, 255, 225);
        const QRect frame = m_display.FrameGeometry(window).intersected(screen.rect());
        QRect box;
        for (int y = frame.top(); y <= frame.bottom(); ++y)
            for (int x = frame.left(); x <= frame.right(); ++x)
                if (screen.pixel(x, y) == background)
                    box |= QRect(x, y, 1, 1);
        if (box.isEmpty())
            return QStringLiteral("no word on the screen");
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(11);
        font.setHintingPreference(QFont::PreferFullHinting);
        font.setFixedPitch(false);
        const int advance = QFontMetrics(font).horizontalAdvance(text);
        if (box.width() < advance)
            return QStringLiteral("the word is %1 px wide for %2 px of text").arg(box.width()).arg(advance);
        if (!frame.contains(box))
            return QStringLiteral("the word runs out of the window");
        QImage drawn(box.size(), QImage::Format_RGB32);
        drawn.fill(background);
        {
            QPainter painter(&drawn);
            painter.setFont(font);
            painter.setPen(QColor(255, 0, 0));
            painter.drawText(drawn.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        }
        const auto ink = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; };
        int inked = 0, differing = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x) {
                const bool expected = ink(drawn.pixel(x, y)), shown = ink(screen.pixel(box.x() + x, box.y() + y));
                inked += expected;
                differing += expected != shown;
            }
        if (inked == 0 || differing * 10 > inked)
            return QStringLiteral("the word's text is not drawn whole in its font: %1 of %2 ink pixels differ")
                .arg(differing)
                .arg(inked);
        return {};
    }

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

    // The type has the focus; Tab goes in the order the form shows: the warehouse beside the
    // type, the number under it, the date under the number.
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
    // From the customer straight into the first line. Shift+Tab from its goods goes back to
    // the customer, also after Esc closed the goods' list: another customer is picked there.
    m_display.Type("Esp");
    pause(800);
    m_display.Keys({"Escape"});
    pause(300);
    m_display.Keys({"shift+Tab"});
    pause(500);
    EXPECT_TRUE(camera.Save(shot("invoice_back_to_customer")));
    m_display.Keys({"ctrl+a"});
    m_display.Type("Bet");
    pause(800);
    m_display.Keys({"Return", "Tab"});
    // The first line: its goods, quantity and price.
    m_display.Keys({"ctrl+a"});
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
    EXPECT_EQ(cutOfRefusalWord(window, "Quantity: 'x' is not part of a number"), "");
    m_display.Keys({"Tab", "Tab"});
    pause(500);
    EXPECT_TRUE(camera.Save(shot("invoice_totals")));

    // Save: the button under the totals, below the tab row (the user's tasks open with the
    // window, so the invoice is the second tab).
    clickAt(window, 829, 256);
    EXPECT_TRUE(waitFor([&] { return query("SELECT COUNT(*) FROM OV_EVENT") == "1"; }, 15000))
        << "Save stored no event";
    pause(500);
    EXPECT_TRUE(camera.Save(shot("invoice_saved")));
    EXPECT_EQ(query("SELECT DATE, BUSINESS_TO, NET_AMOUNT, VAT_AMOUNT, TOTAL_AMOUNT FROM OV_EVENT"),
              "2026-12-15|3|74.0|17.76|91.76");
    EXPECT_EQ(query("SELECT OV_GOOD, QUANT, PRICE, AMOUNT FROM OV_KE_GOOD"), "1|4.0|18.5|74.0");
    EXPECT_FALSE(client->waitForFinished(300)) << "the program ended";
}

}  // namespace
}  // namespace zentra
