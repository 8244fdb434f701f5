/*
 * Shows the step rows in a Qt table and carries typed figures back to the control. The control
 * owns the rows, and the peer copies them into the table when it is built, on an Items change and
 * after each edit. A typed text goes from itemChanged through CellEdited to the OnCellValidate
 * handler, and the table is then filled again from the rows, so a cell ends up showing what the
 * rows hold, not what was typed. The peer's own writes raise itemChanged as well, and m_filling
 * tells them apart from the user's.
 */
#include "scheduling/view/step_grid_control.h"

#include "platform/ui/qt_peer.h"

#include <QDoubleValidator>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace zentra {

namespace {

// The figure columns' editor: a line that takes numbers only.
class FigureDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        auto* validator = new QDoubleValidator(edit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        // With the C locale the decimal sign is a point, as in 1.5, whatever the desktop's locale
        // is.
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
        return edit;
    }
};

class StepGridPeer final : public QtPeer {
public:
    StepGridPeer(TStepGrid* grid, QWidget* parent) : QtPeer(grid, new QTableWidget(parent), true), m_grid(grid)
    {
        auto* table = this->table();
        table->setObjectName(QStringLiteral("right_list"));
        table->setColumnCount(sched::kStepGridColumns);
        table->verticalHeader()->hide();
        table->setSelectionBehavior(QAbstractItemView::SelectItems);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        for (int c = 0; c < sched::kStepGridColumns; ++c) {
            table->setColumnWidth(c, sched::StepGridColumnWidth(c));
            // The column is judged by the header from the fixed list, not by the shown one, so a
            // translation cannot change which columns take figures.
            if (sched::StepGridEditable(sched::StepGridHeaders().at(c)))
                table->setItemDelegateForColumn(c, new FigureDelegate(table));
        }
        QObject::connect(table, &QTableWidget::itemChanged, m_context.get(), [this](QTableWidgetItem* item) {
            if (m_filling)
                return;
            // Column, row and text are taken out of the item first, so nothing after the call into
            // the control depends on the table's item.
            const int column = item->column(), row = item->row();
            const QString text = item->text();
            fromUser([&] { m_grid->CellEdited(column, row, text); });
            // The model's change is not echoed while the user's edit is handled: the row's
            // figures (the percentages of a new quantity) are shown here.
            fill();
        });
        // The row is -1 when the table has no current cell, which is also the control's value for
        // no current row.
        QObject::connect(table, &QTableWidget::currentCellChanged, m_context.get(),
                         [this](int row, int, int, int) { m_grid->SetCurrentRow(row); });
        QObject::connect(table, &QWidget::customContextMenuRequested, m_context.get(), [this](const QPoint& at) {
            // A scroll area reports this point in its viewport's coordinates; mapped through the
            // table itself, it would be off by the header's height.
            const QPoint global = this->table()->viewport()->mapToGlobal(at);
            if (m_grid->OnContextMenu)
                m_grid->OnContextMenu(global.x(), global.y());
        });
        syncAll();
        fill();
    }

protected:
    // An Items change fills the whole table again. Text, font and colour changes stop here, and
    // the rest is left to QtPeer.
    void apply(TPeerChange what) override
    {
        if (what == TPeerChange::Items) {
            fill();
            return;
        }
        if (what == TPeerChange::Text || what == TPeerChange::Font || what == TPeerChange::Color)
            return;
        QtPeer::apply(what);
    }

private:
    QTableWidget* table() const { return static_cast<QTableWidget*>(m_widget.data()); }

    void fill()
    {
        QTableWidget* t = table();
        if (!t)
            return;
        // Without the flag, the texts and flags written below would come back through itemChanged
        // as edits and call fill() again.
        m_filling = true;
        t->setHorizontalHeaderLabels(m_grid->ShownHeaders());
        const auto& rows = m_grid->Rows();
        t->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            const QStringList cells = rows[size_t(r)].Cells();
            for (int c = 0; c < sched::kStepGridColumns; ++c) {
                // Cells are written in place: a row is shown again from within the
                // table's own report of the edit.
                QTableWidgetItem* item = t->item(r, c);
                if (!item) {
                    item = new QTableWidgetItem;
                    t->setItem(r, c, item);
                }
                item->setText(cells.value(c));
                // The flags are set anew on each fill. That is how a changed read-only state
                // reaches the cells, since SetReadOnly only stores the value.
                Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
                if (m_grid->CanEditCell(c))
                    flags |= Qt::ItemIsEditable;
                item->setFlags(flags);
                // Columns 2, 4 to 10 and everything from 12 on stand at the right; 0, 1, 3 and 11
                // keep the default alignment.
                if (c >= 2 && c != 3 && c != 11)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
        }
        // A current row of -1 leaves the table's cursor alone. The table's column is -1 while it
        // has no current cell, and qMax turns that into column 0.
        if (m_grid->CurrentRow() >= 0 && m_grid->CurrentRow() < t->rowCount()
            && t->currentRow() != m_grid->CurrentRow())
            t->setCurrentCell(m_grid->CurrentRow(), qMax(0, t->currentColumn()));
        m_filling = false;
    }

    TStepGrid* m_grid;
    bool m_filling = false;
};

std::unique_ptr<TControlPeer> makeStepGridPeer(TControl* control, QWidget* parent)
{
    if (!parent)
        return nullptr;
    return std::make_unique<StepGridPeer>(static_cast<TStepGrid*>(control), parent);
}

}  // namespace

const TClassInfo* TStepGrid::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TStepGrid, TWinControl>("TStepGrid", [](PropBuilder<TStepGrid>& b) { b.Peer(makeStepGridPeer); });
    return info;
}

TStepGrid::TStepGrid(TComponent* owner) : TWinControl(owner)
{
    // A click in the grid takes the focus, as in any grid: the cell editor a double click
    // opens then keeps it.
    SetTabStop(true);
    m_shown = sched::StepGridHeaders();
}

TStepGrid::~TStepGrid()
{
    // The peer goes while the rows and headers it reads through its grid pointer still exist; they
    // are destroyed once this body ends.
    DestroyPeerTree();
}

void TStepGrid::SetRows(std::vector<sched::StepGridRow> rows)
{
    m_rows = std::move(rows);
    // The current row is kept by number, not by step: with row 4 current, a list of four rows
    // resets it to -1, while one of six keeps 4.
    if (m_currentRow >= int(m_rows.size()))
        m_currentRow = -1;
    Changed(TPeerChange::Items);
}

bool TStepGrid::CanEditCell(int column) const
{
    return !m_readOnly && column >= 0 && column < sched::kStepGridColumns
           && sched::StepGridEditable(sched::StepGridHeaders().at(column));
}

void TStepGrid::CellEdited(int column, int row, const QString& text)
{
    if (row < 0 || row >= int(m_rows.size()) || !CanEditCell(column))
        return;
    // The current row is set before the handler runs, so a handler that asks for CurrentRow gets
    // the edited one. The typed text is not stored here; the rows change only if the handler
    // changes them.
    m_currentRow = row;
    if (OnCellValidate)
        OnCellValidate(column, row, text);
    Changed(TPeerChange::Items);
}

}  // namespace zentra
