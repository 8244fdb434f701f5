#pragma once
// The pivot table of a cube on screen: the dimensions on the rows and on the columns in
// two lists (a dimension is dragged from one to the other, or moved with the arrow
// buttons), the table below with its spanning headers, totals and measures, and buttons
// that swap rows and columns and fold or unfold the innermost open row level. Every change
// lays the table out again from the cube; the cube itself is not rebuilt.

#include "reports/cube/cube_grid.h"

#include <QWidget>

class QListWidget;
class QStandardItemModel;
class QTableView;

namespace zentra::cube {

class CubeView : public QWidget {
public:
    CubeView(const Cube& cube, CubeMap map, QWidget* parent = nullptr);

    const CubeMap& map() const { return m_map; }
    const CubeGrid& grid() const { return m_grid; }
    QTableView* table() const { return m_table; }
    QStandardItemModel* model() const { return m_model; }

private:
    void layOut();
    void readLists();
    void fillLists();
    void moveSelected(QListWidget* from, QListWidget* to);

    const Cube& m_cube;
    CubeMap m_map;
    CubeGrid m_grid;
    QListWidget* m_rows;
    QListWidget* m_columns;
    QTableView* m_table;
    QStandardItemModel* m_model;
    bool m_filling = false;
};

}  // namespace zentra::cube
