// The program's tool windows on a real (virtual) display with a window manager: each one,
// opened by a real click in the window the user works in, opens in front of that window
// (above it in the window manager's stacking, and active), centred on it and inside the
// screen — never behind the window it was asked from, over the main window's menu bar or
// past the screen's edge; a click back into that window leaves the tool window in front of
// it. The SQL executor, kept on top, steps down to the task bar when its report opens in the
// main window. Screenshots of each case.

#include "admin/docs/documentor_window.h"
#include "admin/grid_import_window.h"
#include "controls/list_chart.h"
#include "core/context/zserver.h"
#include "designer/design_tools.h"
#include "designer/menu_designer.h"
#include "devtools/code_window.h"
#include "devtools/sql_executor.h"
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
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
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

    // "Create Report from Dataset" in the SQL executor, which is kept on top of the other
    // windows, opens the report in the main window: the executor goes down to the task bar and
    // the main window, with the report, is the window in front.
    void sqlExecutorMakesWayForTheReportItOpensInTheMainWindow();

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

void ToolWindowsOnRealDisplay::sqlExecutorMakesWayForTheReportItOpensInTheMainWindow()
{
    test::ScriptedUser user;
    WorkWindow main(QRect(0, 0, test::kScreenWidth, test::kScreenHeight - 40));
    main.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window, kExposeMs));
    const QString mainId = QString::number(main.window.winId());
    m_display.Activate(mainId);
    settle();

    QStringList report;
    SqlExecutorPort port;
    port.createReport = [&](const QStringList& lines) { report = lines; };
    auto* executor = new SqlExecutorWindow(std::move(port), user);
    executor->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<SqlExecutorWindow> alive(executor);
    ShowToolWindow(executor, &main.window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(executor, kExposeMs));
    settle(800);
    const QString executorId = QString::number(executor->winId());
    m_display.Activate(executorId);
    m_display.Type(QStringLiteral("SELECT CODE FROM CUSTOMER"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return executor->editor()->toPlainText() == u"SELECT CODE FROM CUSTOMER"; }, 10000));

    // Actions > Create Report from Dataset, by the mouse.
    QMenu* actions = executor->menuBar()->findChild<QMenu*>();
    ASSERT_TRUE(actions);
    const QPoint menuAt =
        executor->menuBar()->mapToGlobal(executor->menuBar()->actionGeometry(actions->menuAction()).center());
    m_display.X(QStringLiteral("xdotool"),
                {"mousemove", "--sync", QString::number(menuAt.x()), QString::number(menuAt.y()), "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions->isVisible(); }, 10000)) << "the Actions menu did not open";
    QAction* create = nullptr;
    for (QAction* action : actions->actions())
        if (action->text() == u"Create Report from Dataset")
            create = action;
    ASSERT_TRUE(create);
    settle();
    const QPoint itemAt = actions->mapToGlobal(actions->actionGeometry(create).center());
    m_display.X(QStringLiteral("xdotool"),
                {"mousemove", "--sync", QString::number(itemAt.x()), QString::number(itemAt.y()), "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !report.isEmpty(); }, 10000)) << "no report was asked for";
    EXPECT_EQ(report, QStringList{QStringLiteral("SELECT CODE FROM CUSTOMER")});

    // The executor is down on the task bar, the main window in front and active.
    const bool hidden = QTest::qWaitFor(
        [&] {
            return m_display.Property(executorId, QStringLiteral("_NET_WM_STATE")).contains("_NET_WM_STATE_HIDDEN");
        },
        10000);
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::outputFolder() + "/tool_window_sql_executor_report.png");
    EXPECT_TRUE(hidden) << "the executor stayed over the main window";
    EXPECT_FALSE(m_display.Property(mainId, QStringLiteral("_NET_WM_STATE")).contains("_NET_WM_STATE_HIDDEN"))
        << "the main window went down with the executor";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m_display.X(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed() == mainId; }, 10000))
        << "the main window is not the window in front";
    delete alive.data();
    settle();
}

