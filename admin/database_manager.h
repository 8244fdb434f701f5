#pragma once
// The database manager: a modal window in which developers and administrators look at
// the tables of an application's database, ask its server to re-read the schema or
// upgrade the database, move the platform's table sets in and out as table files and run
// System Upgrade and Local Upgrade (admin/database_upgrade.h), all written to its log.
// One exists at a time. A start option given by the opener runs once, when the window is
// first shown:
//   "SERVER_UPGRADE" + "SYS_UPGRADE"   System Upgrade ("LOC_UPGRADE": Local Upgrade)
//   "SETUP_SERVER"                      System Upgrade
//   "ONLY_TABLE_UPGRADE" + table        that table alone, upgraded now and by every later
//   "ONLY_READ_SCHEMA" + table          upgrade of the window; the schema read now
// Any other option ("OPEN_DEVELOPER") runs nothing. The database's connection string is
// shown with its secrets masked.

#include "admin/database_upgrade.h"

#include <QDialog>
#include <QStringList>

class QMenu;
class QPlainTextEdit;
class QTreeWidget;

namespace zentra {

class TZThread;

class DatabaseManagerWindow : public QDialog {
public:
    DatabaseManagerWindow(TZThread& session, UpgradeServices services, QString option, QStringList arguments,
                          QWidget* parent = nullptr);

    // The menu entry with this caption (without "&"), for the tests and the shell.
    QAction* Action(const QString& caption) const;
    const ManagerLog& Log() const { return m_log; }
    QString TableName() const { return m_tableName; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void fillApplicationTree();
    // Runs one menu entry's work; a failure is logged and said, and the window stays.
    void run(const std::function<void(DatabaseUpgrade&)>& work);
    void runStartOption();

    TZThread& m_session;
    UpgradeServices m_services;
    QString m_option;
    QStringList m_arguments;
    QString m_tableName;
    ManagerLog m_log;
    QPlainTextEdit* m_memo = nullptr;
    QTreeWidget* m_tables = nullptr;
    QMenu* m_actions = nullptr;
    QMenu* m_upgrade = nullptr;
};

// Opens the window modally over the session, unless one is open already (then nothing
// happens). Returns when it is closed.
void OpenDatabaseManager(TZThread& session, UpgradeServices services, const QString& option,
                         const QStringList& arguments = {});

}  // namespace zentra
