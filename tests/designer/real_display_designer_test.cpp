// The form designer on a real (virtual) X display with a window manager, driven as a
// developer drives it: the pointer and the keys go through the X server (xdotool), and what
// the test reads is the screen (screenshots), the form file and the database.
//
// - The customer card opened from the Customers menu by keys, Developer > "Form Designer":
//   the property inspector stands in the main window's right pager, not in a window of its
//   own.
// - The receipt form: the designer opened and left at once rewrites nothing; then a field
//   taken with the mouse (a click selects it, its handles show), dragged, sized by a handle,
//   nudged by Ctrl and Shift with the arrows, its prompt typed into the inspector, and the
//   design saved; the program started again shows the field where it was left, and the
//   form's panel where it always stood; closed by its tab while it is designed, the form
//   takes its design's end with it (saved), the running menus come back and the form opens
//   again.
// - A customer opened from the list: a field moved and sized by the keys, copied and pasted
//   by Ctrl+C and Ctrl+V and saved with the form; the form running on unchanged by the
//   design, and its pop-up menu's Copy and Paste acting on the field the user is in.
//
// Fields in design mode are found on the screen by their frames: a field's panel then shows,
// framed in black (its editor hidden), and a selected one has black 6 x 6 handles at its
// corners. The receipt form's fields stand where the demo's description puts them.
//
// Skipped when Xvfb is not installed (scripts/setup installs it with openbox and xdotool).

