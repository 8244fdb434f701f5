/*
 * Builds the screen of a cube report and turns the user's clicks into calls on m_form, which
 * supplies the cube, the map, the settings and the view title. The constructor creates the
 * controls and ends in Rebuild, which has to run again when the cube, its map or the settings
 * change. Rebuild brings the table page, the check marks and the view list in line with the form,
 * then redraws the chart or the text page only if it is on show. The chart, the text page,
 * printing and exporting take their data from m_form.Grid(). Printing, exporting, map files and
 * saved views run inside guarded, which turns exceptions into messages.
 */
#include "reports/cube/cube_report_widget.h"

#include "core/users/user_interaction.h"
#include "cube/cube_chart.h"
#include "cube/cube_export.h"
#include "cube/cube_map_xml.h"
#include "cube/cube_string_grid.h"
#include "cube/cube_view.h"
#include "platform/base/exception.h"
#include "reports/cube/cube_html_export.h"
#include "reports/cube/cube_print.h"
#include "reports/cube/cube_report_form.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

namespace zentra {

using namespace cube;

namespace {

// A cube's map is a few kilobytes; a file far larger is no map.
constexpr qint64 kMaxMapFileBytes = 4 << 20;

// Hands the button back so that the constructor can connect it later, after the pages exist.
QPushButton* addButton(const QString& name, const QString& caption, QWidget* parent, QBoxLayout* layout)
{
    QPushButton* b = NamedButton(name, caption, parent);
    layout->addWidget(b);
    return b;
}

}  // namespace

CubeReportWidget::CubeReportWidget(TPivotCubeForm& form, QWidget* parent) : QWidget(parent), m_form(form)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // makeMenus needs none of the controls created below, so it can run first. It must run before
    // Rebuild, which walks the m_settingToggles it fills.
    layout->setMenuBar(makeMenus());
    auto* commands = new QHBoxLayout;
    auto* saveReport = addButton(QStringLiteral("saveReport"), QStringLiteral("Save MI"), this, commands);
    auto* saveMap = addButton(QStringLiteral("saveMap"), QStringLiteral("Save map"), this, commands);
    auto* loadMap = addButton(QStringLiteral("loadMap"), QStringLiteral("Load map"), this, commands);
    auto* toExcel = addButton(QStringLiteral("exportExcel"), QStringLiteral("Excel"), this, commands);
    auto* toHtml = addButton(QStringLiteral("exportHtml"), QStringLiteral("HTML"), this, commands);
    auto* toPdf = addButton(QStringLiteral("exportPicture"), QStringLiteral("Picture (PDF)"), this, commands);
    m_totals = new QCheckBox(QStringLiteral("Totals"), this);
    m_totals->setObjectName(QStringLiteral("totals"));
    commands->addWidget(m_totals);
    commands->addStretch(1);
    commands->addWidget(new QLabel(QStringLiteral("View"), this));
    m_views = new QComboBox(this);
    m_views->setObjectName(QStringLiteral("views"));
    m_views->setEditable(true);
    // With NoInsert, pressing Enter on a typed title adds no entry. Entries come from fillViews
    // alone, and the typed text is read by saveView.
    m_views->setInsertPolicy(QComboBox::NoInsert);
    m_views->setMinimumContentsLength(16);
    commands->addWidget(m_views);
    auto* saveView = addButton(QStringLiteral("saveView"), QStringLiteral("Save view"), this, commands);
    auto* publish = addButton(QStringLiteral("publishView"), QStringLiteral("Publish View"), this, commands);
    layout->addLayout(commands);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_tablePage = new QWidget(m_pages);
    // The stack shows one widget at a time: the label while there is no cube, the pivot table once
    // Rebuild has added one.
    m_tableStack = new QStackedLayout(m_tablePage);
    m_inactive = new QLabel(QStringLiteral("The cube is not built"), m_tablePage);
    m_inactive->setAlignment(Qt::AlignCenter);
    m_tableStack->addWidget(m_inactive);
    m_pages->addTab(m_tablePage, QStringLiteral("Table"));

