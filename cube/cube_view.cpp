/*
 * Shows a cube as a pivot table and lets the user rearrange it. The state is m_map: a handler
 * edits it, calls fillLists when dimensions may have moved, and then layOut, which computes the
 * grid, fills the table and tells mapChanged. m_laidOut holds the last map that could be laid out,
 * so a refused change can be undone. The areas only recognise a drag and report it through
 * `dropped`; CubeView decides what it means.
 */
#include "cube/cube_view.h"

#include "platform/base/exception.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

namespace zentra::cube {

QPushButton* NamedButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

namespace {

// A dimension that is not in the list leaves it as it is, so drop() can call this for both sides
// without asking where the dimension came from.
void erase(std::vector<int>& dimensions, int dimension)
{
    dimensions.erase(std::remove(dimensions.begin(), dimensions.end(), dimension), dimensions.end());
}

}  // namespace

DimensionArea::DimensionArea(const QString& name, QWidget* parent) : QListWidget(parent)
{
    setObjectName(name);
    setFlow(QListView::LeftToRight);
    setFixedHeight(34);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own drag and drop stays off, so that it does not compete with the mouse handlers below,
    // which follow the drag themselves.
    setDragDropMode(QAbstractItemView::NoDragDrop);
}

// Remembers what was pressed and where. A press on empty space or with another button leaves
// m_pressed null, which makes the following move and release do nothing beyond the base class's
// work.
void DimensionArea::mousePressEvent(QMouseEvent* event)
{
    QListWidget::mousePressEvent(event);
    m_pressed = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    m_pressAt = event->position().toPoint();
    m_dragging = false;
}

// Starts the drag once the pointer is far enough from the press, so a slightly shaky click still
// only selects. The base class is not called, which keeps its own selecting by mouse movement out
// of the drag.
void DimensionArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    if (!m_dragging
        && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
}

void DimensionArea::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    const bool wasDragging = m_dragging && m_pressed;
    // The dimension is read and the drag state reset before `dropped` is called: its handler
    // refills the lists, which deletes the item m_pressed points to.
    const int dimension = m_pressed ? m_pressed->data(Qt::UserRole).toInt() : -1;
    m_pressed = nullptr;
    m_dragging = false;
    viewport()->unsetCursor();
    // The point is passed in screen coordinates because Qt sends the release to the area that was
    // pressed, even when the pointer is over another one.
    if (wasDragging && dropped)
        dropped(dimension, viewport()->mapToGlobal(event->position().toPoint()));
}

// The cube is held by reference and must outlive the view. mapChanged is still empty during the
// first layOut here, so the owner isn't told of the initial layout.
CubeView::CubeView(const Cube& cube, CubeMap map, QWidget* parent)
    : QWidget(parent), m_cube(cube), m_map(std::move(map))
{
    auto* layout = new QVBoxLayout(this);
    auto* areas = new QHBoxLayout;
    m_rows = new DimensionArea(QStringLiteral("rows"), this);
    m_columns = new DimensionArea(QStringLiteral("columns"), this);
    m_filters = new DimensionArea(QStringLiteral("filters"), this);
    m_filterItem = new QComboBox(this);
    m_filterItem->setObjectName(QStringLiteral("filterItem"));
    m_filterItem->setMinimumContentsLength(12);
    auto* toColumns = NamedButton(QStringLiteral("toColumns"), QStringLiteral("→"), this);
    auto* toRows = NamedButton(QStringLiteral("toRows"), QStringLiteral("←"), this);
    auto* swap = NamedButton(QStringLiteral("swap"), QStringLiteral("Swap"), this);
    auto* fold = NamedButton(QStringLiteral("fold"), QStringLiteral("Collapse"), this);
    auto* unfold = NamedButton(QStringLiteral("unfold"), QStringLiteral("Expand"), this);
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
    auto* filterLine = new QHBoxLayout;
    filterLine->addWidget(new QLabel(QStringLiteral("Filters"), this));
    filterLine->addWidget(m_filters, 1);
    filterLine->addWidget(m_filterItem);
    layout->addLayout(filterLine);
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
    connect(swap, &QPushButton::clicked, this, [this] {
        m_map = Swapped(m_map);
        fillLists();
        layOut();
    });
    connect(fold, &QPushButton::clicked, this, [this] {
        // A negative rowLevels means every level is open, so it is turned into a count first. With
        // three row dimensions, -1 becomes 2, then 1, and stays at 1.
        const int open = m_map.rowLevels < 0 ? int(m_map.rows.size()) : m_map.rowLevels;
        m_map.rowLevels = std::max(1, open - 1);
        layOut();
    });
    connect(unfold, &QPushButton::clicked, this, [this] {
        m_map.rowLevels = -1;
        layOut();
    });
    for (DimensionArea* area : {m_rows, m_columns, m_filters})
        area->dropped = [this](int dimension, QPoint global) { drop(dimension, global); };
    connect(m_filters, &QListWidget::currentRowChanged, this, [this] { fillFilterItems(); });
    // `activated` comes only from the user's choice, not from setCurrentIndex. Entry 0 is "(All)",
    // so item i of the cube stands at index i + 1: choosing index 3 filters by item 2.
    connect(m_filterItem, &QComboBox::activated, this, [this](int index) {
        QListWidgetItem* selected = m_filters->currentItem();
        if (!selected || m_filling)
            return;
        m_map.filters[selected->data(Qt::UserRole).toInt()] = index <= 0 ? Cube::kAll : index - 1;
        layOut();
    });
    fillLists();
    layOut();
}

