/*
 * Turns chosen columns of a data list into a bar chart. ListChartColumns gathers the columns in
 * the order they are added, CollectChartData reads the rows once and sums them per category, and
 * ListChartWindow builds a chart view from the result. The order matters: the first column names
 * the categories, later ones can only supply values.
 */
#include "controls/list_chart.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/chart_module.h"
#include "platform/ui/window_placement.h"

#include <QHash>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <numeric>

namespace zentra {

namespace {

// Decides which columns become value sets; a column with another type code is left out without
// notice.
bool holdsNumbers(const db::Field& field)
{
    switch (field.typeCode()) {
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 14:
    case 25: return true;
    default: return false;
    }
}

}  // namespace

void ListChartColumns::Start()
{
    collecting = true;
    fieldNumbers.clear();
    fields.clear();
    captions.clear();
}

// The three lists grow together, so one index fits all of them. A repeated field changes none.
bool ListChartColumns::Add(int fieldNumber, const QString& field, const QString& caption)
{
    if (std::find(fieldNumbers.begin(), fieldNumbers.end(), fieldNumber) != fieldNumbers.end())
        return false;
    fieldNumbers.push_back(fieldNumber);
    fields << field;
    captions << caption;
    return true;
}

ListChartData CollectChartData(db::Dataset& rows, const ListChartColumns& columns, int maxCategories)
{
    ListChartData data;
    // Without columns or open rows the result has no categories and no sets.
    if (columns.Count() == 0 || !rows.isActive())
        return data;
    const int categoryField = columns.fieldNumbers[0];
    data.categoryCaption = columns.captions[0];
    std::vector<int> valueFields;
    for (int i = 1; i < columns.Count(); ++i) {
        const int n = columns.fieldNumbers[size_t(i)];
        if (n >= 0 && n < rows.fieldCount() && holdsNumbers(rows.field(n))) {
            valueFields.push_back(n);
            data.setNames << columns.captions[i];
        }
    }
    // With no usable value column, each row adds 1 to a single set.
    const bool counting = valueFields.empty();
    if (counting)
        data.setNames << QStringLiteral("Records");
    const size_t sets = size_t(data.setNames.size());

    // One pass over the rows; only the sums per category are held.
    QHash<QString, size_t> indexOf;
    QStringList names;
    std::vector<std::vector<double>> sums(sets);
    // The loop moves the current record; a number of 0 or less means there is none to return to.
    const int remembered = rows.recNo();
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString category = categoryField < rows.fieldCount() ? rows.field(categoryField).asString() : QString();
        auto it = indexOf.find(category);
        if (it == indexOf.end()) {
            it = indexOf.insert(category, size_t(names.size()));
            names << category;
            // Every set gets a zero for the new category, so positions in names and in each set
            // stay the same.
            for (auto& s : sums)
                s.push_back(0);
        }
        for (size_t s = 0; s < sets; ++s)
            sums[s][*it] += counting ? 1.0 : rows.field(valueFields[s]).asFloat();
    }
    if (remembered > 0)
        rows.setRecNo(remembered);

    // Sorts positions instead of data, so names and sums stay matched. Equal sums keep the order
    // in which the categories first appeared.
    std::vector<size_t> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sums[0][a] > sums[0][b]; });
    // At least one category is kept. With 25 categories and a limit of 20, the 5 smallest by the
    // first set are summed, which makes 21 entries.
    const size_t kept = std::min(order.size(), size_t(std::max(maxCategories, 1)));
    data.values.assign(sets, {});
    for (size_t k = 0; k < kept; ++k) {
        data.categories << (names[int(order[k])].isEmpty() ? QStringLiteral("(none)") : names[int(order[k])]);
        for (size_t s = 0; s < sets; ++s)
            data.values[s].push_back(sums[s][order[k]]);
    }
    if (kept < order.size()) {
        data.categories << QStringLiteral("Other");
        for (size_t s = 0; s < sets; ++s) {
            double rest = 0;
            for (size_t k = kept; k < order.size(); ++k)
                rest += sums[s][order[k]];
            data.values[s].push_back(rest);
        }
    }
    return data;
}

ListChartWindow::ListChartWindow(const ListChartData& data, const QString& title) : m_data(data)
{
    ChartSpec chart;
    chart.title = title;
    ChartSeries bars{ChartSeries::Bar};
    // Starts at 0, so negative sums do not affect the axis. A largest value of 200 gives a range
    // of 0 to 220; without a positive value it is 0 to 1.
    double top = 0;
    for (int s = 0; s < data.setNames.size(); ++s) {
        bars.sets.push_back({data.setNames[s], data.values[size_t(s)]});
        for (double v : data.values[size_t(s)])
            top = std::max(top, v);
    }
    chart.series.push_back(std::move(bars));
    chart.axes.push_back({.side = Qt::AlignBottom, .categories = data.categories, .title = data.categoryCaption});
    // Whole steps, so the labels say what the grid lines mean.
    chart.axes.push_back({.side = Qt::AlignLeft,
                          .range = std::pair(0.0, top > 0 ? top * 1.1 : 1),
                          .niceNumbers = true,
                          .labelFormat = QStringLiteral("%g")});
    chart.legend = data.setNames.size() > 0;
    chart.legendSide = Qt::AlignBottom;

    // The view has no parent widget, so m_view alone owns it, and Window hands out a pointer that
    // ends with this object.
    m_view.reset(Charts().NewView(nullptr));
    Charts().Show(m_view.get(), chart);
    m_view->setWindowTitle(title);
    m_view->resize(800, 500);
}

// Defined here because unique_ptr needs the complete QWidget, which the header only declares.
ListChartWindow::~ListChartWindow() = default;

QWidget* ListChartWindow::Window() const
{
    return m_view.get();
}

// A tool window of the list's window: in front of it, centred on it, inside the screen.
void ListChartWindow::Show()
{
    ShowToolWindow(m_view.get());
}

QImage ListChartWindow::Render(QSize size) const
{
    // Resizes the real view, which keeps this size afterwards.
    m_view->resize(size);
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    m_view->render(&painter);
    return image;
}

}  // namespace zentra