    auto* chartPage = new QWidget(m_pages);
    auto* chartLayout = new QVBoxLayout(chartPage);
    auto* chartSettings = new QHBoxLayout;
    chartSettings->addWidget(new QLabel(QStringLiteral("Serie type"), chartPage));
    m_seriesKind = new QComboBox(chartPage);
    m_seriesKind->setObjectName(QStringLiteral("serieType"));
    // RefreshChart passes the position in this list, not the caption, to CubeChartSpec. The order
    // is therefore part of the contract: Line is 0, Bar is 2, Pie is 6.
    m_seriesKind->addItems({QStringLiteral("Line"), QStringLiteral("Fast line"), QStringLiteral("Bar"),
                            QStringLiteral("Horizontal bar"), QStringLiteral("Area"), QStringLiteral("Point"),
                            QStringLiteral("Pie")});
    m_seriesKind->setCurrentIndex(2);
    chartSettings->addWidget(m_seriesKind);
    chartSettings->addWidget(new QLabel(QStringLiteral("Max series count"), chartPage));
    m_maxSeries = new QSpinBox(chartPage);
    m_maxSeries->setObjectName(QStringLiteral("maxSeries"));
    m_maxSeries->setRange(0, 1000);
    m_maxSeries->setValue(10);
    chartSettings->addWidget(m_maxSeries);
    m_legend = new QCheckBox(QStringLiteral("Legend"), chartPage);
    m_legend->setObjectName(QStringLiteral("legend"));
    m_legend->setChecked(true);
    chartSettings->addWidget(m_legend);
    auto* refresh = new QPushButton(QStringLiteral("Refresh data"), chartPage);
    refresh->setObjectName(QStringLiteral("refreshChart"));
    chartSettings->addWidget(refresh);
    chartSettings->addStretch(1);
    chartLayout->addLayout(chartSettings);
    m_chart = Charts().NewView(chartPage);
    m_chart->setObjectName(QStringLiteral("chart"));
    chartLayout->addWidget(m_chart, 1);
    m_pages->addTab(chartPage, QStringLiteral("Chart"));
    m_stringGrid = new QTableWidget(m_pages);
    m_stringGrid->setObjectName(QStringLiteral("stringGrid"));
    m_stringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_stringGrid->horizontalHeader()->hide();
    m_stringGrid->verticalHeader()->hide();
    m_pages->addTab(m_stringGrid, QStringLiteral("StringGrid"));
    layout->addWidget(m_pages, 1);

    connect(saveReport, &QPushButton::clicked, this,
            [this] { guarded(QStringLiteral("Save MI"), [this] { m_form.SaveCubeScript(); }); });
    connect(saveMap, &QPushButton::clicked, this, [this] { mapFile(true); });
    connect(loadMap, &QPushButton::clicked, this, [this] { mapFile(false); });
    connect(toExcel, &QPushButton::clicked, this, [this] { exportTo(QStringLiteral("xlsx")); });
    connect(toHtml, &QPushButton::clicked, this, [this] { exportTo(QStringLiteral("html")); });
    connect(toPdf, &QPushButton::clicked, this, [this] { exportTo(QStringLiteral("pdf")); });
    // One box drives two settings, the column totals and the row totals. The signal is clicked
    // rather than toggled, so the setChecked in Rebuild does not come back here as a change of
    // settings.
    connect(m_totals, &QCheckBox::clicked, this, [this](bool on) {
        GridSettings settings = m_form.Settings();
        settings[GridSetting::ColumnTotals] = settings[GridSetting::RowTotals] = on ? kTotalsAtEnd : kTotalsDisabled;
        m_form.SetSettings(settings);
    });
    // activated reports the user's choice and not changes made by code, so refilling the list in
    // fillViews loads no view. The title is captured as a copy, which stays valid even if the list
    // is refilled while the view loads.
    connect(m_views, &QComboBox::activated, this, [this](int index) {
        const QString title = m_views->itemText(index);
        guarded(QStringLiteral("Views"), [this, title] { m_form.LoadView(title); });
    });
    connect(saveView, &QPushButton::clicked, this, [this] { this->saveView(); });
    connect(publish, &QPushButton::clicked, this,
            [this] { guarded(QStringLiteral("Publish View"), [this] { m_form.PublishView(); }); });
    // The series type, the series limit and the legend box have no connections of their own. A
    // change to them shows at the next RefreshChart, from this button, a page switch, Rebuild or
    // an HTML export.
    connect(refresh, &QPushButton::clicked, this, [this] { RefreshChart(); });
    // Page numbers follow the addTab calls above: Table 0, Chart 1, StringGrid 2. Rebuild uses the
    // same numbers, so a page added in between must change both places. Connecting after the tabs
    // are added keeps the first addTab from triggering this.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            RefreshChart();
        else if (page == 2)
            fillStringGrid();
    });
    // Comes last because Rebuild touches the view list, the totals box, the pages and the menu
    // switches, which must all exist by now.
    Rebuild();
}