// If the new map cannot be laid out, layOut warns and puts the last laid out map back, so map()
// may not return what was passed in.
void CubeView::setMap(CubeMap map)
{
    m_map = std::move(map);
    fillLists();
    layOut();
}

// Placement::None gives the filter area, where the dimensions on neither side stand.
DimensionArea* CubeView::area(Placement placement) const
{
    return placement == Placement::Rows ? m_rows : placement == Placement::Columns ? m_columns : m_filters;
}

// The result points into m_map, so changing the list through it changes the map itself.
std::vector<int>* CubeView::sideOf(const QListWidget* list)
{
    return list == m_rows ? &m_map.rows : list == m_columns ? &m_map.columns : nullptr;
}

// Brings the map's filters into line with its sides and then rebuilds the three lists from it. It
// must run after any change to the sides, and before layOut, so that the table is computed from
// the completed map.
void CubeView::fillLists()
{
    m_filling = true;
    // Every dimension on neither side stands in the filter area, read at every item
    // unless the map filters it.
    for (std::size_t d = 0; d < m_cube.Dimensions().size(); ++d) {
        // A dimension placed on a side loses its filter, and try_emplace adds a missing one
        // without touching an item already chosen. A map given with incomplete filters is
        // completed this way.
        const int dimension = int(d);
        const bool placed = std::count(m_map.rows.begin(), m_map.rows.end(), dimension) > 0
                            || std::count(m_map.columns.begin(), m_map.columns.end(), dimension) > 0;
        if (placed)
            m_map.filters.erase(dimension);
        else
            m_map.filters.try_emplace(dimension, Cube::kAll);
    }
    std::vector<int> filtered;
    for (const auto& entry : m_map.filters)
        filtered.push_back(entry.first);
    for (auto [list, dimensions] :
         {std::pair{m_rows, &m_map.rows}, {m_columns, &m_map.columns}, {m_filters, &filtered}}) {
        list->clear();
        for (int d : *dimensions) {
            // Constructing the item with the list as parent appends it, and the list owns it. The
            // dimension's index travels in UserRole, so two dimensions with the same display text
            // stay distinct.
            auto* item = new QListWidgetItem(m_cube.Dimensions()[std::size_t(d)].display, list);
            item->setData(Qt::UserRole, d);
        }
    }
    m_filling = false;
    fillFilterItems();
}

// Offers the items of the selected filter dimension and shows the one the map holds; with none
// selected the box is empty and disabled. A missing or negative filter shows as "(All)", and item
// i at index i + 1, the reverse of the `activated` handler.
void CubeView::fillFilterItems()
{
    m_filling = true;
    m_filterItem->clear();
    if (QListWidgetItem* selected = m_filters->currentItem()) {
        const int d = selected->data(Qt::UserRole).toInt();
        m_filterItem->addItem(QStringLiteral("(All)"));
        m_filterItem->addItems(m_cube.Items(d));
        const auto found = m_map.filters.find(d);
        m_filterItem->setCurrentIndex(found == m_map.filters.end() || found->second < 0 ? 0 : found->second + 1);
    }
    m_filterItem->setEnabled(m_filters->currentItem() != nullptr);
    m_filling = false;
}

