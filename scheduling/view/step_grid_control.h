#pragma once
// The step grid control `right_list` of the task scheduling screen: its rows are the
// steps of job_scheduler_grid.h; the five figure columns open a number editor, and a
// typed figure is handed to OnCellValidate, which stores it. The peer is a Qt table.

#include "platform/ui/control.h"
#include "scheduling/view/job_scheduler_grid.h"

#include <functional>

namespace zentra {

class TStepGrid : public TWinControl {
    ZENTRA_CLASS
public:
    explicit TStepGrid(TComponent* owner);
    ~TStepGrid() override;

    // The headers as shown (translated), column 0 empty.
    void SetHeaders(const QStringList& shown) { m_shown = shown; }
    const QStringList& ShownHeaders() const { return m_shown; }
    void SetRows(std::vector<sched::StepGridRow> rows);
    std::vector<sched::StepGridRow>& Rows() { return m_rows; }
    // No cell can be edited; the figure columns keep their number editor.
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool ReadOnly() const { return m_readOnly; }
    bool CanEditCell(int column) const;
    int CurrentRow() const { return m_currentRow; }
    void SetCurrentRow(int row) { m_currentRow = row; }

    // The user typed a figure in (column, row) and left the cell; the row is shown again
    // afterwards, whatever the handler did.
    std::function<void(int column, int row, const QString& text)> OnCellValidate;
    // The user asked for the grid's context menu at a point of the screen.
    std::function<void(int x, int y)> OnContextMenu;

    // The peer's report of a typed value.
    void CellEdited(int column, int row, const QString& text);

private:
    QStringList m_shown;
    std::vector<sched::StepGridRow> m_rows;
    bool m_readOnly = false;
    int m_currentRow = -1;
};

}  // namespace zentra