// The actions hold no state: they read the form's settings when triggered, change a copy and hand
// it back through SetSettings. Only the three check marks need syncing, which is why they are
// remembered in m_settingToggles.
QMenuBar* CubeReportWidget::makeMenus()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menus"));
    // Keeps the bar inside this widget on platforms that would otherwise move it to a menu bar
    // shared by the whole application.
    bar->setNativeMenuBar(false);
    QMenu* print = bar->addMenu(QStringLiteral("Print"));
    print->setObjectName(QStringLiteral("printMenu"));
    // Makes one handler per print mode. The mode is captured by value because the handler runs
    // long after printAs has returned.
    const auto printAs = [this](GridPrintMode mode) {
        return [this, mode] {
            if (!m_form.Cube())
                return;
            // An empty choice ends the command without printing.
            const std::optional<ReportPrintChoice> choice = AskReportPrintPages(QString());
            if (choice)
                guarded(QStringLiteral("Print"),
                        [&] { PrintCubeGrid(m_form.Grid(), *choice, m_form.Caption(), mode); });
        };
    };
    print->addAction(QStringLiteral("Print Black/Wihite"), this, printAs(GridPrintMode::BlackWhite));
    print->addAction(QStringLiteral("Print Flat"), this, printAs(GridPrintMode::Flat));
    print->addAction(QStringLiteral("Printe 'As Is'"), this, printAs(GridPrintMode::AsIs));

    QMenu* style = bar->addMenu(QStringLiteral("Style"));
    style->setObjectName(QStringLiteral("styleMenu"));
    for (const auto& [caption, look] : {std::pair{"Flat", GridLook::Flat}, std::pair{"Ctrl3D", GridLook::Ctrl3D},
                                        std::pair{"WinXP", GridLook::WinXP}, std::pair{"Mixed", GridLook::Mixed}})
        style->addAction(QString::fromLatin1(caption), this, [this, look] {
            GridSettings settings = m_form.Settings();
            ApplyGridLook(settings, look);
            m_form.SetSettings(settings);
        });
    style->addSeparator();
    for (const auto& [caption, setting] :
         {std::pair{"Show measures", GridSetting::ShowMeasureNames},
          std::pair{"Show views", GridSetting::ShowViewNames}, std::pair{"Grid lines", GridSetting::Lines}}) {
        QAction* toggle = style->addAction(QString::fromLatin1(caption));
        toggle->setCheckable(true);
        // toggled also fires when code changes the check mark, so Rebuild has to block the signal
        // while it syncs.
        connect(toggle, &QAction::toggled, this, [this, setting](bool on) {
            GridSettings settings = m_form.Settings();
            settings[setting] = on ? 1 : 0;
            m_form.SetSettings(settings);
        });
        m_settingToggles.emplace_back(toggle, setting);
    }
    return bar;
}

