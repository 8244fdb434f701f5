// The program's tool windows on a real (virtual) display with a window manager: each one,
// opened by a real click in the window the user works in, opens in front of that window
// (above it in the window manager's stacking, and active), centred on it and inside the
// screen — never behind the window it was asked from, over the main window's menu bar or
// past the screen's edge. Screenshots of each case.

#include "admin/grid_import_window.h"
#include "controls/list_chart.h"
#include "devtools/code_window.h"
#include "devtools_fixture.h"
#include "planning/view/optimiser_window.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/peer.h"
#include "platform/ui/window_placement.h"
#include "reports/dashboard/chart_window.h"
#include "tests/support/real_display_widgets.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zentra {
namespace {

// A loaded machine (the suite runs tests side by side) may take seconds to map a window.
constexpr int kExposeMs = 30000;

class ToolWindowsOnRealDisplay : public test::WidgetsOnRealDisplay {
protected:
    void SetUp() override
    {
        test::WidgetsOnRealDisplay::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ui::SetInteractive(true);
    }
    void TearDown() override { ui::SetInteractive(false); }

    static void settle(int ms = 300) { QTest::qWait(ms); }

    // The windows the manager stacks, bottom first.
    QStringList stacking() const
    {
        const QString list = m_display.X(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
        QStringList ids;
        for (const QString& id : list.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
            ids << QString::number(id.trimmed().toULongLong(nullptr, 16));
        return ids;
    }
};

// A window the user works in: a title, a menu bar and a button that opens a tool window;
// kept on top of the others where `onTop` (the box dashboard, the Import window).
struct WorkWindow {
    QWidget window;
    QMenuBar* menu;
    QPushButton* open;
    explicit WorkWindow(const QRect& frame, bool onTop = false)
    {
        window.setWindowTitle(QStringLiteral("Work window"));
        window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        auto* layout = new QVBoxLayout(&window);
        menu = new QMenuBar(&window);
        menu->addMenu(QStringLiteral("&File"));
        layout->setMenuBar(menu);
        open = new QPushButton(QStringLiteral("Open"), &window);
        layout->addWidget(open);
        window.resize(frame.size() - QSize(2, 26));
        window.move(frame.topLeft());
    }
};

TEST_F(ToolWindowsOnRealDisplay, ToolWindowsOpenInFrontCentredOnTheirParentAndInsideTheScreen)
{
    test::DeveloperSession developer;
    test::ScriptFixture script;
    test::ScriptedUser user;
    const QRect screen(0, 0, test::kScreenWidth, test::kScreenHeight);
    const QRect mainWindow(0, 0, test::kScreenWidth, test::kScreenHeight - 40);
    // A small window near the screen's bottom right corner: what opens from it is larger.
    const QRect cornerWindow(test::kScreenWidth - 380, test::kScreenHeight - 300, 360, 280);

    struct Case {
        const char* what;
        QRect parent;
        std::function<QWidget*(QWidget& parent)> open;  // what the opener does on the click
    };
    std::unique_ptr<ListChartWindow> listChart;
    const std::vector<Case> cases = {
        {"optimiser", mainWindow, [](QWidget&) { return planning::OpenOptimiserWindow({}); }},
        {"code_editor", mainWindow,
         [&](QWidget&) {
             auto* window = new CodeWindow(script.engine, user);
             window->setAttribute(Qt::WA_DeleteOnClose);
             ShowToolWindow(window);
             return static_cast<QWidget*>(window);
         }},
        {"dashboard_chart", cornerWindow,
         [](QWidget&) {
             // As the dashboard's "OpenChart" opens it: a form of no owner.
             auto* chart = new TDashboardChartWindow(nullptr);
             chart->SetCaption(QStringLiteral("Chart"));
             chart->Show();
             return chart->Peer()->Widget();
         }},
        {"list_chart", cornerWindow,
         [&](QWidget&) {
             // As Ctrl+G's second press draws it from the columns clicked.
             ListChartData data;
             data.categoryCaption = QStringLiteral("City");
             data.setNames = QStringList{QStringLiteral("Records")};
             data.categories = QStringList{QStringLiteral("Dublin"), QStringLiteral("Cork")};
             data.values = {{3, 2}};
             listChart = std::make_unique<ListChartWindow>(data, QStringLiteral("Customers: Records by City"));
             listChart->Show();
             return listChart->Window();
         }},
        {"import", cornerWindow,
         [&](QWidget& parent) { return static_cast<QWidget*>(OpenImportData(developer.session, &parent)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkWindow work(c.parent);
        QPointer<QWidget> opened;
        QObject::connect(work.open, &QPushButton::clicked, [&] { opened = c.open(work.window); });
        work.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&work.window, kExposeMs));
        const QString parentId = QString::number(work.window.winId());
        m_display.Activate(parentId);
        settle();
        // The user's click on the button opens the tool window.
        const QPoint at = work.open->mapToGlobal(work.open->rect().center());
        // From outside the button (the last case's click left the pointer on it).
        m_display.X(QStringLiteral("xdotool"), {"mousemove", "--sync", "2", QString::number(test::kScreenHeight - 2)});
        settle();
        m_display.X(QStringLiteral("xdotool"),
                    {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        const bool clicked = QTest::qWaitFor([&] { return opened && opened->isVisible(); }, 10000);
        if (!clicked)
            QGuiApplication::primaryScreen()->grabWindow(0).save(test::outputFolder() + "/tool_window_" + c.what
                                                                 + "_not_opened.png");
        ASSERT_TRUE(clicked) << "nothing opened; clicked at " << at.x() << ',' << at.y() << " parent at "
                             << work.window.frameGeometry().x() << ',' << work.window.frameGeometry().y();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened->window(), kExposeMs));
        settle(800);
        const QString toolId = QString::number(opened->window()->winId());
        QScreen* camera = QGuiApplication::primaryScreen();
        EXPECT_TRUE(camera->grabWindow(0).save(test::outputFolder() + "/tool_window_" + c.what + ".png"));

        // In front: above its parent in the manager's stacking, and the active window.
        const QStringList stack = stacking();
        ASSERT_TRUE(stack.contains(toolId) && stack.contains(parentId)) << stack.join(u' ').toStdString();
        EXPECT_GT(stack.indexOf(toolId), stack.indexOf(parentId)) << "opened behind the window it was asked from";
        EXPECT_EQ(m_display.X(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed(), toolId);

        // Inside the screen, centred on the parent where it fits, below the parent's menu bar.
        const QRect frame = m_display.FrameGeometry(toolId);
        const QRect parentFrame = m_display.FrameGeometry(parentId);
        EXPECT_TRUE(screen.contains(frame))
            << "frame " << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height();
        const QRect centred = CentredInside(frame.size(), parentFrame, screen);
        EXPECT_LE((frame.topLeft() - centred.topLeft()).manhattanLength(), 4)
            << "at " << frame.x() << ',' << frame.y() << ", centred " << centred.x() << ',' << centred.y();
        if (parentFrame.contains(frame)) {
            const QPoint menuBottom = work.menu->mapToGlobal(QPoint(0, work.menu->height()));
            EXPECT_GT(frame.top(), menuBottom.y()) << "over the menu bar of the window it was asked from";
        }
        opened->window()->close();
        settle();
    }
}

// A file dialog asked from a window that stays on top of the others (the Import window's
// "Load Data To Grid") opens in front of that window, never under it where no click reaches
// it: a dialog asked with no owner named belongs to the window the user works in.
TEST_F(ToolWindowsOnRealDisplay, DialogsOpenInFrontOfAWindowKeptOnTop)
{
    const QRect cornerWindow(test::kScreenWidth - 380, test::kScreenHeight - 300, 360, 280);
    struct Case {
        const char* what;
        std::function<void()> ask;  // what the window does on the click: a modal dialog
    };
    const std::vector<Case> cases = {
        {"file_dialog",
         [] {
             TOpenDialog dialog(nullptr);
             dialog.SetTitle(QStringLiteral("Select the workbook"));
             dialog.Execute();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkWindow work(cornerWindow, true);
        QObject::connect(work.open, &QPushButton::clicked, [&] { c.ask(); });
        work.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&work.window, kExposeMs));
        const QString parentId = QString::number(work.window.winId());
        m_display.Activate(parentId);
        settle();
        // While the dialog waits for its answer, look at where it is, then dismiss it.
        QStringList stack;
        QString dialogId;
        bool seen = false, exposed = false;
        QTimer look;
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&look, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible()) {
                if (waited.elapsed() > 20000) {
                    // Never seen: whatever dialog stands is dismissed, so that its loop ends.
                    look.stop();
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (auto* box = qobject_cast<QDialog*>(top); box && box->isVisible())
                            box->reject();
                }
                return;
            }
            look.stop();
            exposed = QTest::qWaitForWindowExposed(dialog->windowHandle(), kExposeMs);
            settle(800);
            dialogId = QString::number(dialog->winId());
            stack = stacking();
            seen = true;
            QGuiApplication::primaryScreen()->grabWindow(0).save(test::outputFolder() + "/dialog_over_on_top_" + c.what
                                                                 + ".png");
            dialog->close();
            if (auto* box = qobject_cast<QDialog*>(dialog))
                box->reject();
        });
        look.start(100);
        const QPoint at = work.open->mapToGlobal(work.open->rect().center());
        m_display.X(QStringLiteral("xdotool"),
                    {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen || !look.isActive(); }, 30000));
        ASSERT_TRUE(seen) << "no dialog opened";
        EXPECT_TRUE(exposed) << "the dialog was never shown on the screen";
        ASSERT_TRUE(stack.contains(dialogId) && stack.contains(parentId)) << stack.join(u' ').toStdString();
        EXPECT_GT(stack.indexOf(dialogId), stack.indexOf(parentId)) << "the dialog opened under the window kept on top";
        settle();
    }
}

}  // namespace
}  // namespace zentra