TEST_F(ToolWindowsOnRealDisplay, ToolWindowsOpenInFrontCentredOnTheirParentAndInsideTheScreen)
{
    test::DeveloperSession developer;
    test::ScriptFixture script;
    test::ScriptedUser user;
    const QRect screen(0, 0, test::kScreenWidth, test::kScreenHeight);
    const QRect mainWindow(0, 0, test::kScreenWidth, test::kScreenHeight - 40);
    // A small window near the screen's bottom right corner: what opens from it is larger.
    const QRect cornerWindow(test::kScreenWidth - 380, test::kScreenHeight - 300, 360, 280);

    // Where the tool window stands: centred on its opener, or (larger than what is left
    // of the screen around a small opener in the corner) against the screen's bottom right.
    enum class Place { Centred, InTheCorner };
    struct Case {
        const char* what;
        QRect parent;
        std::function<QWidget*(QWidget& parent)> open;  // what the opener does on the click
        bool parentOnTop = false;                       // the opener is kept on top of the others
        Place place = Place::Centred;
    };
    std::unique_ptr<ListChartWindow> listChart;
    // The menu designer and the help window read the application's resources.
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    TZServer application(QStringLiteral("DEMO"));
    application.ResourceFolder = resources.path();
    developer.session.Application = &application;
    design::DesignTools designTools;
    QFile page(resources.filePath(QStringLiteral("DEMOstart.htm")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<h1>Help</h1><p>The application's help.</p>");
    page.close();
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
             // As the dashboard's "OpenChart" opens it: a form of no owner, asked from the
             // dashboard, which is kept on top of the other windows.
             auto* chart = new TDashboardChartWindow(nullptr);
             chart->SetCaption(QStringLiteral("Chart"));
             chart->Show();
             return chart->Peer()->Widget();
         },
         true, Place::InTheCorner},
        {"menu_designer", mainWindow,
         [&](QWidget&) {
             return static_cast<QWidget*>(designTools.OpenMenuDesigner(developer.session, QStringLiteral("TEST.MN")));
         }},
        {"help_window", mainWindow,
         [&](QWidget&) {
             ShowHelpPage(page.fileName());
             for (QWidget* top : QApplication::topLevelWidgets())
                 if (top->windowTitle() == u"Help" && top->isVisible())
                     return top;
             return static_cast<QWidget*>(nullptr);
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
         },
         false, Place::InTheCorner},
        {"import", cornerWindow,
         [&](QWidget& parent) { return static_cast<QWidget*>(OpenImportData(developer.session, &parent)); }, false,
         Place::InTheCorner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkWindow work(c.parent, c.parentOnTop);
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
        if (c.place == Place::Centred) {
            EXPECT_LE((frame.center() - parentFrame.center()).manhattanLength(), 4)
                << "centre " << frame.center().x() << ',' << frame.center().y() << ", the opener's "
                << parentFrame.center().x() << ',' << parentFrame.center().y();
        } else {
            EXPECT_EQ(frame.bottomRight(), QPoint(test::kScreenWidth - 1, test::kScreenHeight - 1))
                << "frame " << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height();
        }
        if (parentFrame.contains(frame)) {
            const QPoint menuBottom = work.menu->mapToGlobal(QPoint(0, work.menu->height()));
            EXPECT_GT(frame.top(), menuBottom.y()) << "over the menu bar of the window it was asked from";
        }

        // A click back into the window it was asked from (outside the tool window) leaves the
        // tool window in front of it.
        QPoint back = frame.center();
        for (const QPoint& point :
             {parentFrame.bottomLeft() + QPoint(8, -8), parentFrame.bottomRight() + QPoint(-8, -8),
              QPoint(parentFrame.left() + 8, parentFrame.center().y()),
              QPoint(parentFrame.right() - 8, parentFrame.center().y())})
            if (!frame.contains(point)) {
                back = point;
                break;
            }
        if (!frame.contains(back)) {
            m_display.X(QStringLiteral("xdotool"),
                        {"mousemove", "--sync", QString::number(back.x()), QString::number(back.y()), "click", "1"});
            settle(800);
            const QStringList after = stacking();
            EXPECT_GT(after.indexOf(toolId), after.indexOf(parentId))
                << "a click into the window it was asked from covered it";
        }
        opened->window()->close();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    sqlExecutorMakesWayForTheReportItOpensInTheMainWindow();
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
        {"modal_form",
         [] {
             // As a script's wizard opens (the Data Element Wizard asked from the menu
             // designer): a form of no owner, centred on the screen, shown modal.
             TForm wizard(nullptr);
             wizard.SetCaption(QStringLiteral("Wizard"));
             wizard.SetPosition(poScreenCenter);
             wizard.SetBounds(0, 0, 400, 300);
             wizard.ShowModal();
         }},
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
        bool clicked = false;
        QObject::connect(work.open, &QPushButton::pressed, [&] { clicked = true; });
        look.start(100);
        // The point is taken in the window's own X coordinates: on a loaded machine the
        // window manager may still be placing the window when its global position is read.
        const QPoint at = work.open->mapTo(&work.window, work.open->rect().center());
        // From outside the button (the last case's click left the pointer on it).
        m_display.X(QStringLiteral("xdotool"), {"mousemove", "--sync", "2", "2"});
        settle();
        m_display.X(QStringLiteral("xdotool"), {"mousemove", "--window", parentId, "--sync", QString::number(at.x()),
                                                QString::number(at.y()), "click", "1"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return clicked; }, 10000)) << "the click never reached the Open button";
        waited.restart();
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen || !look.isActive(); }, 30000));
        ASSERT_TRUE(seen) << "no dialog opened";
        EXPECT_TRUE(exposed) << "the dialog was never shown on the screen";
        ASSERT_TRUE(stack.contains(dialogId) && stack.contains(parentId)) << stack.join(u' ').toStdString();
        EXPECT_GT(stack.indexOf(dialogId), stack.indexOf(parentId)) << "the dialog opened under the window kept on top";
        settle();
    }
}

