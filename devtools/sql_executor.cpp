/*
 * Runs the SQL typed into an editor and shows its rows, or the outcome, below it. The leading
 * words of the text decide what happens: runSql asks ClassifySqlText, while the browser and update
 * actions take a table name out of the text with BrowseTableOf and UpdateRecordsTableOf. The work
 * itself goes through the functions of the port, and what they raise in the run, browser, report,
 * transaction and update actions ends up in the result label through failed(). File choices and
 * file errors go through UserInteraction instead.
 */
#include "devtools/sql_executor.h"

#include "core/users/user_interaction.h"
#include "platform/base/codepage.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zentra {

namespace {

const QString kFailed = QStringLiteral("Query failed :");

// Splits at blanks only, so a line break stays inside its word; runs of blanks give no empty
// items.
QStringList words(const QString& text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

FileQuestion sqlFileQuestion(bool save)
{
    FileQuestion question;
    question.Save = save;
    question.Title = save ? QStringLiteral("Save SQL command files") : QStringLiteral("Load SQL command files");
    question.Filter = QStringLiteral("SQL command files (*.SQL)|*.SQL");
    question.DefaultExt = QStringLiteral("SQL");
    return question;
}

}  // namespace

// Letter case does not matter, but a changing verb must be the very first text, without even a
// leading blank.
SqlTextKind ClassifySqlText(const QString& text)
{
    const QString upper = text.toUpper();
    for (const char* verb : {"DELETE", "UPDATE", "INSERT"})
        if (upper.startsWith(QLatin1String(verb)))
            return SqlTextKind::Dml;
    // "SELECT " may start at index 0 to 8, which leaves room for a few leading characters:
    // "(select a" is found at 1 and counts. A SELECT further in, as in "WITH q AS (SELECT a",
    // gives None.
    const qsizetype select = upper.indexOf(QLatin1String("SELECT "));
    return select >= 0 && select <= 8 ? SqlTextKind::Select : SqlTextKind::None;
}

QString BrowseTableOf(const QString& text)
{
    if (!text.startsWith(QLatin1String("BROWSE ")))
        return {};
    // "BROWSE CUSTOMER ALL" gives "CUSTOMER". With nothing after the verb there is only one word,
    // and the result is empty.
    const QStringList parts = words(text);
    if (parts.size() < 2 || parts[0].toUpper() != u"BROWSE")
        return {};
    return QString(parts[1]).remove(u'\r').remove(u'\n').section(u'\n', 0, 0);
}

QString UpdateRecordsTableOf(const QString& text)
{
    if (!text.startsWith(QLatin1String("SELECT ")))
        return {};
    const QStringList parts = words(text);
    // The table is read from the qualifier of the first column, not from the FROM clause: "SELECT
    // CUSTOMER.NAME FROM CUSTOMER" gives "CUSTOMER".
    return parts.size() < 2 ? QString() : parts[1].section(u'.', 0, 0);
}

// The port is moved into the window, but the user interaction is kept as a reference and must
// outlive it. The widgets are created without a parent and get one when the splitter, the layout
// or setCentralWidget takes them.
SqlExecutorWindow::SqlExecutorWindow(SqlExecutorPort port, UserInteraction& user)
    : m_port(std::move(port)), m_user(user)
{
    setWindowTitle(QStringLiteral("zentra Remote SQL Executor"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto* splitter = new QSplitter(Qt::Vertical);
    m_editor = new QPlainTextEdit;
    m_editor->setObjectName(QStringLiteral("sql"));
    m_editor->setFont(QFont(QStringLiteral("Monospace")));
    auto* below = new QWidget;
    auto* layout = new QVBoxLayout(below);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableWidget;
    m_grid->setObjectName(QStringLiteral("result"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_result = new QLabel;
    m_result->setObjectName(QStringLiteral("resultPanel"));
    layout->addWidget(m_grid);
    layout->addWidget(m_result);
    splitter->addWidget(m_editor);
    splitter->addWidget(below);
    splitter->setSizes({180, 320});
    setCentralWidget(splitter);
    resetGrid();

    QMenu* actions = menuBar()->addMenu(QStringLiteral("Actions"));
    // Ties a menu entry to a member function. An empty key sequence means no shortcut, so only Run
    // SQL has a key.
    const auto item = [this, actions](const QString& text, const QKeySequence& key, void (SqlExecutorWindow::*run)()) {
        QAction* action = actions->addAction(text, this, run);
        action->setShortcut(key);
    };
    item(QStringLiteral("Run SQL"), QKeySequence(Qt::Key_F9), &SqlExecutorWindow::runSql);
    item(QStringLiteral("Load SQL"), QKeySequence(), &SqlExecutorWindow::loadSql);
    item(QStringLiteral("Save SQL"), QKeySequence(), &SqlExecutorWindow::saveSql);
    item(QStringLiteral("Design Query"), QKeySequence(), &SqlExecutorWindow::designQuery);
    item(QStringLiteral("Create Browser from Dataset"), QKeySequence(), &SqlExecutorWindow::createBrowser);
    item(QStringLiteral("Create Report from Dataset"), QKeySequence(), &SqlExecutorWindow::createReport);
    item(QStringLiteral("Run Transaction File"), QKeySequence(), &SqlExecutorWindow::runTransactionFile);
    item(QStringLiteral("Run Update Records"), QKeySequence(), &SqlExecutorWindow::runUpdateRecords);
    resize(760, 560);
}

void SqlExecutorWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    m_editor->setFocus();
}

// clear() drops items and headers but keeps the table's size, so the counts are set back to a
// single empty cell separately.
void SqlExecutorWindow::resetGrid()
{
    m_grid->clear();
    m_grid->setRowCount(1);
    m_grid->setColumnCount(1);
    m_grid->horizontalHeader()->setVisible(true);
}

// The message is read as UTF-8 and replaces whatever the result label showed.
void SqlExecutorWindow::failed(const std::exception& e)
{
    m_result->setText(kFailed + QString::fromUtf8(e.what()));
}

void SqlExecutorWindow::runSql()
{
    const QString text = m_editor->toPlainText();
    if (text.isEmpty())
        return;
    // Cleared before the statement runs, so a failure does not leave the rows of an earlier query
    // under its message.
    resetGrid();
    try {
        switch (ClassifySqlText(text)) {
        case SqlTextKind::Dml: {
            const qint64 changed = m_port.execute(text);
            // A negative count means there is no number to show; zero is reported as "0 rows
            // changed".
            m_result->setText(changed < 0 ? QStringLiteral("Query executed!")
                                          : QStringLiteral("Query executed! %1 rows changed").arg(changed));
            break;
        }
        case SqlTextKind::Select: {
            const SqlRows rows = m_port.select(text);
            m_result->setText(QStringLiteral("%1 records returned (no more than %2 are displayed)")
                                  .arg(rows.recordCount)
                                  .arg(kExecutorRowLimit));
            // Both counts must be set before the cells are filled, because QTableWidget does not
            // take an item outside its current size.
            m_grid->setColumnCount(int(rows.columns.size()));
            m_grid->setHorizontalHeaderLabels(rows.columns);
            m_grid->setRowCount(int(rows.rows.size()));
            // The inner loop stops at the shorter of row and header: a row of 2 values under 3
            // columns leaves its last cell without an item, and surplus values are ignored. The
            // table owns the items it is given.
            for (int r = 0; r < int(rows.rows.size()); ++r)
                for (int c = 0; c < rows.rows[size_t(r)].size() && c < rows.columns.size(); ++c)
                    m_grid->setItem(r, c, new QTableWidgetItem(rows.rows[size_t(r)][c]));
            break;
        }
        case SqlTextKind::None: break;
        }
    } catch (const std::exception& e) {
        failed(e);
    }
}

void SqlExecutorWindow::loadSql()
{
    const std::optional<QString> path = m_user.ChooseFile(sqlFileQuestion(false));
    if (!path)
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QStringLiteral("%1 cannot be read").arg(*path));
        return;
    }
    // Files are read as Windows-1253 and saveSql writes the same code page, so the two must change
    // together. The loaded text replaces the editor's whole content.
    m_editor->setPlainText(cp1253::decode(file.readAll()));
}

void SqlExecutorWindow::saveSql()
{
    const std::optional<QString> path = m_user.ChooseFile(sqlFileQuestion(true));
    if (!path)
        return;
    QFile file(*path);
    // The write is tried only when opening succeeded, and either failure leads to the same
    // message. Truncating discards the old content as soon as the file is opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(cp1253::encode(m_editor->toPlainText())) < 0)
        m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QStringLiteral("%1 cannot be written").arg(*path));
}

void SqlExecutorWindow::createBrowser()
{
    const QString text = m_editor->toPlainText();
    if (!text.startsWith(QLatin1String("SELECT ")) && !text.startsWith(QLatin1String("BROWSE ")))
        return;
    try {
        // "BROWSE CUSTOMER" passes the table name and no lines; a SELECT has no such name and
        // passes an empty one with its text split into lines.
        const QString table = BrowseTableOf(text);
        if (table.isEmpty())
            m_port.createBrowser(QString(), text.split(u'\n'));
        else
            m_port.createBrowser(table, {});
        // Inside the try, so that after an error the window stays up and its message can be read.
        makeWayForForm();
    } catch (const std::exception& e) {
        failed(e);
    }
}

void SqlExecutorWindow::createReport()
{
    const QString text = m_editor->toPlainText();
    // Here the SELECT may stand anywhere in the text, unlike in createBrowser, but it must be in
    // capitals.
    if (!text.contains(QLatin1String("SELECT ")))
        return;
    try {
        m_port.createReport(text.split(u'\n'));
        makeWayForForm();
    } catch (const std::exception& e) {
        failed(e);
    }
}

// The visibility check matters because showMinimized() would also bring a hidden window onto the
// screen.
void SqlExecutorWindow::makeWayForForm()
{
    // The form opens in the main window, which this window, kept on top of it, would
    // cover: the window goes down to the task bar, where the user takes it back from.
    if (isVisible())
        showMinimized();
}

// The editor's text plays no part here. Success is reported only when the port call returns
// without raising.
void SqlExecutorWindow::runTransactionFile()
{
    try {
        m_port.runTransactionFile();
        m_result->setText(QStringLiteral("Transaction file executed!"));
    } catch (const std::exception& e) {
        failed(e);
    }
}

void SqlExecutorWindow::runUpdateRecords()
{
    const QString text = m_editor->toPlainText();
    const QString table = UpdateRecordsTableOf(text);
    if (table.isEmpty())
        return;
    try {
        // The port gets the whole statement along with the table name taken from it.
        m_port.updateRecords(table, text);
    } catch (const std::exception& e) {
        failed(e);
    }
}

void SqlExecutorWindow::designQuery()
{
    // The port may come without a query designer, and then the menu entry does nothing. A designer
    // that returns no text leaves the editor as it is.
    if (!m_port.designQuery)
        return;
    if (const std::optional<QString> sql = m_port.designQuery(this))
        m_editor->setPlainText(*sql);
}

}  // namespace zentra
