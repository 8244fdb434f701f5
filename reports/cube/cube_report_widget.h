#pragma once
// What a cube report form shows: a row of the report's commands (save the report file,
// save or load the map as a file, export to a workbook, a page or a PDF picture, totals,
// and the saved views: pick one to
// apply it, type a title and save, publish the view applied last), and three pages, the
// pivot table (cube_view.h), its chart (cube_chart.h) with the chart's settings and
// "Refresh data", and "StringGrid", the table as fitted texts (cube_string_grid.h). Its
// menus: "Print" (black and white, flat or as shown, cube_print.h) and "Style" (the
// cells' looks "Flat", "Ctrl3D", "WinXP" and "Mixed", and the switches "Show measures",
// "Show views" and "Grid lines"), each kept in the table's settings and saved with a view.

#include "cube/cube_view_settings.h"

#include <QWidget>

#include <utility>
#include <vector>

class QAction;
class QMenuBar;
class QTableWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedLayout;
class QTabWidget;

namespace zentra {

class TPivotCubeForm;

namespace cube {
class CubeView;
}

class CubeReportWidget : public QWidget {
public:
    CubeReportWidget(TPivotCubeForm& form, QWidget* parent);

    // The cube, its map or the settings changed: the pages follow.
    void Rebuild();
    cube::CubeView* view() const { return m_view; }
    QTabWidget* pages() const { return m_pages; }
    // The chart view (a QChartView of the chart module).
    QWidget* chart() const { return m_chart; }
    // Draws the chart from the table as it is laid out now.
    void RefreshChart();

private:
    QMenuBar* makeMenus();
    void fillStringGrid();
    void fillViews();
    void exportTo(const QString& kind);
    // The map written to, or read from, a file the user names (".zcd").
    void mapFile(bool save);
    void saveView();
    // Runs a command of the user's; its failure is told to the user, never raised.
    template <class F>
    void guarded(const QString& what, F f);

    TPivotCubeForm& m_form;
    QTabWidget* m_pages;
    QWidget* m_tablePage;
    QStackedLayout* m_tableStack;
    QLabel* m_inactive;
    cube::CubeView* m_view = nullptr;
    const void* m_viewCube = nullptr;  // the cube m_view was made for
    QComboBox* m_views;
    QCheckBox* m_totals;
    QComboBox* m_seriesKind;
    QSpinBox* m_maxSeries;
    QCheckBox* m_legend;
    QWidget* m_chart;
    QTableWidget* m_stringGrid;
    std::vector<std::pair<QAction*, cube::GridSetting>> m_settingToggles;
};

}  // namespace zentra
