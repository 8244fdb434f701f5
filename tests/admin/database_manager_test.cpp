// The database manager window offscreen, driven by the mouse: the application's tables
// with the connection's secret masked, a start option that names one table (every later
// upgrade of the window keeps to it), the schema commands and System Upgrade from its
// menus, each writing to the log, and the secrets of connection texts by their keys.

#include "admin/connection_text.h"
#include "admin/database_manager.h"
#include "platform/base/ini_file.h"
#include "tests/storage/schema_fixture.h"
#include "tests/storage/session_fixture.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

namespace zentra::test {
namespace {

class DatabaseManagerTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (HasFatalFailure())
            return;
        schema = std::make_shared<TRdb>();
        BuildTwoTableSchema(*schema);
        server->Schema = schema;
        server->DbConnection += ";Jet OLEDB:Database Password=s3cret";
        services.readSchema = [this](const QString& scope) {
            calls << "read " + scope;
            return QString("- Load the database schema\r\n\r\n- Job is finished!");
        };
        services.upgradeDatabase = [this](const QString& scope, const QString& table) {
            calls << "upgrade " + scope + " " + table;
            return QString("- Upgrade Tables\r\n- Job is finished");
        };
    }

    // Opens a menu of the bar and clicks one of its entries, as the user does.
    void choose(DatabaseManagerWindow& window, const QString& menuTitle, const QString& entry)
    {
        auto* bar = window.findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        QMenu* menu = nullptr;
        for (QAction* top : bar->actions())
            if (top->text().remove(u'&') == menuTitle)
                menu = top->menu();
        ASSERT_NE(menu, nullptr) << menuTitle.toStdString();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* action = window.Action(entry);
        ASSERT_NE(action, nullptr) << entry.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // Where a screenshot goes: the folder ZENTRA_TEST_SCREENSHOTS names, to be looked at,
    // else the test's own.
    QString screenshot(const QString& name) const
    {
        return QDir(qEnvironmentVariable("ZENTRA_TEST_SCREENSHOTS", dir.path())).filePath(name);
    }

    QString logText(DatabaseManagerWindow& window) { return window.findChild<QPlainTextEdit*>("memo")->toPlainText(); }

    UpgradeServices services;
    QStringList calls;
};

TEST_F(DatabaseManagerTest, TheTablesShowWithTheSecretMasked)
{
    DatabaseManagerWindow window(*ctx, services, "OPEN_DEVELOPER", {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* tree = window.findChild<QTreeWidget*>("mydata");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_TRUE(root->text(0).startsWith("zentravel Database (Provider=Microsoft.Jet.OLEDB.4.0;"));
    EXPECT_TRUE(root->text(0).contains("Database Password=****"));
    EXPECT_FALSE(root->text(0).contains("s3cret"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "B");  // the model's order, reversed
    EXPECT_EQ(root->child(1)->text(0), "A");
    EXPECT_TRUE(calls.isEmpty()) << "a developer's opening ran something";
    window.grab().save(screenshot("database_manager.png"));
}

TEST_F(DatabaseManagerTest, AStartOptionNamesTheTableOfEveryUpgradeOfTheWindow)
{
    DatabaseManagerWindow window(*ctx, services, "ONLY_TABLE_UPGRADE", {"A"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(calls, QStringList{"upgrade ALL A"});
    EXPECT_TRUE(logText(window).contains("- Upgrade Table : A\n..........wait for server responce!"));

    choose(window, "Actions", "1 - Read Schema");
    choose(window, "Actions", "2 - Upgrade Database");
    EXPECT_EQ(calls, (QStringList{"upgrade ALL A", "read data", "upgrade ALL A"}));

    choose(window, "Upgrade", "System Upgrade");
    EXPECT_EQ(window.Log().Lines().last(), "System Upgrade is finished!");
    EXPECT_EQ(calls.mid(3), (QStringList{"upgrade SYSTEM ", "read data", "upgrade ALL A"}));
    EXPECT_EQ(ReadIniValue(dir.filePath("DEVELOPER.INI"), "OPTIONS", "REFRESH_PROJECT"), "YES");
    window.grab().save(screenshot("database_manager_upgraded.png"));
}

TEST(ConnectionText, SecretsAreMaskedByTheirKeys)
{
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"DRIVER=FreeTDS;SERVER=db;UID=sa;PWD=x;", "DRIVER=FreeTDS;SERVER=db;UID=sa;PWD=****;"},
        {"Provider=SQLOLEDB.1;Password=p;User ID=sa", "Provider=SQLOLEDB.1;Password=****;User ID=sa"},
        {"Provider=MSDAORA;User Password = p", "Provider=MSDAORA;User Password =****"},
        {"Data Source=C:\\x.mdb;Persist Security Info=False", "Data Source=C:\\x.mdb;Persist Security Info=False"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskedConnectionString(c.given), c.shown) << c.given;
}

}  // namespace
}  // namespace zentra::test
