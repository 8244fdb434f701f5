/*
 * Puts a window around the grid import: the user loads a workbook into an editable table,
 * completes its four head rows and runs the import from there. LoadFile reads the file into an
 * ImportGrid and showGrid spreads it over the table. Grid() gathers the table's present texts back
 * into an ImportGrid, which run() hands to RunGridImport together with the check boxes and the
 * template. The log field collects the messages of loads and runs alike.
 */
#include "admin/grid_import_window.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/exception_message.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/window_placement.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zentra {

namespace {

// Data row n, counted from 0, stands in table row kHeadRows + n. The labels follow the same order
// as the head arrays in showGrid and Grid, so a change to one must be made in all three.
constexpr int kHeadRows = 4;
const char* const kHeadLabels[kHeadRows] = {"FieldNames:", "FieldTypes:", "Default:", "WHERE:"};

QString translated(const TZThread& session, const char* text)
{
    return TranslateText(&session, QString::fromLatin1(text));
}

// A table cell that was never given an item has a null pointer, which reads as empty text.
QString cell(const QTableWidget& grid, int row, int column)
{
    const QTableWidgetItem* item = grid.item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

GridImportWindow::GridImportWindow(TZThread& session, QWidget* parent) : QWidget(parent, Qt::Window), m_session(session)
{
    setObjectName(QStringLiteral("ImportDataFrm"));
    setWindowTitle(translated(session, "Import Data"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    panel->addWidget(new QLabel(translated(session, "Table Name"), this));
    m_table = new QLineEdit(this);
    m_table->setObjectName(QStringLiteral("Edit3"));
    panel->addWidget(m_table);
    auto* loadButton = new QPushButton(translated(session, "Load Data To Grid"), this);
    connect(loadButton, &QPushButton::clicked, this, [this] { load(); });
    panel->addWidget(loadButton);
    m_names = new QCheckBox(translated(session, "First Row Contains Field Names"), this);
    m_insert = new QCheckBox(translated(session, "Insert"), this);
    m_update = new QCheckBox(translated(session, "Update"), this);
    for (QCheckBox* box : {m_names, m_insert, m_update})
        panel->addWidget(box);
    auto* runButton = new QPushButton(translated(session, "Run"), this);
    connect(runButton, &QPushButton::clicked, this, [this] { run(); });
    panel->addWidget(runButton);
    layout->addLayout(panel);
    m_template = new QPlainTextEdit(this);
    m_template->setObjectName(QStringLiteral("Memo2"));
    m_template->setPlaceholderText(
        translated(session, "SQL template (_cell_1, _cell_2, ...); empty: Insert or Update"));
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("Memo1"));
    m_log->setReadOnly(true);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->hide();
    layout->addWidget(m_template, 1);
    layout->addWidget(m_log, 1);
    layout->addWidget(m_grid, 3);
    resize(860, 620);
}

void GridImportWindow::load()
{
    FileQuestion question;
    question.Title = translated(m_session, "Select the File that contains the Data to Import");
    question.Filter = QStringLiteral("All Files (*.*)|*.*");
    question.InitialDir = m_session.Application ? ResolvePath(m_session.Application->ResourceFolder) : QString();
    const std::optional<QString> file = UserAtScreen().ChooseFile(question);
    if (file)
        LoadFile(*file);
    // Also reached after a cancelled choice, when the table appears with whatever it held before.
    m_grid->show();
}

void GridImportWindow::LoadFile(const QString& path)
{
    BusyCursorScope busy;
    try {
        // The check box is read at this moment, so ticking it later changes nothing until the next
        // load. A file that cannot be read throws before showGrid, and the table keeps its earlier
        // contents.
        const ImportGrid grid = GridFromWorkbookFile(path, m_names->isChecked());
        showGrid(grid);
        // What of the sheet the grid does not hold is said, never left out in silence.
        for (const QString& note : grid.notes)
            m_log->appendPlainText(note);
    } catch (const std::exception& error) {
        m_log->appendPlainText(ExceptionMessage(error));
    }
}

void GridImportWindow::showGrid(const ImportGrid& grid)
{
    // Drops the typed head rows along with the data, so field types and WHERE marks must be
    // entered again after each load.
    m_grid->clear();
    m_grid->setColumnCount(grid.ColumnCount());
    m_grid->setRowCount(kHeadRows + int(grid.rows.size()));
    QStringList labels;
    for (const char* label : kHeadLabels)
        labels << QString::fromLatin1(label);
    // Numbered from 1, as the "Line" entries in the import's log are, so a failed line can be
    // found by its row label.
    for (int n = 1; n <= grid.rows.size(); ++n)
        labels << QString::number(n);
    m_grid->setVerticalHeaderLabels(labels);
    const QStringList* head[kHeadRows] = {&grid.fieldNames, &grid.fieldTypes, &grid.defaults, &grid.where};
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        // The table takes ownership of each item. Every cell gets one, so empty head cells are
        // there to be typed into.
        for (int r = 0; r < kHeadRows; ++r)
            m_grid->setItem(r, c, new QTableWidgetItem(head[r]->value(c)));
        for (int r = 0; r < grid.rows.size(); ++r)
            m_grid->setItem(kHeadRows + r, c, new QTableWidgetItem(grid.rows[r].value(c)));
    }
}

// The reverse of showGrid. Each list gets one entry per column even where a cell is empty, which
// keeps the lists equally long and the column numbers of the import right. The notes stay empty,
// as they belong to the load.
ImportGrid GridImportWindow::Grid() const
{
    ImportGrid grid;
    QStringList* head[kHeadRows] = {&grid.fieldNames, &grid.fieldTypes, &grid.defaults, &grid.where};
    for (int c = 0; c < m_grid->columnCount(); ++c)
        for (int r = 0; r < kHeadRows; ++r)
            *head[r] << cell(*m_grid, r, c);
    for (int r = kHeadRows; r < m_grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_grid->columnCount(); ++c)
            row << cell(*m_grid, r, c);
        grid.rows << row;
    }
    return grid;
}

// Reads the table again on every click, so edits made since the load or the last run count. After
// a failed import the user can correct the cell and run again without loading the file anew.
void GridImportWindow::run()
{
    BusyCursorScope busy;
    GridImportRequest request;
    request.table = m_table->text();
    request.insert = m_insert->isChecked();
    request.update = m_update->isChecked();
    request.templateText = m_template->toPlainText();
    const GridImportOutcome outcome = RunGridImport(Grid(), request, m_session);
    for (const QString& line : outcome.log)
        m_log->appendPlainText(line);
}

// The window deletes itself on closing, so the returned pointer must not be used after that. Each
// call opens a further window with its own grid.
GridImportWindow* OpenImportData(TZThread& session, QWidget* opener)
{
    auto* window = new GridImportWindow(session, opener);
    window->setAttribute(Qt::WA_DeleteOnClose);
    ShowToolWindow(window, opener);
    return window;
}

}  // namespace zentra
