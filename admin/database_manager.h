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
// In transfer mode (the Actions menu's switch) another database is chosen by its
// data-link file (admin/data_link_file.h) and shown as a second tree; the tables selected
// in one tree are moved to the other database (admin/table_transfer.h), each replacing the
// target's rows in one transaction; "Create Tables" makes the selected ones there without
// rows. Only tables of the application's dictionary move.
// "SELECT ALL" selects every table of its tree (the application's or the other one).
// Import › "from MS-EXCEL" opens the grid data import (admin/grid_import_window.h).
// Actions › "Export Table" and "Import Table" move one table through a table file the
// user chooses (storage/tables/table_export.h); the schema and permission entries open the
// platform's browse forms of the definition and default-permission tables; "Utilities"
// opens the library utilities; Locks › "Clear Record Locks" clears every record lock
// after the user's OK (documents/record_lock_clearing.h). The local set's entries show
// only for the application "VOVIREV".

#include "admin/database_upgrade.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QWidget;

namespace zentra {

namespace db {
class Connection;
}

class TZThread;

class DatabaseManagerWindow : public QDialog {
public:
    DatabaseManagerWindow(TZThread& session, UpgradeServices services, QString option, QStringList arguments,
                          QWidget* parent = nullptr);

    // The menu entry with this caption (without "&"), for the tests and the shell.
    QAction* Action(const QString& caption) const;
    const ManagerLog& Log() const { return m_log; }
    QString TableName() const { return m_tableName; }
    bool TransferMode() const { return m_transferMode; }
    ~DatabaseManagerWindow() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void fillApplicationTree();
    // Runs one menu entry's work; a failure is logged and said, and the window stays.
    void run(const std::function<void(DatabaseUpgrade&)>& work);
    void runStartOption();
    void switchTransferMode();
    void selectOtherDatabase();
    void fillOtherTree();
    // The selected tables of one tree moved to the other database.
    void transfer(bool toOther);
    // The selected application tables made in the other database where it lacks them.
    void createTables();
    // Opens one of the platform's forms by its command text; a form the application's
    // resources lack is said, not opened.
    void openPlatformForm(const QString& form, const QString& commandText);
    // Runs one entry's own work; a failure is logged and said.
    void guarded(const std::function<void()>& work);
    void runCommand(const QString& text);

    TZThread& m_session;
    UpgradeServices m_services;
    QString m_option;
    QStringList m_arguments;
    QString m_tableName;
    ManagerLog m_log;
    QPlainTextEdit* m_memo = nullptr;
    QTreeWidget* m_tables = nullptr;
    QMenu* m_actions = nullptr;
    QMenu* m_import = nullptr;
    QMenu* m_upgrade = nullptr;
    QMenu* m_documents = nullptr;
    QMenu* m_locks = nullptr;
    QAction* m_utilities = nullptr;
    QAction* m_transferSwitch = nullptr;
    QWidget* m_transferButtons = nullptr;
    QTreeWidget* m_other = nullptr;
    bool m_transferMode = false;
    std::unique_ptr<db::Connection> m_otherConnection;
    QString m_otherDialect;
};

// Opens the window modally over the session, unless one is open already (then nothing
// happens); its start option has run when this returns. With `waitUntilClosed` (an
// installation that goes on only afterwards) it returns when the window is closed; a
// menu or a script gets back at once, the window staying modal.
void OpenDatabaseManager(TZThread& session, UpgradeServices services, const QString& option,
                         const QStringList& arguments = {}, bool waitUntilClosed = false);

}  // namespace zentra