// Fills the text page afresh from the form's grid. Without a cube it returns and leaves the page
// as it is.
void CubeReportWidget::fillStringGrid()
{
    if (!m_form.Cube())
        return;
    // Widths are measured in the table's own font, so that the fitted texts match what is drawn.
    const QFontMetrics metrics(m_stringGrid->font());
    const std::vector<QStringList> rows =
        StringGridRows(m_form.Grid(), [&](const QString& text) { return metrics.horizontalAdvance(text); });
    // clear drops the items but keeps the dimensions, so both counts are set again. The column
    // count is taken from the first row: 3 rows of 4 texts give a 3 by 4 table with 12 items, and
    // no rows give 0 columns.
    m_stringGrid->clear();
    m_stringGrid->setRowCount(int(rows.size()));
    m_stringGrid->setColumnCount(rows.empty() ? 0 : int(rows.front().size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < rows[std::size_t(r)].size(); ++c)
            m_stringGrid->setItem(r, c, new QTableWidgetItem(rows[std::size_t(r)][c]));
    m_stringGrid->resizeColumnsToContents();
}

// Catches std::exception and what derives from it; other thrown types pass through. The message is
// the command's name, a blank and the exception's text read as UTF-8.
template <class F>
void CubeReportWidget::guarded(const QString& what, F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), what + u' ' + QString::fromUtf8(e.what()));
    }
}

// Without a cube only the label is brought up and the rest is left alone. m_viewCube is compared
// as an address to tell a new cube from a new map on the same one.
void CubeReportWidget::Rebuild()
{
    const cube::Cube* cube = m_form.Cube();
    if (!cube) {
        m_tableStack->setCurrentWidget(m_inactive);
        return;
    }
    // A new cube gets a new table; a new map or new settings are laid out on the old one.
    if (!m_view || m_viewCube != cube) {
        // Deleting the old view also takes it out of the stack. The first time m_view is null and
        // the delete does nothing.
        delete m_view;
        m_view = new CubeView(*cube, m_form.Map(), m_tablePage);
        m_viewCube = cube;
        m_tableStack->addWidget(m_view);
        // Carries the user's changes in the table back to the form. The callback belongs to the
        // view, so a new view needs it set again.
        m_view->mapChanged = [this](const CubeMap& map) { m_form.SetMap(map); };
    } else {
        m_view->setMap(m_form.Map());
    }
    m_tableStack->setCurrentWidget(m_view);
    m_view->table()->setShowGrid(m_form.Settings()[GridSetting::Lines] != 0);
    m_totals->setChecked(m_form.Map().totals);
    for (const auto& [toggle, setting] : m_settingToggles) {
        // Without the blocker, setChecked would emit toggled and write the settings back to the
        // form in the middle of reading them.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(m_form.Settings()[setting] != 0);
    }
    fillViews();
    // A hidden page is not redrawn here; currentChanged does that when the user turns to it.
    if (m_pages->currentIndex() == 1)
        RefreshChart();
    else if (m_pages->currentIndex() == 2)
        fillStringGrid();
}

// Reloads the saved titles and puts the form's view title back into the edit field. Without a
// session or a form name the list stays empty, but the title is still shown.
void CubeReportWidget::fillViews()
{
    TZThread* session = m_form.Session();
    const QString typed = m_form.ViewTitle;
    m_views->clear();
    if (session && !m_form.FormName().isEmpty())
        guarded(QStringLiteral("Views"), [&] { m_views->addItems(SavedViewTitles(*session, m_form.FormName())); });
    // findText gives -1 for a title that is not in the list, and setCurrentIndex then empties the
    // edit field. That is why the text is set after the index and not before.
    m_views->setCurrentIndex(m_views->findText(typed));
    m_views->setEditText(typed);
}