#include "tests/support/real_display.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace zentra {
namespace {

using namespace test;

// The receipt form's fields, in its panel (the demo's description, demo/forms.json): the
// type, 50 wide at (110, 30); the number and the date, 120 wide at (110, 58) and (110, 86).
const QPoint kTypeAt(110, 30), kDateAt(110, 86);
constexpr int kTypeWidth = 50, kDateWidth = 120;
// The customer form's, in its panel: the code, 120 wide at (110, 30), the name and the city
// under it, the total of the first order line (an amount) 120 wide at (300, 254), the Save
// button at (650, 62), a spot of the panel where nothing stands and one of the form below the panel.
const QPoint kCodeAt(110, 30), kNameAt(110, 58), kCityAt(110, 86), kLineTotalAt(300, 254), kSaveAt(650, 62),
    kCustomerBackground(450, 200), kBelowCustomer(450, 500);
constexpr int kCodeWidth = 120;

bool black(const QImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && (image.pixel(x, y) & 0xFFFFFF) == 0;
}

// The black frames exactly `width` wide on the screen (their top edge a black run of that
// length, their left and right edges going down from it).
std::vector<QRect> framesOfWidth(const QImage& image, int width)
{
    std::vector<QRect> out;
    for (int y = 0; y + 1 < image.height(); ++y) {
        int x = 0;
        while (x < image.width()) {
            if (!black(image, x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (black(image, x, y))
                ++x;
            if (x - start != width || !black(image, start, y + 1) || !black(image, x - 1, y + 1))
                continue;
            int height = 1;
            while (black(image, start, y + height) && black(image, x - 1, y + height))
                ++height;
            if (height >= 8)
                out.emplace_back(start, y, width, height);
        }
    }
    return out;
}

// Whether the frame has the designer's handles: solid black squares in its corners (the
// inside of a plain frame is the field's colour).
bool hasHandles(const QImage& image, const QRect& r)
{
    // Two pixels in from the frame: left of the caption's first letter and below its line.
    return black(image, r.right() - 2, r.top() + 2) && black(image, r.right() - 2, r.bottom() - 2)
           && black(image, r.left() + 2, r.bottom() - 2);
}

class RealDisplayDesignerTest : public RealDisplayTest {
protected:
    void clickAt(const QString& window, int x, int y)
    {
        m_display.X(QStringLiteral("xdotool"),
                    {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
    }
    // A click at a point of the screen, as a screenshot shows it.
    void clickOnScreen(int x, int y)
    {
        m_display.X(QStringLiteral("xdotool"), {"mousemove", QString::number(x), QString::number(y), "click", "1"});
    }
    void clickScreen(QPoint p)
    {
        m_display.X(QStringLiteral("xdotool"),
                    {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    // A press at `from`, the pointer moved to `to` in four steps with the button held, a
    // release there: what a hand does.
    void dragScreen(QPoint from, QPoint to)
    {
        QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.2", "mousedown",
                         "1"};
        for (int step = 1; step <= 4; ++step) {
            const QPoint p = from + (to - from) * step / 4;
            args << "sleep"
                 << "0.15"
                 << "mousemove" << QString::number(p.x()) << QString::number(p.y());
        }
        args << "sleep"
             << "0.2"
             << "mouseup"
             << "1";
        m_display.X(QStringLiteral("xdotool"), args);
    }
    void pause(int ms) { QThread::msleep(ulong(ms)); }
    static QStringList downs(int count)
    {
        QStringList keys;
        for (int i = 0; i < count; ++i)
            keys << "Down";
        return keys;
    }
    QImage screen() const
    {
        QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->grabWindow(0).toImage() : QImage();
    }
    // Polls the screen until `found` gives a value; the last screen is kept for the report.
    template <class T>
    std::optional<T> onScreen(const std::function<std::optional<T>(const QImage&)>& found, int ms = 30000)
    {
        std::optional<T> value;
        waitFor(
            [&] {
                m_last = screen();
                value = found(m_last);
                return value.has_value();
            },
            ms);
        return value;
    }
    // The receipt form's panel origin on the screen while it is designed: where its type
    // field's frame puts it.
    std::optional<QPoint> panelOrigin(const QImage& image, QPoint fieldAt = kTypeAt, int width = kTypeWidth)
    {
        for (const QRect& r : framesOfWidth(image, width))
            return r.topLeft() - fieldAt;
        return std::nullopt;
    }
    // The frame of the field whose top-left stands at `at` on the screen, of any width.
    std::optional<QRect> frameAt(const QImage& image, QPoint at)
    {
        if (!black(image, at.x(), at.y()))
            return std::nullopt;
        int width = 0;
        while (black(image, at.x() + width, at.y()))
            ++width;
        for (const QRect& r : framesOfWidth(image, width))
            if (r.topLeft() == at)
                return r;
        return std::nullopt;
    }
    // The frame of the field whose top-left stands at `inPanel` of the panel on this screen,
    // with its handles when `handles`.
    std::optional<QRect> fieldAt(const QImage& image, QPoint inPanel, bool handles)
    {
        const std::optional<QPoint> origin = panelOrigin(image);
        std::optional<QRect> r = origin ? frameAt(image, *origin + inPanel) : std::nullopt;
        return r && (!handles || hasHandles(image, *r)) ? r : std::nullopt;
    }
    QString formFile(const QString& name = QStringLiteral("OV_RECEIPT_E.FM"))
    {
        QDirIterator files(m_root.filePath("demo"), {name}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!path.contains("/BACKUP/"))
                return path;
        }
        return {};
    }
    static QByteArray digest(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                              : QByteArray();
    }

    // ERP > Receipt: the menu bar's fourth title, its second item.
    void openReceipt(const QString& window)
    {
        clickAt(window, 248, 8);
        pause(600);
        m_display.Keys(downs(2) + QStringList{"Return"});
    }
    // Developer > "Form Designer" (the menu bar's last title: F10 opens the first, Left
    // wraps to the last; the eleventh item).
    void openDesigner()
    {
        m_display.Keys({"F10"});
        pause(400);
        m_display.Keys({"Left"});
        pause(600);
        m_display.Keys(downs(10) + QStringList{"Return"});
    }
    void saveLast(const char* name) { EXPECT_TRUE(m_last.save(shot(name))); }
    // One line per row of `sql` on the demo's database, fields joined by "|".
    QString query(const QString& sql) const
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {m_root.filePath("demo/DEMO.sqlite"), sql});
        if (!sqlite.waitForFinished(10000))
            return QStringLiteral("<sqlite3 did not answer>");
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    }
    // A right click at a point of the screen, then the keys for the menu it opens.
    void rightClickScreen(QPoint p, const QStringList& menuKeys)
    {
        m_display.X(QStringLiteral("xdotool"),
                    {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "3"});
        pause(800);
        m_display.Keys(menuKeys);
        pause(500);
    }
    // Beside the docked inspector and the "How to do list" the receipt's page is narrower
    // than the form, whose left part it hides: the list's cross gives the page its room.
    void closeHowToList()
    {
        clickScreen(QPoint(kScreenWidth - 21, 93));
        pause(800);
    }
    // The tab of the receipt, the second of the main window's pager, closed by its cross.
    void closeReceiptTab() { clickScreen(QPoint(506, 94)); }
    // Whether the main window's menu bar shows the running menus: titles stand right of the
    // designer's "Edit" and "Insert" there.
    bool runningMenusShown() const
    {
        const QImage bar = screen().copy(QRect(200, 18, 500, 20));
        int dark = 0;
        for (int y = 0; y < bar.height(); ++y)
            for (int x = 0; x < bar.width(); ++x)
                dark += qGray(bar.pixel(x, y)) < 100 ? 1 : 0;
        return dark > 200;
    }

    QImage m_last;
};

TEST_F(RealDisplayDesignerTest, TheInspectorStandsInTheMainWindowsRightPager)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));
    QProcess* client = nullptr;
    const QString window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    m_display.Activate(window);
    pause(1500);  // the window lays out its bars
    const QString pid = QString::number(client->processId());
    const auto shownWindows = [&] {
        return m_display.X("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts).size();
    };

    // Customers > "Customer card", the sixth item.
    m_display.Keys({"alt+c"});
    pause(500);
    m_display.Keys(downs(5) + QStringList{"Return"});
    pause(2500);
    EXPECT_TRUE(camera.Save(shot("designer_customer_card")));
    const int before = shownWindows();

    openDesigner();
    pause(2500);
    EXPECT_TRUE(camera.Save(shot("designer_docked_inspector")));
    // No window of its own for the inspector: it is a page of the main window.
    EXPECT_EQ(shownWindows(), before);

    // Exit Designing (Ctrl+T): the inspector's page goes, the running menus come back and
    // the tool bar row stands under the menu bar where it stood before the design (the
    // main menu made again must not leave it where the empty menu had it).
    m_display.Keys({"ctrl+t"});
    pause(2000);
    EXPECT_TRUE(camera.Save(shot("designer_ended")));
    const QImage card(shot("designer_customer_card"));
    const QImage after(shot("designer_ended"));
    ASSERT_FALSE(card.isNull() || after.isNull());
    const QRect toolBarRow(0, 40, 960, 36);
    EXPECT_EQ(card.copy(toolBarRow), after.copy(toolBarRow)) << "the tool bar row moved";
}

// A new receipt whose design the developer changed (a field clicked and moved by the arrow
// keys, the design ended with Ctrl+T) closes by its Close button without asking to save:
// nobody typed in its record.
TEST_F(RealDisplayDesignerTest, ANewReceiptAfterADesignSessionClosesUnasked)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));
    QProcess* client = nullptr;
    const QString window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    m_display.Activate(window);
    pause(1500);

    // ERP > "Receipt", the second item.
    m_display.Keys({"alt+e"});
    pause(500);
    m_display.Keys(downs(1) + QStringList{"Return"});
    pause(2500);
    EXPECT_TRUE(camera.Save(shot("designer_new_receipt")));
    // Developer > "Form Designer".
    m_display.Keys({"F10"});
    pause(400);
    m_display.Keys({"Left"});
    pause(600);
    m_display.Keys(downs(10) + QStringList{"Return"});
    pause(2500);
    // The date field (under the number, left of the receipt) clicked and moved right.
    clickOnScreen(400, 245);
    pause(500);
    m_display.Keys({"Right", "Right"});
    pause(500);
    EXPECT_TRUE(camera.Save(shot("designer_receipt_moved")));
    m_display.Keys({"ctrl+t"});
    pause(2000);

    // The receipt's Close button: no question, the receipt goes.
    clickOnScreen(883, 281);
    pause(1500);
    EXPECT_TRUE(camera.Save(shot("designer_receipt_closed")));
    EXPECT_TRUE(m_display.FindWindow("Attention").isEmpty()) << "closing the untouched receipt asked a question";
    // The receipt's blue title bar is gone from its place.
    const QImage closed(shot("designer_receipt_closed"));
    ASSERT_FALSE(closed.isNull());
    EXPECT_NE(closed.pixelColor(600, 160), QColor(Qt::blue)) << "the receipt is still open";
    EXPECT_FALSE(client->waitForFinished(300)) << "the program ended";
}

