#pragma once
// The SQL executor ("zentra Remote SQL Executor"): the developer's window that runs one SQL
// text on the user's session — a SELECT shows its first 100 rows, a DELETE, UPDATE or
// INSERT says whether it ran and how many rows it changed — loads and saves SQL files,
// turns a SELECT (or "BROWSE <table>") into a default browse form or report, replays the
// application's transaction file and asks the server to post again the rows of a table a
// SELECT chooses ("Run Update Records"). "Design Query" builds the SQL with the mouse on
// the MIS designer's query page, the one query builder of the program.
//
// The window knows nothing of sessions: its port runs the work on the session it was
// opened for (through the server on a client, under the server's statement rules), and
// the built-ins that open it check the developer or administrator right first.

#include <QMainWindow>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace zentra {

class UserInteraction;

// What a text is to "Run SQL": a statement without rows when it begins (after upper-casing)
// with "DELETE", "UPDATE" or "INSERT"; a SELECT when "SELECT " stands at one of its first
// nine positions; anything else is not run.
enum class SqlTextKind { None, Dml, Select };
SqlTextKind ClassifySqlText(const QString& text);

// The table of "BROWSE <table>" (the second blank-separated word, its line breaks
// removed); empty when the text does not begin so.
QString BrowseTableOf(const QString& text);
// The table "Run Update Records" names: the second blank-separated word up to its first
// "."; empty unless the text begins with "SELECT ".
QString UpdateRecordsTableOf(const QString& text);

inline constexpr int kExecutorRowLimit = 100;

struct SqlRows {
    QStringList columns;
    std::vector<QStringList> rows;  // at most kExecutorRowLimit
    int recordCount = 0;            // of the whole result
};

struct SqlExecutorPort {
    // Each raises std::exception with the text to show after "Query failed :".
    std::function<SqlRows(const QString& sql)> select;
    // The rows changed, -1 when the server does not say.
    std::function<qint64(const QString& sql)> execute;
    // "BROWSE <table>": table, else the SELECT's lines.
    std::function<void(const QString& table, const QStringList& lines)> createBrowser;
    std::function<void(const QStringList& lines)> createReport;
    std::function<void()> runTransactionFile;
    std::function<void(const QString& table, const QString& sql)> updateRecords;
    // The SQL built with the mouse, or none when the developer cancels.
    std::function<std::optional<QString>(QWidget* parent)> designQuery;
};

class SqlExecutorWindow : public QMainWindow {
public:
    SqlExecutorWindow(SqlExecutorPort port, UserInteraction& user);

    QPlainTextEdit* editor() const { return m_editor; }
    QTableWidget* grid() const { return m_grid; }
    QLabel* resultPanel() const { return m_result; }

    void runSql();
    void loadSql();
    void saveSql();
    void createBrowser();
    void createReport();
    void runTransactionFile();
    void runUpdateRecords();
    void designQuery();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void resetGrid();
    void failed(const std::exception& e);
    void makeWayForForm();

    SqlExecutorPort m_port;
    UserInteraction& m_user;
    QPlainTextEdit* m_editor;
    QTableWidget* m_grid;
    QLabel* m_result;
};

}  // namespace zentra
