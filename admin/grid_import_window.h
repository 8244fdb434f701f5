#pragma once
// The "Import Data" window the database manager opens: a table name, "Load Data To Grid"
// (a workbook chosen by the user, its first sheet laid into the grid below the four head
// rows FieldNames, FieldTypes, Default and WHERE), the Insert and Update boxes, the SQL
// template and "Run", which imports the grid (admin/grid_import.h) and writes the log.
// Every cell of the grid, the head rows included, stays editable until the run.

#include "admin/grid_import.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace zentra {

class TZThread;

class GridImportWindow : public QWidget {
public:
    explicit GridImportWindow(TZThread& session, QWidget* parent = nullptr);

    // The grid as the user left it (head rows and data rows).
    ImportGrid Grid() const;
    void LoadFile(const QString& path);

private:
    void load();
    void run();
    void showGrid(const ImportGrid& grid);

    TZThread& m_session;
    QLineEdit* m_table = nullptr;
    QCheckBox* m_names = nullptr;
    QCheckBox* m_insert = nullptr;
    QCheckBox* m_update = nullptr;
    QPlainTextEdit* m_template = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QTableWidget* m_grid = nullptr;
};

// Opens the window (not modal, above its opener).
GridImportWindow* OpenImportData(TZThread& session, QWidget* opener = nullptr);

}  // namespace zentra