TEST_F(RealDisplayDesignerTest, AFieldTakenWithTheMouseAndKeysReopensAsDesigned)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));
    QProcess* client = nullptr;
    QString window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    m_display.Activate(window);
    pause(1500);
    const QString file = formFile();
    ASSERT_FALSE(file.isEmpty()) << "the receipt form is not where the demo was installed";
    const QByteArray installed = digest(file);
    const QDateTime installedAt = QFileInfo(file).lastModified();

    // Opened and left at once: the file is not written.
    closeHowToList();
    EXPECT_TRUE(runningMenusShown());
    openReceipt(window);
    pause(1500);
    openDesigner();
    const std::optional<QPoint> origin = onScreen<QPoint>([&](const QImage& image) { return panelOrigin(image); });
    saveLast("designer_receipt_design");
    ASSERT_TRUE(origin) << "no field of the receipt form shows its design frame (screenshot "
                           "real_display_designer_receipt_design)";
    m_display.Keys({"ctrl+t"});
    EXPECT_TRUE(waitFor([&] { return !panelOrigin(screen()); }, 20000)) << "the design did not end";
    pause(1000);
    EXPECT_EQ(digest(file), installed) << "leaving the designer unchanged rewrote the form";
    EXPECT_EQ(QFileInfo(file).lastModified(), installedAt);

    // Again, and now the date field: a click selects it, its handles show. The page may
    // scroll as the field takes the focus, so each place is read against the panel's origin
    // on the same screen.
    openDesigner();
    ASSERT_TRUE(onScreen<QPoint>([&](const QImage& image) { return panelOrigin(image); }));
    EXPECT_EQ(*panelOrigin(m_last), *origin) << "the panel moved between two designs";
    const std::optional<QRect> date = fieldAt(m_last, kDateAt, false);
    ASSERT_TRUE(date) << "no frame where the date field stands";
    EXPECT_EQ(date->width(), kDateWidth);
    EXPECT_FALSE(hasHandles(m_last, *date));
    clickScreen(date->center() + QPoint(20, 0));
    std::optional<QRect> selected = onScreen<QRect>([&](const QImage& image) { return fieldAt(image, kDateAt, true); });
    saveLast("designer_field_selected");
    ASSERT_TRUE(selected)
        << "the click did not select the date field (screenshot real_display_designer_field_selected)";

    // Dragged 40 pixels right: the field follows the pointer, its handles with it.
    dragScreen(selected->center() + QPoint(20, 0), selected->center() + QPoint(60, 0));
    std::optional<QRect> moved =
        onScreen<QRect>([&](const QImage& image) { return fieldAt(image, kDateAt + QPoint(40, 0), true); });
    saveLast("designer_field_dragged");
    ASSERT_TRUE(moved) << "the drag did not move the date field 40 pixels right";
    EXPECT_EQ(moved->size(), date->size());

    // Its right handle (the middle of the right edge) pulled 30 pixels further right.
    const QPoint rightHandle(moved->right() - 2, moved->top() + moved->height() / 2);
    dragScreen(rightHandle, rightHandle + QPoint(30, 0));
    std::optional<QRect> sized = onScreen<QRect>([&](const QImage& image) -> std::optional<QRect> {
        std::optional<QRect> r = fieldAt(image, kDateAt + QPoint(40, 0), false);
        return r && r->width() == moved->width() + 30 ? r : std::nullopt;
    });
    saveLast("designer_field_sized");
    ASSERT_TRUE(sized) << "the right handle did not widen the field by 30 pixels";
    EXPECT_EQ(sized->height(), moved->height());

    // Ctrl+Right twice moves it 2 pixels right, Shift+Right once widens it by 1.
    m_display.Keys({"ctrl+Right", "ctrl+Right", "shift+Right"});
    const QPoint designedAt = kDateAt + QPoint(42, 0);
    std::optional<QRect> nudged = onScreen<QRect>([&](const QImage& image) -> std::optional<QRect> {
        std::optional<QRect> r = fieldAt(image, designedAt, false);
        return r && r->width() == sized->width() + 1 ? r : std::nullopt;
    });
    saveLast("designer_field_nudged");
    ASSERT_TRUE(nudged) << "Ctrl+Right and Shift+Right did not nudge and widen the field";
    const QSize designed = nudged->size();

    // Its prompt typed into the inspector's "Prompt" row, the second of a field's rows.
    clickScreen(QPoint(1187, 209));
    pause(500);
    m_display.Keys({"ctrl+a"});
    m_display.Type(QStringLiteral("Paid on"));
    m_display.Keys({"Return"});
    pause(800);
    m_last = screen();
    saveLast("designer_prompt_typed");

    // Exit Designing: the form is written, the installed one kept in BACKUP.
    m_display.Keys({"ctrl+t"});
    EXPECT_TRUE(waitFor([&] { return digest(file) != installed; }, 20000)) << "the designed form was not written";
    {
        QFile saved(file);
        EXPECT_TRUE(saved.open(QIODevice::ReadOnly) && saved.readAll().contains("Paid on"))
            << "the prompt typed into the inspector was not saved (screenshot real_display_designer_prompt_typed)";
    }
    const QString backup = QFileInfo(file).dir().filePath("BACKUP/OV_RECEIPT_E.FM");
    EXPECT_EQ(digest(backup), installed) << "no BACKUP copy of the installed form";
    const QByteArray written = digest(file);

    // The program started again: the receipt form in design shows the field where it was
    // left and the panel where it always stood; left unchanged, the file stays as written.
    // The program closed through the window manager; the new receipt it holds is not kept
    // (the box's buttons: Save, Don't save, Cancel, which has the keys first).
    m_display.Activate(window);
    m_display.Keys({"alt+F4"});
    if (!m_display.WaitForWindow(QStringLiteral("^(zentra/Attention|DLG_ATTENTION)$"), 10000).isEmpty()) {
        pause(500);
        m_display.Keys({"Tab", "Tab", "Return"});
    }
    if (!client->waitForFinished(20000)) {
        ADD_FAILURE() << "the program did not end after its window was closed";
        client->kill();
        client->waitForFinished(10000);
    }
    window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear again";
    m_display.Activate(window);
    pause(1500);
    closeHowToList();
    openReceipt(window);
    pause(1500);
    openDesigner();
    const std::optional<QRect> again =
        onScreen<QRect>([&](const QImage& image) { return fieldAt(image, designedAt, false); });
    saveLast("designer_reopened");
    ASSERT_TRUE(again) << "the date field is not where it was left (screenshot real_display_designer_reopened)";
    // Its height on the page; across the sessions the page may stand scrolled sideways.
    EXPECT_EQ(panelOrigin(m_last)->y(), origin->y()) << "the panel moved with the save";
    EXPECT_EQ(again->size(), designed);
    m_display.Keys({"ctrl+t"});
    EXPECT_TRUE(waitFor([&] { return !panelOrigin(screen()); }, 20000));
    pause(1000);
    EXPECT_EQ(digest(file), written) << "leaving the reopened design unchanged rewrote the form";

    // Designed once more, the field nudged by Ctrl+Right, and the receipt's tab closed by its
    // cross while it is designed: the design ends with the form (its change saved), the
    // running menus come back, and the receipt opens again in a program that still runs.
    openDesigner();
    const std::optional<QRect> last =
        onScreen<QRect>([&](const QImage& image) { return fieldAt(image, designedAt, false); });
    ASSERT_TRUE(last);
    clickScreen(last->center() + QPoint(20, 0));
    ASSERT_TRUE(onScreen<QRect>([&](const QImage& image) { return fieldAt(image, designedAt, true); }))
        << "the click did not select the date field again";
    EXPECT_FALSE(runningMenusShown()) << "the designer's menus do not show";
    m_display.Keys({"ctrl+Right"});
    ASSERT_TRUE(onScreen<QRect>([&](const QImage& image) { return fieldAt(image, designedAt + QPoint(1, 0), true); }))
        << "Ctrl+Right did not move the field";
    closeReceiptTab();
    EXPECT_TRUE(waitFor([&] { return digest(file) != written; }, 20000))
        << "the design closed with its form was not saved";
    EXPECT_TRUE(waitFor([&] { return runningMenusShown(); }, 20000))
        << "the running menus did not come back (screenshot real_display_designer_closed_in_design)";
    m_last = screen();
    saveLast("designer_closed_in_design");
    // The new receipt it held is not kept (Save, Don't save, Cancel, which has the keys first).
    if (!m_display.WaitForWindow(QStringLiteral("^(zentra/Attention|DLG_ATTENTION)$"), 10000).isEmpty()) {
        pause(500);
        m_display.Keys({"Tab", "Tab", "Return"});
        pause(1000);
    }
    openReceipt(window);
    pause(2500);
    m_last = screen();
    saveLast("designer_receipt_after_close");
    EXPECT_FALSE(client->waitForFinished(0)) << "the program ended after the receipt was opened again";
    EXPECT_FALSE(m_display.FindWindow(kMainTitle).isEmpty());
}

