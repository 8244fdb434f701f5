/*
 * Drives the developer control panel as a user would and checks which nodes its tree shows, when a
 * folder's children are read, and what opening or deleting a node does. The panel takes a port of
 * callbacks, the flags and a ScriptedUser, which answers questions from `confirm` and collects
 * messages in `shown`. Where a test needs callbacks, they are lambdas that record their calls in
 * local lists, and the test compares those lists afterwards. The lambdas capture the locals by
 * reference, so the locals are declared before the panel and outlive it.
 */
#include "devtools/control_panel.h"

#include "devtools_fixture.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// The root's children, in order.
QStringList topNodes(const ControlPanel& panel)
{
    QStringList out;
    // The nodes hang under a single top-level item, so the order compared is that of its children.
    QTreeWidgetItem* root = panel.tree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        out << root->child(i)->text(0);
    return out;
}

// Direct children only. A lazy folder that was never opened gives its placeholder here, so an
// empty list means that the folder was read and nothing was put in it.
QStringList children(QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// The installer nodes follow the application: none in a demo, the vendor's only in a
// vendor installation, the developer installer only in the vendor's own application.
TEST(ControlPanel, TreeByFlags)
{
    // The lists are compared whole and in order, so a node added to the panel or moved in it has
    // to be changed here too.
    const QStringList common = {"Wizards",
                                "Access Control Catalog",
                                "Menus",
                                "Forms",
                                "Scripts",
                                "HTML",
                                "Agent Prototypes",
                                "Tables",
                                "Database Manager",
                                "Agency",
                                "Query Executor",
                                "Report Generator",
                                "Active Agents",
                                "Create IT Documentation"};
    struct Case {
        ControlPanelFlags flags;
        QStringList installers;
    };
    // The first row sets both switches and still expects no installers. The second and third
    // differ only in the last flag, which puts three nodes between Deploy Server and Packages. The
    // fourth changes only the application name, which adds Create Developer.
    const Case cases[] = {
        {{"DEMO", true, true}, {}},
        {{"SHOP", false, false}, {"Deploy Server (InstallServer)", "Packages"}},
        {{"SHOP", false, true},
         {"Deploy Server (InstallServer)", "Create Client (InstallClient)", "Create Demo Client (InstallDemoClient)",
          "Update Builder", "Packages"}},
        {{"davadeve", false, true},
         {"Deploy Server (InstallServer)", "Create Developer (InstallDeveloper)", "Create Client (InstallClient)",
          "Create Demo Client (InstallDemoClient)", "Update Builder", "Packages"}},
    };
    test::ScriptedUser user;
    for (const Case& c : cases) {
        // The port is empty, so the tree has to build even without a `list` callback.
        ControlPanel panel({}, c.flags, user);
        EXPECT_EQ(topNodes(panel), common + c.installers) << c.flags.applicationName.toStdString();
    }
}

// Folders read from the database show a placeholder until opened; opening one reads it
// (again each time), a failing read leaves it empty, and Menus is read at once.
TEST(ControlPanel, LazyFoldersFillWhenOpened)
{
    test::ScriptedUser user;
    // The kinds asked of the port, in order; this is how a folder that was read is told from one
    // that is merely there.
    QList<int> reads;
    QStringList scripts = {"MAIN.CD", "TOOLS.CD"};
    ControlPanelPort port;
    // `scripts` is captured by reference, so a name added to it later turns up in the next read.
    // The throw plays the part of a failing database read.
    port.list = [&](int kind) -> QStringList {
        reads << kind;
        switch (kind) {
        case panel::Menus: return {"MAIN.MN"};
        case panel::Scripts: return scripts;
        case panel::Tables: return {"CUSTOMERS", "ORDERS"};
        case panel::AgentPrototypes: throw std::runtime_error("no such table");
        default: return {};
        }
    };
    ControlPanel panel(port, {"DEMO", true, false}, user);
    EXPECT_EQ(reads, QList<int>{panel::Menus});
    EXPECT_EQ(children(panel.findNode("Menus")), QStringList{"MAIN.MN"});
    QTreeWidgetItem* scriptFolder = panel.findNode("Scripts");
    // By default Qt draws no expander on an item without children, so the placeholder is what
    // makes the folder openable.
    EXPECT_EQ(children(scriptFolder), QStringList{"xxx"});

    panel.show();
    // Opened by the user: a click on the folder's expander (the keyboard's "+").
    panel.tree()->setCurrentItem(scriptFolder);
    // The key acts on the current item, which is why the folder is made current first.
    QTest::keyClick(panel.tree(), Qt::Key_Plus);
    EXPECT_EQ(children(scriptFolder), scripts);
    // Expanding an item that is already open signals nothing, so the folder is closed first;
    // otherwise NEW.CD would not be read.
    scriptFolder->setExpanded(false);
    scripts << "NEW.CD";
    scriptFolder->setExpanded(true);
    EXPECT_EQ(children(scriptFolder), scripts);

    panel.findNode("Tables")->setExpanded(true);
    EXPECT_EQ(children(panel.findNode("Tables")), (QStringList{"CUSTOMERS", "ORDERS"}));
    panel.findNode("Agent Prototypes")->setExpanded(true);
    // The placeholder goes although the read threw, and the exception reaches neither the test
    // nor, as the next check shows, the user.
    EXPECT_TRUE(children(panel.findNode("Agent Prototypes")).isEmpty());
    EXPECT_TRUE(user.shown.isEmpty());
}

// A double click opens the tool of the node's kind; kinds without one say so; deleting
// an agent prototype asks first and removes the node only when the server did.
TEST(ControlPanel, ActionsByKind)
{
    test::ScriptedUser user;
    QStringList opened, commands, deleted;
    // What deleteAgent answers; captured by reference, so the same panel meets first a refusal and
    // then a success.
    bool serverDeletes = false;
    ControlPanelPort port;
    port.list = [](int kind) -> QStringList {
        if (kind == panel::Scripts)
            return {"MAIN.CD"};
        if (kind == panel::AgentPrototypes)
            return {"Orders"};
        return {};
    };
    port.openCodeEditor = [&](const QString& file) { opened << "code:" + file; };
    port.openAgent = [&](const QString& agent) { opened << "agent:" + agent; };
    port.runCommand = [&](const QString& command) { commands << command; };
    port.deleteAgent = [&](const QString& name) {
        deleted << name;
        return serverDeletes;
    };
    ControlPanel panel(port, {"DEMO", true, false}, user);
    // The clicks below use item rectangles, so the panel needs a size and must be on screen before
    // any are taken.
    panel.resize(800, 600);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const auto doubleClick = [&](QTreeWidgetItem* item) {
        // The rectangle is in viewport coordinates, so the item is scrolled into view first and
        // the events go to the viewport. The single click comes before the double one because the
        // view accepts a double click only on the item pressed last.
        panel.tree()->scrollToItem(item);
        const QRect r = panel.tree()->visualItemRect(item);
        QTest::mouseClick(panel.tree()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(panel.tree()->viewport(), Qt::LeftButton, {}, r.center());
    };
    // Neither folder has been opened yet, so selectNode has to read the folder itself to find the
    // child.
    ASSERT_TRUE(panel.selectNode("Scripts", "MAIN.CD"));
    doubleClick(panel.tree()->currentItem());
    ASSERT_TRUE(panel.selectNode("Agent Prototypes", "Orders"));
    doubleClick(panel.tree()->currentItem());
    EXPECT_EQ(opened, (QStringList{"code:MAIN.CD", "agent:Orders"}));
    EXPECT_TRUE(panel.infoLabel()->text().isEmpty());
    panel.tree()->setCurrentItem(panel.findNode("Agent Prototypes"));
    EXPECT_TRUE(panel.infoLabel()->text().contains(u"Agent Prototypes specific information"));

    // This port sets no hasCommand, and the command runs all the same.
    doubleClick(panel.findNode("Access Control Catalog"));
    EXPECT_EQ(commands, QStringList{"call OpenFormTop(\"ptBrowse\";\"OV_ACTMAP.FM\";\"QRY.DATA\")"});
    doubleClick(panel.findNode("Wizards"));
    EXPECT_EQ(user.shown, QStringList{"A_USERS_MESSAGE:Not applied!"});

    panel.selectNode("Agent Prototypes", "Orders");
    // With the question answered no, the callback must not be reached at all.
    user.confirm = false;
    panel.deleteItem();
    EXPECT_TRUE(deleted.isEmpty());
    user.confirm = true;
    panel.deleteItem();  // refused by the server: the node stays, and the refusal is said
    EXPECT_EQ(deleted, QStringList{"Orders"});
    EXPECT_EQ(children(panel.findNode("Agent Prototypes")), QStringList{"Orders"});
    EXPECT_TRUE(user.shown.last().contains(u"was not deleted"));
    serverDeletes = true;
    panel.selectNode("Agent Prototypes", "Orders");
    panel.deleteItem();
    // The port's `list` would still return Orders, so an empty folder shows that the panel removed
    // the node itself and did not read the folder again.
    EXPECT_TRUE(children(panel.findNode("Agent Prototypes")).isEmpty());
}

// A tool another part of the program brings opens through its command once the program
// has it; until then the panel says which part brings it. "Other > Import Res Files"
// hands the project's files to the server and says what it did.
TEST(ControlPanel, ToolsOfOtherPartsAndImportResFiles)
{
    struct Case {
        const char* node;
        const char* command;  // what runs when the program has the tool
        // Part of the message expected when no command runs.
        const char* comesWith;
    };
    const Case cases[] = {
        {"Database Manager", "call OpenDatabaseManager(\"OPEN_DEVELOPER\")", "the administration tools"},
        {"Query Executor", "call OpenRemoteSqlExecutor()", "SQL executor"},
        {"MAIN.MN", "call design_menu(\"MAIN.MN\")", "menu designer"},
        {"Create Menu", "call design_menu()", "menu designer"},
        {"Deploy Server (InstallServer)", "call ExportProjectPackage(0)", "installers"},
        {"Packages", "", "Not applied!"},
    };
    for (const bool present : {false, true}) {
        test::ScriptedUser user;
        QStringList commands;
        int imports = 0;
        ControlPanelPort port;
        port.list = [](int kind) -> QStringList {
            return kind == panel::Menus ? QStringList{"MAIN.MN"} : QStringList{};
        };
        port.runCommand = [&](const QString& command) { commands << command; };
        // The answer is the same for any command, so one pass has every tool and the other has
        // none.
        port.hasCommand = [present](const QString&) { return present; };
        port.importResFiles = [&] {
            ++imports;
            return QStringLiteral("3 resource files were sent");
        };
        ControlPanel panel(port, {"SHOP", false, false}, user);
        panel.show();
        for (const Case& c : cases) {
            commands.clear();
            user.shown.clear();
            panel.tree()->setCurrentItem(panel.findNode(QString::fromLatin1(c.node)));
            panel.editItem();
            // Packages has an empty command, so it ends in a message in both passes.
            const bool opens = present && *c.command;
            EXPECT_EQ(commands, opens ? QStringList{QString::fromLatin1(c.command)} : QStringList{}) << c.node;
            if (!opens) {
                // Stops the test before first() is called on an empty list.
                ASSERT_EQ(user.shown.size(), 1) << c.node;
                EXPECT_TRUE(user.shown.first().contains(QString::fromLatin1(c.comesWith))) << c.node;
            }
        }
        user.shown.clear();
        QMenuBar* bar = panel.findChild<QMenuBar*>();
        QAction* import = nullptr;
        for (QAction* menu : bar->actions())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == u"Import Res Files")
                    import = a;
        ASSERT_NE(import, nullptr);
        import->trigger();
        // The import does not depend on hasCommand: it runs once in either pass.
        EXPECT_EQ(imports, 1);
        EXPECT_EQ(user.shown, QStringList{"A_USERS_MESSAGE:3 resource files were sent"});
    }
}

}  // namespace
}  // namespace zentra