// An open dialog takes a name typed for a file that does not exist yet (the menu designer's
// "Open/Create Menu Resource" makes the menu it is given), unless it asks for an existing file.
TEST_F(ToolWindowsOnRealDisplay, AnOpenDialogTakesANewNameUnlessItAsksForAnExistingFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile old(folder.filePath(QStringLiteral("OLD.MN")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    struct Case {
        const char* what;
        TOpenOptions options;
        const char* typed;
        bool taken;
    };
    const Case cases[] = {
        {"a new name", 1u << ofHideReadOnly, "NEW.MN", true},
        {"an existing file", 1u << ofHideReadOnly, "OLD.MN", true},
        {"a new name where the file must exist", (1u << ofHideReadOnly) | (1u << ofFileMustExist), "NEW.MN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOpenDialog dialog(nullptr);
        dialog.SetTitle(QStringLiteral("Open/Create Menu Resource"));
        dialog.SetOptions(c.options);
        dialog.SetInitialDir(folder.path());
        dialog.SetDefaultExt(QStringLiteral("MN"));
        dialog.SetFilter(QStringLiteral("Menu Resources (*.MN)|*.MN"));
        dialog.SetFileName(QStringLiteral("*.MN"));
        // Once the dialog is on the screen: the name typed and Return, as the user does; a
        // dialog still standing a while later is refusing the name, and Escape ends it.
        bool typed = false, stillAsking = false;
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [&] {
            if (!QApplication::activeModalWidget())
                return;
            stillAsking = true;
            QGuiApplication::primaryScreen()->grabWindow(0).save(test::outputFolder()
                                                                 + "/open_dialog_refuses_a_new_name.png");
            for (int i = 0; i < 3 && QApplication::activeModalWidget(); ++i) {
                m_display.X(QStringLiteral("xdotool"), {"key", "Escape"});
                settle(500);
            }
        });
        QTimer look;
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&look, &QTimer::timeout, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            if (!shown || !shown->isVisible() || !shown->isActiveWindow()) {
                if (waited.elapsed() > 30000) {
                    // Never seen in front: whatever dialog stands is dismissed, so that its loop ends.
                    look.stop();
                    QGuiApplication::primaryScreen()->grabWindow(0).save(test::outputFolder()
                                                                         + "/open_dialog_never_active.png");
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (auto* box = qobject_cast<QDialog*>(top); box && box->isVisible())
                            box->reject();
                }
                return;
            }
            look.stop();
            settle(500);
            m_display.Type(QString::fromLatin1(c.typed));
            m_display.X(QStringLiteral("xdotool"), {"key", "Return"});
            typed = true;
            // Looked at later from the event loop: a refusal runs a box of its own here.
            later.start(2000);
        });
        // Whatever happens, every dialog still standing after a minute is dismissed, so that
        // the dialog's loop ends and the case fails rather than hangs.
        bool dismissed = false;
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QDialog*>(top); box && box->isVisible()) {
                    dismissed = true;
                    box->reject();
                }
        });
        watchdog.start(60000);
        look.start(100);
        const bool accepted = dialog.Execute();
        look.stop();
        later.stop();
        watchdog.stop();
        EXPECT_FALSE(dismissed) << "the dialog still stood a minute after it opened";
        ASSERT_TRUE(typed) << "the dialog never took the keyboard";
        EXPECT_EQ(accepted, c.taken);
        EXPECT_EQ(stillAsking, !c.taken);
        if (c.taken) {
            EXPECT_EQ(QFileInfo(dialog.FileName()).absoluteFilePath(),
                      QDir(folder.path()).absoluteFilePath(QString::fromLatin1(c.typed)));
        }
    }
}

}  // namespace
}  // namespace zentra