// Both lists must be the rows or the columns: sideOf gives null for the filters, and it is
// dereferenced here. The dimension goes to the end of the other side, and nothing happens when
// none is selected.
void CubeView::moveSelected(QListWidget* from, QListWidget* to)
{
    QListWidgetItem* item = from->currentItem();
    if (!item)
        return;
    const int dimension = item->data(Qt::UserRole).toInt();
    erase(*sideOf(from), dimension);
    sideOf(to)->push_back(dimension);
    fillLists();
    layOut();
}

void CubeView::drop(int dimension, QPoint global)
{
    DimensionArea* target = nullptr;
    // Each area tests the point in its own coordinates; a release outside all three changes
    // nothing.
    for (DimensionArea* area : {m_rows, m_columns, m_filters})
        if (area->rect().contains(area->mapFromGlobal(global)))
            target = area;
    if (!target || dimension < 0)
        return;
    // The place among the target's dimensions: before the one under the point, else last.
    QListWidgetItem* under = target->itemAt(target->viewport()->mapFromGlobal(global));
    // The place is kept as a dimension, not as a position, because the erasing below shifts
    // positions. With rows {0, 1, 2}, dropping 0 on 2 leaves {1, 2} and inserts before 2, giving
    // {1, 0, 2}. A dimension dropped on itself is no longer found and goes last, as with -1.
    const int before = under ? under->data(Qt::UserRole).toInt() : -1;
    erase(m_map.rows, dimension);
    erase(m_map.columns, dimension);
    if (std::vector<int>* side = sideOf(target)) {
        m_map.filters.erase(dimension);
        const auto at = std::find(side->begin(), side->end(), before);
        side->insert(at, dimension);
    } else {
        // Keeps the chosen item when a filter dimension is dropped within the filter area again.
        m_map.filters.try_emplace(dimension, Cube::kAll);
    }
    // A side left with fewer levels than were open shows them all.
    if (m_map.rowLevels > int(m_map.rows.size()))
        m_map.rowLevels = -1;
    if (m_map.columnLevels > int(m_map.columns.size()))
        m_map.columnLevels = -1;
    fillLists();
    layOut();
}

void CubeView::layOut()
{
    try {
        // When LayOut raises, the assignment does not happen, so m_grid still matches the table on
        // screen. That is why the handler refills only the lists.
        m_grid = LayOut(m_cube, m_map);
    } catch (const Exception& e) {
        // The change is taken back: the areas show again what the table shows.
        m_map = m_laidOut;
        fillLists();
        QMessageBox::warning(this, QStringLiteral("Cube"), e.message());
        return;
    }
    m_laidOut = m_map;
    // Spans belong to the table view, not to the model, so clearing the model alone would leave
    // the old ones over the new cells.
    m_model->clear();
    m_table->clearSpans();
    m_model->setRowCount(m_grid.rowCount());
    m_model->setColumnCount(m_grid.columnCount());
    QFont bold = font();
    bold.setBold(true);
    for (int r = 0; r < m_grid.rowCount(); ++r)
        for (int c = 0; c < m_grid.columnCount(); ++c) {
            // Covered cells get no item: the spanning cell's setSpan lays it over them.
            const GridCell& cell = m_grid.cell(r, c);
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
            default:
                item->setFont(bold);
                item->setBackground(palette().color(QPalette::Button));
                item->setTextAlignment(Qt::AlignCenter);
                break;
            }
            m_model->setItem(r, c, item);
            // Set only for real spans, since QTableView refuses a span of a single cell with a
            // warning.
            if (cell.rowSpan > 1 || cell.columnSpan > 1)
                m_table->setSpan(r, c, cell.rowSpan, cell.columnSpan);
        }
    m_table->resizeColumnsToContents();
    // Reached only after a successful layout, so the listener is not given a refused map.
    if (mapChanged)
        mapChanged(m_map);
}

}  // namespace zentra::cube
