#pragma once
// The pivot table of a cube on screen: three areas of dimensions above the table (rows,
// columns and filters; a dimension is dragged by the mouse from one area to another, or
// moved between rows and columns with the arrow buttons), a choice of the one item a
// selected filter dimension is read at, and the table with its spanning headers, totals
// and measures; buttons swap rows and columns and fold or unfold the innermost open row
// level. Every change lays the table out again from the cube (the cube is not rebuilt)
// and is told to `mapChanged`.
//
// The drag is the areas' own: a press on a dimension, a move beyond the drag distance and
// a release over another area (or another place in the same one) moves it there.

#include "cube/cube_grid.h"

#include <QListWidget>
#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace zentra::cube {

// A push button named for the tests and scripts that find it by name.
QPushButton* NamedButton(const QString& name, const QString& caption, QWidget* parent);

class DimensionArea : public QListWidget {
public:
    DimensionArea(const QString& name, QWidget* parent);
    // A dimension released at a point of the screen after a drag.
    std::function<void(int dimension, QPoint global)> dropped;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QListWidgetItem* m_pressed = nullptr;
    QPoint m_pressAt;
    bool m_dragging = false;
};

class CubeView : public QWidget {
public:
    CubeView(const Cube& cube, CubeMap map, QWidget* parent = nullptr);

    const CubeMap& map() const { return m_map; }
    void setMap(CubeMap map);
    const CubeGrid& grid() const { return m_grid; }
    QTableView* table() const { return m_table; }
    QStandardItemModel* model() const { return m_model; }
    DimensionArea* area(Placement placement) const;
    DimensionArea* filterArea() const { return m_filters; }

    std::function<void(const CubeMap&)> mapChanged;

private:
    void layOut();
    void fillLists();
    void fillFilterItems();
    void moveSelected(QListWidget* from, QListWidget* to);
    void drop(int dimension, QPoint global);
    // The map's list for an area, none for the filters.
    std::vector<int>* sideOf(const QListWidget* list);

    const Cube& m_cube;
    CubeMap m_map;
    CubeMap m_laidOut;  // the map of the table on screen, taken back when a change is refused
    CubeGrid m_grid;
    DimensionArea* m_rows;
    DimensionArea* m_columns;
    DimensionArea* m_filters;
    QComboBox* m_filterItem;
    QTableView* m_table;
    QStandardItemModel* m_model;
    bool m_filling = false;
};

}  // namespace zentra::cube