void CubeReportWidget::RefreshChart()
{
    if (!m_form.Cube())
        return;
    const CubeChartData data = ChartDataOf(m_form.Grid(), m_maxSeries->value());
    Charts().Show(m_chart, CubeChartSpec(data, m_seriesKind->currentIndex(), m_legend->isChecked()));
}

// The kind serves both as the default file extension and as the choice of exporter. What is
// neither "xlsx" nor "html" is written as PDF.
void CubeReportWidget::exportTo(const QString& kind)
{
    if (!m_form.Cube())
        return;
    FileQuestion question;
    question.Save = true;
    question.Title = QStringLiteral("Export");
    question.DefaultExt = kind;
    question.Filter = kind == u"xlsx"   ? QStringLiteral("Excel workbooks (*.xlsx)")
                      : kind == u"html" ? QStringLiteral("HTML pages (*.html)")
                                        : QStringLiteral("PDF files (*.pdf)");
    const std::optional<QString> path = UserAtScreen().ChooseFile(question);
    if (!path)
        return;
    guarded(QStringLiteral("Export"), [&] {
        const CubeGrid grid = m_form.Grid();
        if (kind == u"xlsx")
            ExportCubeGrid(grid, *path, QStringLiteral("Export to Excel demo"));
        else if (kind == u"html") {
            // The picture is grabbed from the chart widget, which may show an older layout or
            // nothing yet if its page was not opened. Redrawing first makes the picture agree with
            // the exported grid.
            RefreshChart();
            ExportCubeHtml(grid, *path, m_form.Caption(), m_chart->grab().toImage());
        } else
            ExportCubePdf(grid, *path, m_form.Caption());
    });
}

// The question's title also opens the error message. Loading accepts up to 4 << 20 = 4194304
// bytes; a file one byte larger is refused before its content is read.
void CubeReportWidget::mapFile(bool save)
{
    const cube::Cube* cube = m_form.Cube();
    if (!cube)
        return;
    FileQuestion question;
    question.Save = save;
    question.Title = save ? QStringLiteral("Save map") : QStringLiteral("Load map");
    question.DefaultExt = QStringLiteral("zcd");
    question.Filter = save ? QStringLiteral("Pivotcube maps (*.zcd)") : QStringLiteral("Saved cube maps (*.zcd)");
    const std::optional<QString> path = UserAtScreen().ChooseFile(question);
    if (!path)
        return;
    guarded(question.Title, [&] {
        QFile file(*path);
        if (save) {
            // Truncate replaces the old content of an existing file. Path and error text go into
            // one arg call, so a "%2" within the path is not itself replaced.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(WriteMapXml(*cube, m_form.Map())) < 0)
                throw Exception(QStringLiteral("\"%1\" cannot be written: %2").arg(*path, file.errorString()));
            return;
        }
        // A map file is the user's own, but it may come from anywhere: it is read bounded.
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxMapFileBytes)
            throw Exception(QStringLiteral("\"%1\" cannot be read as a map").arg(*path));
        // The map is read against the current cube into a local. If reading throws, SetMap is not
        // reached and the form keeps its map.
        CubeMap map = ReadMapXml(*cube, file.readAll());
        // The totals choice stays as the user has it now, whatever the file says.
        map.totals = m_form.Map().totals;
        m_form.SetMap(std::move(map));
        Rebuild();
    });
}

// Blanks around the title are cut off, so a title of blanks alone counts as empty and is refused.
void CubeReportWidget::saveView()
{
    const QString title = m_views->currentText().trimmed();
    if (title.isEmpty()) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QStringLiteral("Give the view a title"));
        return;
    }
    guarded(QStringLiteral("Save view"), [&] {
        m_form.SaveView(title);
        // Inside the guard, so the list is reloaded only after SaveView has returned without an
        // exception.
        fillViews();
    });
}

}  // namespace zentra