// A customer opened from the list, designed by keys: a field clicked is moved by
// Ctrl+Down, widened by Shift+Right, copied by Ctrl+C and pasted by Ctrl+V on its panel
// (clicked where nothing stands), and the design ended by Ctrl+T: the file holds the copy.
// The form running on shows its controls as before the design (an order line's total, an
// amount, still to the right). Its pop-up menu's Copy and Paste then carry the name's text into
// the city, and after the menu is put away by Escape the keys still type into the city:
// what Save stores says so.
TEST_F(RealDisplayDesignerTest, ACustomerDesignedByKeysKeepsTheCopyAndRunsAsBefore)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed (scripts/setup installs it)";
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));
    QProcess* client = nullptr;
    const QString window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    m_display.Activate(window);
    pause(1500);
    const QString file = formFile(QStringLiteral("CUSTOMER_E.FM"));
    ASSERT_FALSE(file.isEmpty()) << "the customer form is not where the demo was installed";
    const auto codeRecords = [&] {
        QFile form(file);
        // A field's record names its column as a short string: its length, then the name.
        return form.open(QIODevice::ReadOnly) ? form.readAll().count(QByteArray("\x04"
                                                                                "CODE",
                                                                                5))
                                              : -1;
    };
    const qsizetype installedCodes = codeRecords();

    // Customers > Customer list, its first row double-clicked: the customer's form.
    closeHowToList();
    m_display.Keys({"alt+c"});
    pause(500);
    m_display.Keys({"Return"});
    pause(2500);
    pause(2000);
    m_display.X(QStringLiteral("xdotool"), {"mousemove", "400", "243", "click", "--repeat", "2", "1"});
    pause(3000);
    const QImage running = screen();
    EXPECT_TRUE(running.save(shot("customer_running")));

    openDesigner();
    const std::optional<QPoint> origin =
        onScreen<QPoint>([&](const QImage& image) { return panelOrigin(image, kCodeAt, kCodeWidth); });
    saveLast("customer_design");
    ASSERT_TRUE(origin) << "no frame of the customer's code field (screenshot real_display_customer_design)";

    // The frame of a field at `inPanel` of the customer's panel, with its handles; the panel
    // is found by its name field (300 wide, the first of that width), which stays where it
    // is, as the page may scroll when a field is clicked.
    const auto selectedAt = [&](QPoint inPanel) {
        return [&, inPanel](const QImage& image) -> std::optional<QRect> {
            const std::optional<QPoint> panel = panelOrigin(image, kNameAt, 300);
            std::optional<QRect> r = panel ? frameAt(image, *panel + inPanel) : std::nullopt;
            return r && hasHandles(image, *r) ? r : std::nullopt;
        };
    };
    // The code field clicked, then Ctrl+Down five times and Shift+Right ten times: five
    // pixels lower, ten wider.
    clickScreen(*origin + kCodeAt + QPoint(kCodeWidth / 2 + 20, 10));
    const bool selected = onScreen<QRect>(selectedAt(kCodeAt)).has_value();
    saveLast("customer_code_selected");
    ASSERT_TRUE(selected) << "the click did not select the code field (screenshot real_display_customer_code_selected)";
    QStringList keys;
    for (int i = 0; i < 5; ++i)
        keys << "ctrl+Down";
    for (int i = 0; i < 10; ++i)
        keys << "shift+Right";
    m_display.Keys(keys);
    const std::optional<QRect> nudged = onScreen<QRect>([&](const QImage& image) -> std::optional<QRect> {
        const std::optional<QRect> r = selectedAt(kCodeAt + QPoint(0, 5))(image);
        return r && r->width() == kCodeWidth + 10 ? r : std::nullopt;
    });
    saveLast("customer_code_nudged");
    ASSERT_TRUE(nudged) << "Ctrl+Down and Shift+Right did not move and widen the code field";
    EXPECT_EQ(nudged->width(), kCodeWidth + 10);

    // Ctrl+C, a click on the panel, Ctrl+V: the copy stands on the panel where its source
    // stands; Ctrl+T ends the design and writes it into the file.
    m_display.Keys({"ctrl+c"});
    pause(500);
    clickScreen(*origin + kCustomerBackground);
    pause(500);
    m_display.Keys({"ctrl+v"});
    pause(800);
    m_last = screen();
    saveLast("customer_code_pasted");
    m_display.Keys({"ctrl+t"});
    EXPECT_TRUE(waitFor([&] { return codeRecords() == installedCodes + 1; }, 20000))
        << "the saved form does not hold the pasted copy of the code field (records of CODE: " << codeRecords()
        << ", installed " << installedCodes << ")";
    EXPECT_TRUE(waitFor([&] { return !panelOrigin(screen(), kCodeAt, kCodeWidth); }, 20000))
        << "the design did not end";
    pause(1000);

    // The first order line's total shows as it did before the design, to the right. (The
    // running page stands a little further right than the designed one: the row around it.)
    const QRect total(*origin + kLineTotalAt - QPoint(10, 2), QSize(180, 26));
    m_last = screen();
    saveLast("customer_after_design");
    EXPECT_EQ(m_last.copy(total), running.copy(total))
        << "the order line's total changed with the design (screenshots real_display_customer_running and "
           "real_display_customer_after_design)";

    // The name's text selected and copied by the pop-up menu of the form's background below
    // its panel (the menu's third item), the city's replaced by Paste (the fourth); the menu
    // opened once more and put away, and two letters typed: they go to the city.
    clickScreen(*origin + kNameAt + QPoint(40, 10));
    pause(300);
    m_display.Keys({"End", "shift+Home"});
    rightClickScreen(*origin + kBelowCustomer, {"Down", "Down", "Down", "Return"});
    clickScreen(*origin + kCityAt + QPoint(40, 10));
    pause(300);
    m_display.Keys({"End", "shift+Home"});
    rightClickScreen(*origin + kBelowCustomer, {"Down", "Down", "Down", "Down", "Return"});
    rightClickScreen(*origin + kBelowCustomer, {"Escape"});
    m_display.Type(QStringLiteral("Zq"));
    pause(500);
    m_last = screen();
    saveLast("customer_city_pasted");
    clickScreen(*origin + kSaveAt + QPoint(40, 10));
    EXPECT_TRUE(waitFor([&] { return query("SELECT COUNT(*) FROM CUSTOMER WHERE CITY LIKE '%Zq'") == "1"; }, 15000))
        << "the city was not saved with the pasted name and the typed letters (screenshot "
           "real_display_customer_city_pasted)";
    // The first customer's name (demo/rows.json), then the two letters.
    EXPECT_EQ(query("SELECT CITY FROM CUSTOMER WHERE CITY LIKE '%Zq'"),
              QString::fromUtf8(
                  "\u0391\u03bb\u03c6\u03b1 \u0395\u03bc\u03c0\u03bf\u03c1\u03b9\u03ba\u03ae \u0391.\u0395.Zq"));
    EXPECT_FALSE(client->waitForFinished(0)) << "the program ended";
}

}  // namespace
}  // namespace zentra
