/*
 * Shows a cube as a pivot table whose rows and columns the user can rearrange. m_map is the
 * arrangement, the two lists mirror it, and m_grid is the layout computed from cube and map. A
 * change in the lists goes through readLists into the map, a change made to the map by Swap goes
 * through fillLists into the lists, and both end in layOut, which refills the table. m_filling
 * marks the times when the lists are changed by code, so that readLists does not react to
 * half-done states.
 */
#include "reports/cube/cube_view.h"

#include "platform/base/exception.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace zentra::cube {

namespace {

// Single selection suits moveSelected, which moves just the current item. The move action makes a
// drag take the dimension out of its old list instead of copying it.
QListWidget* dimensionList(const QString& name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setFlow(QListView::LeftToRight);
    list->setFixedHeight(34);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

// The cube is held by reference and must outlive the view; the map is the view's own copy.
CubeView::CubeView(const Cube& cube, CubeMap map, QWidget* parent)
    : QWidget(parent), m_cube(cube), m_map(std::move(map))
{
    auto* layout = new QVBoxLayout(this);
    auto* areas = new QHBoxLayout;
    m_rows = dimensionList(QStringLiteral("rows"), this);
    m_columns = dimensionList(QStringLiteral("columns"), this);
    auto* toColumns = button(QStringLiteral("toColumns"), QStringLiteral("→"), this);
    auto* toRows = button(QStringLiteral("toRows"), QStringLiteral("←"), this);
    auto* swap = button(QStringLiteral("swap"), QStringLiteral("Swap"), this);
    auto* fold = button(QStringLiteral("fold"), QStringLiteral("Collapse"), this);
    auto* unfold = button(QStringLiteral("unfold"), QStringLiteral("Expand"), this);
    areas->addWidget(new QLabel(QStringLiteral("Rows"), this));
    areas->addWidget(m_rows, 1);
    areas->addWidget(toColumns);
    areas->addWidget(toRows);
    areas->addWidget(new QLabel(QStringLiteral("Columns"), this));
    areas->addWidget(m_columns, 1);
    areas->addWidget(swap);
    areas->addWidget(fold);
    areas->addWidget(unfold);
    layout->addLayout(areas);
    m_model = new QStandardItemModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("pivot"));
    m_table->setModel(m_model);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table, 1);

    connect(toColumns, &QPushButton::clicked, this, [this] { moveSelected(m_rows, m_columns); });
    connect(toRows, &QPushButton::clicked, this, [this] { moveSelected(m_columns, m_rows); });
    // fillLists silences readLists, so the table has to be laid out explicitly here.
    connect(swap, &QPushButton::clicked, this, [this] {
        m_map = Swapped(m_map);
        fillLists();
        layOut();
    });
    // A negative rowLevels means that all levels are open, so it is first turned into a number.
    // With 3 row dimensions, -1 becomes 2, the next click gives 1, and further clicks stay at 1.
    connect(fold, &QPushButton::clicked, this, [this] {
        const int open = m_map.rowLevels < 0 ? int(m_map.rows.size()) : m_map.rowLevels;
        m_map.rowLevels = std::max(1, open - 1);
        layOut();
    });
    // Opens all levels at once rather than one per click.
    connect(unfold, &QPushButton::clicked, this, [this] {
        m_map.rowLevels = -1;
        layOut();
    });
    // A dimension dropped on the other list, or moved by a button, changes the map.
    for (QListWidget* list : {m_rows, m_columns}) {
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, [this] { readLists(); });
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, [this] { readLists(); });
    }
    fillLists();
    layOut();
}

// Each item carries its dimension's index into m_cube.Dimensions() under UserRole. readLists
// depends on that index, since the display text alone would not identify the dimension.
void CubeView::fillLists()
{
    m_filling = true;
    for (auto [list, dimensions] : {std::pair{m_rows, &m_map.rows}, {m_columns, &m_map.columns}}) {
        list->clear();
        for (int d : *dimensions) {
            auto* item = new QListWidgetItem(m_cube.Dimensions()[std::size_t(d)].display, list);
            item->setData(Qt::UserRole, d);
        }
    }
    m_filling = false;
}

// Rewrites only the rows and columns of the map, in list order; rowLevels and the other fields
// stay as they are.
void CubeView::readLists()
{
    if (m_filling)
        return;
    for (auto [list, dimensions] : {std::pair{m_rows, &m_map.rows}, {m_columns, &m_map.columns}}) {
        dimensions->clear();
        for (int i = 0; i < list->count(); ++i)
            dimensions->push_back(list->item(i)->data(Qt::UserRole).toInt());
    }
    layOut();
}

// Between takeItem and addItem the dimension is in neither list. The flag holds readLists back
// during that gap, and one call afterwards lays the table out once. With nothing selected the
// method does nothing.
void CubeView::moveSelected(QListWidget* from, QListWidget* to)
{
    QListWidgetItem* item = from->currentItem();
    if (!item)
        return;
    m_filling = true;
    to->addItem(from->takeItem(from->row(item)));
    m_filling = false;
    readLists();
}

// If LayOut throws, the user gets a warning and the table keeps showing the last layout that
// succeeded.
void CubeView::layOut()
{
    try {
        m_grid = LayOut(m_cube, m_map);
    } catch (const Exception& e) {
        QMessageBox::warning(this, QStringLiteral("Cube"), e.message());
        return;
    }
    m_model->clear();
    // Spans are kept by the table and not by the model, so those of the previous layout are
    // cleared separately.
    m_table->clearSpans();
    m_model->setRowCount(m_grid.rowCount());
    m_model->setColumnCount(m_grid.columnCount());
    QFont bold = font();
    bold.setBold(true);
    for (int r = 0; r < m_grid.rowCount(); ++r)
        for (int c = 0; c < m_grid.columnCount(); ++c) {
            const GridCell& cell = m_grid.cell(r, c);
            // A covered cell lies under the span of another cell and needs no item.
            if (cell.kind == GridCell::Kind::Covered)
                continue;
            auto* item = new QStandardItem(cell.text);
            switch (cell.kind) {
            case GridCell::Kind::Value: item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
            case GridCell::Kind::Total:
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                item->setFont(bold);
                break;
            case GridCell::Kind::Empty: break;
            // The remaining kinds are drawn like headers: bold, centred and on the button colour.
            default:
                item->setFont(bold);
                item->setBackground(palette().color(QPalette::Button));
                item->setTextAlignment(Qt::AlignCenter);
                break;
            }
            m_model->setItem(r, c, item);
            // Spans are set only where a cell covers more than itself, because QTableView warns
            // about a span of one cell.
            if (cell.rowSpan > 1 || cell.columnSpan > 1)
                m_table->setSpan(r, c, cell.rowSpan, cell.columnSpan);
        }
    // Runs last, as the widths depend on the items just placed.
    m_table->resizeColumnsToContents();
}

}  // namespace zentra::cube
