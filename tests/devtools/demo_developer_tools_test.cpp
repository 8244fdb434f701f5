// The developers' tools in the running demo: the Developer menu's "Control Panel" opens
// the panel over the demo's database and resource folder, whose folders fill when opened
// (the demo's forms, agent prototype and tables among them); a script of the project
// opens from it, coloured and folded, and is changed and saved; the demo's agent prototype
// is stepped to its end from its editor's Run; "Code Editor" opens the window on a new
// text. Screenshots of the panel and the windows.

#include "agents/agent_lookup.h"
#include "core/context/zserver.h"
#include "core/menus/menu_item.h"
#include "devtools/code_editor.h"
#include "devtools/code_window.h"
#include "devtools/control_panel.h"
#include "devtools/debugger.h"
#include "devtools/library_utilities.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/project_folders.h"
#include "tests/support/demo_client.h"
#include "tests/support/screen_text.h"
#include "tests/support/shown_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

QStringList children(QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

TEST(DemoDeveloperTools, ControlPanelAndCodeEditorFromTheDeveloperMenu)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Developer-Tools-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        TMenuItem* developer = window && window->Menu() ? window->Menu()->Items()->Find("Developer") : nullptr;
        if (!developer) {
            ADD_FAILURE() << "no Developer menu";
            return 0;
        }
        TMenuItem* panelItem = developer->Find("Control Panel");
        TMenuItem* editorItem = developer->Find("Code Editor");
        if (!panelItem || !editorItem || !developer->Find("Library Utilities")) {
            ADD_FAILURE() << "the Developer menu lacks the tools";
            return 0;
        }
        // A script of the project, as a developer would have put it there.
        const QString resources = ResolvePath(appl.MainContext->Application->ResourceFolder);
        const QString script = QDir(resources).filePath(QStringLiteral("DEMO_TOOLS.CD"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(DEVTOOLS_FIXTURES "/styled.cd"), script));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner);
        panelItem->Click();
        QCoreApplication::processEvents();
        ControlPanel* panel = test::ShownWindow<ControlPanel>();
        if (!panel) {
            ADD_FAILURE() << "no control panel: " << messages->shown.join(" | ").toStdString();
            return 0;
        }
        // A demo application has no installer nodes.
        EXPECT_EQ(panel->findNode("Packages"), nullptr);
        EXPECT_EQ(panel->findNode("Deploy Server (InstallServer)"), nullptr);
        for (const char* folder : {"Forms", "Scripts", "Agent Prototypes", "Tables"}) {
            QTreeWidgetItem* node = panel->findNode(QString::fromLatin1(folder));
            if (!node) {
                ADD_FAILURE() << "no folder " << folder;
                continue;
            }
            EXPECT_EQ(children(node), QStringList{"xxx"}) << folder;
            panel->tree()->setCurrentItem(node);
            QTest::keyClick(panel->tree(), Qt::Key_Plus);
            EXPECT_FALSE(children(node).contains("xxx")) << folder;
        }
        EXPECT_TRUE(children(panel->findNode("Forms")).contains("CUSTOMER_B.FM"));
        // The demo's own script and its order process's table scripts.
        const QStringList scripts = children(panel->findNode("Scripts"));
        EXPECT_TRUE(scripts.contains("DEMO_TOOLS.CD") && scripts.contains("ORDERS_AFTERPOST.CD"))
            << scripts.join(", ").toStdString();
        EXPECT_TRUE(children(panel->findNode("Agent Prototypes")).contains("DEMO_REMINDER"));
        const QStringList tables = children(panel->findNode("Tables"));
        EXPECT_TRUE(tables.contains("CUSTOMER", Qt::CaseInsensitive)
                    || tables.contains("CUSTOMERS", Qt::CaseInsensitive))
            << tables.join(", ").toStdString();
        EXPECT_TRUE(tables.contains("OV_DOC")) << tables.join(", ").toStdString();
        panel->resize(820, 560);
        EXPECT_TRUE(panel->grab().save(test::outputFolder() + "/devtools_control_panel.png"));

        // "Other > Library Utilities" by mouse: the window runs a SELECT on the demo's
        // database through the server and shows its rows.
        {
            QMenuBar* bar = panel->findChild<QMenuBar*>();
            QAction* other = nullptr;
            for (QAction* a : bar->actions())
                if (a->text() == u"Other")
                    other = a;
            if (!other) {
                ADD_FAILURE() << "no Other menu";
                return 0;
            }
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(other).center());
            QMenu* menu = other->menu();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
            QAction* utilities = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == u"Library Utilities")
                    utilities = a;
            if (!utilities) {
                ADD_FAILURE() << "no Library Utilities in the Other menu";
                return 0;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(utilities).center());
            QCoreApplication::processEvents();
            LibraryUtilitiesWindow* library = test::ShownWindow<LibraryUtilitiesWindow>();
            if (!library) {
                ADD_FAILURE() << "no library utilities: " << messages->shown.join(" | ").toStdString();
                return 0;
            }
            EXPECT_GE(library->userBox()->findText(QStringLiteral("anna")), 0);
            test::screen::Click(library->sqlEditor()->viewport());
            test::screen::Type(library, QStringLiteral("SELECT OV_USER, UNAME FROM OV_USER ORDER BY UNAME"));
            QTest::mouseClick(library->findChild<QPushButton*>(QStringLiteral("Run SQL")), Qt::LeftButton);
            QTableWidget* grid = library->grid();
            EXPECT_EQ(grid->columnCount(), 3) << messages->shown.join(" | ").toStdString();
            QStringList names;
            for (int r = 0; r < grid->rowCount(); ++r)
                names << (grid->item(r, 2) ? grid->item(r, 2)->text() : QString());
            EXPECT_TRUE(names.contains("admin") && names.contains("anna")) << names.join(", ").toStdString();
            EXPECT_TRUE(library->grab().save(test::outputFolder() + "/devtools_library_utilities.png"));
            library->close();
        }

        // A double click on the script opens it in the script file window, coloured and
        // folded by blocks; a changed line is saved with Ctrl+S.
        if (!panel->selectNode("Scripts", "DEMO_TOOLS.CD")) {
            ADD_FAILURE() << "the script is not in the panel";
            return 0;
        }
        const QRect at = panel->tree()->visualItemRect(panel->tree()->currentItem());
        QTest::mouseClick(panel->tree()->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(panel->tree()->viewport(), Qt::LeftButton, {}, at.center());
        CodeWindow* file = test::ShownWindow<CodeWindow>();
        if (!file) {
            ADD_FAILURE() << "the script did not open: " << messages->shown.join(" | ").toStdString();
            return 0;
        }
        // It was fetched from the server into the project's copy of the server's files,
        // and is edited and saved there.
        const QString copy =
            QDir(ResolvePath(ServerCopyFolderOf(*appl.MainContext))).filePath(QStringLiteral("DEMO_TOOLS.CD"));
        EXPECT_EQ(file->filePath(), QDir::cleanPath(copy));
        file->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(file));
        EXPECT_TRUE(file->editor()->toggleFold(2));
        test::screen::ClickLineEnd(file->editor(), 14);
        test::screen::Type(file, QStringLiteral(" // checked"));
        EXPECT_TRUE(file->grab().save(test::outputFolder() + "/devtools_script_file.png"));
        test::screen::Key(file, Qt::Key_S, Qt::ControlModifier);
        QFile saved(copy);
        EXPECT_TRUE(saved.open(QIODevice::ReadOnly) && saved.readAll().contains("\"Not folded\" // checked"));
        file->close();
        QCoreApplication::processEvents();

        // The demo's agent prototype opens in agent mode; Run steps its code in the
        // debugger (F8 at every stop, as a developer would) to its end, and the agent's
        // editor is as before.
        if (!panel->selectNode("Agent Prototypes", "DEMO_REMINDER")) {
            ADD_FAILURE() << "the agent prototype is not in the panel";
            return 0;
        }
        const QRect agentAt = panel->tree()->visualItemRect(panel->tree()->currentItem());
        QTest::mouseClick(panel->tree()->viewport(), Qt::LeftButton, {}, agentAt.center());
        QTest::mouseDClick(panel->tree()->viewport(), Qt::LeftButton, {}, agentAt.center());
        CodeWindow* agentEditor = test::ShownWindow<CodeWindow>();
        if (!agentEditor || agentEditor->frame()->mode() != CodeFrame::Mode::Agent) {
            ADD_FAILURE() << "the agent editor did not open: " << messages->shown.join(" | ").toStdString();
            return 0;
        }
        const QString agentCode = agentEditor->frame()->storeAgentCode();
        // "Open Workflow", clicked, draws the prototype's activities between start and end.
        QAction* workflow = agentEditor->frame()->action(QStringLiteral("openWorkflow"));
        QTest::mouseClick(agentEditor->frame()->toolBar()->widgetForAction(workflow), Qt::LeftButton);
        if (WorkflowDiagram* diagram = agentEditor->frame()->workflowDiagram()) {
            const QStringList boxes = diagram->boxTexts();
            EXPECT_GT(boxes.size(), 2) << boxes.join(" | ").toStdString();
            EXPECT_EQ(boxes.value(0), "Start");
            EXPECT_TRUE(diagram->grab().save(test::outputFolder() + "/devtools_workflow.png"));
            diagram->close();
        } else {
            ADD_FAILURE() << "no workflow diagram";
        }
        // Offscreen, the program attaches no debugger of its own (nobody would see a
        // held run): the test attaches one, as the program does on a screen.
        ScriptEngine* engine = AgentEngine();
        if (!engine) {
            ADD_FAILURE() << "no script engine";
            return 0;
        }
        DeveloperDebugger debugger(*engine);
        debugger.Install();
        int stops = 0;
        QTimer stepper;
        QObject::connect(&stepper, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* debug = dynamic_cast<CodeWindow*>(w);
                if (!debug || !debug->isVisible() || debug->frame()->mode() != CodeFrame::Mode::Debug)
                    continue;
                if (++stops > 400)
                    debug->close();  // a run that never ends: the test fails below
                else
                    QTest::keyClick(debug->frame()->activeEditor(), Qt::Key_F8);
                return;
            }
        });
        stepper.start(5);
        QAction* run = agentEditor->frame()->action(QStringLiteral("run"));
        QTest::mouseClick(agentEditor->frame()->toolBar()->widgetForAction(run), Qt::LeftButton);
        stepper.stop();
        debugger.Uninstall();
        EXPECT_GT(stops, 2) << messages->shown.join(" | ").toStdString();
        EXPECT_LT(stops, 400);
        EXPECT_EQ(agentEditor->frame()->storeAgentCode(), agentCode);
        agentEditor->editor()->document()->setModified(false);
        agentEditor->close();
        QCoreApplication::processEvents();

        editorItem->Click();
        QCoreApplication::processEvents();
        CodeWindow* editor = test::ShownWindow<CodeWindow>();
        if (!editor) {
            ADD_FAILURE() << "no code editor: " << messages->shown.join(" | ").toStdString();
            return 0;
        }
        EXPECT_TRUE(editor->filePath().isEmpty());
        test::screen::Click(editor->editor()->viewport());
        test::screen::Type(editor, QStringLiteral("proc Hello()"));
        test::screen::Key(editor, Qt::Key_Return);
        test::screen::Type(editor, QStringLiteral("  call message(\"Hello from \" + _UserName)"));
        test::screen::Key(editor, Qt::Key_Return);
        test::screen::Type(editor, QStringLiteral("end"));
        EXPECT_TRUE(editor->grab().save(test::outputFolder() + "/devtools_code_editor.png"));
        editor->editor()->document()->setModified(false);
        editor->close();
        panel->close();
        return 0;
    });
    EXPECT_FALSE(messages->shown.join(" ").contains("rror")) << messages->shown.join(" | ").toStdString();
}

}  // namespace
}  // namespace zentra
