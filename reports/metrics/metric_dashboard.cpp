/*
 * Shows metrics as a folding list and opens the window that holds it. Configure stores the
 * settings and calls load, which asks the server through m_request, keeps the answer in m_rows and
 * makes one top-level item per row in the same order, with one child held ready for the detail.
 * Unfolding an item leads to open, which fills that child with a chart or a nested dashboard and
 * refreshes it on later unfoldings. An item's position is its index in m_rows, so the list and the
 * vector have to change together. Moving the period of one chart comes back here and redraws the
 * opened ones.
 */
#include "reports/metrics/metric_dashboard.h"

#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/ui/window_placement.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QProgressBar>
#include <QTreeWidget>

namespace zentra {

namespace {

constexpr int kColumns = 7;
constexpr int kDetailHeight = 350;

// The circle is set 1.5 in from the edge so that its outline is not cut off: a pen 1.5 wide
// reaches 0.75 beyond the rectangle, from 0.75 to 17.25 within the 18 pixels.
QIcon statusLight(const QColor& colour)
{
    QPixmap picture(18, 18);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(Qt::lightGray), 1.5));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(1.5, 1.5, 15, 15));
    return QIcon(picture);
}

// Gives null when the session has no application or the application no schema, so callers test the
// result before using it.
const TSTable* knownTable(const TZThread& session, const QString& name)
{
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    return schema ? schema->FindTable(name) : nullptr;
}

}  // namespace

// The session is kept by reference and has to outlive the dashboard. The request is kept as well,
// since charts and nested dashboards are given copies of it.
MetricDashboard::MetricDashboard(MetricRequest request, TZThread& session, QWidget* parent)
    : QWidget(parent), m_request(std::move(request)), m_session(session)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("right_list"));
    m_list->setColumnCount(kColumns);
    m_list->setRootIsDecorated(true);
    m_list->setUniformRowHeights(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_list);
    connect(m_list, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { open(item); });
}

void MetricDashboard::Configure(const QStringList& values)
{
    if (values.size() < 6)
        throw Exception(QStringLiteral("A metric dashboard needs six settings, not %1").arg(values.size()));
    // The mode is checked before a member changes, so a refused setting leaves the dashboard with
    // its earlier settings and rows.
    const std::optional<MetricDataMode> mode = MetricDataModeOf(values[0]);
    if (!mode)
        throw Exception(QStringLiteral("\"%1\" is not a data mode of the metrics").arg(values[0]));
    m_mode = *mode;
    m_table = values[3];
    m_record = values[4];
    m_metric = values[5];
    load();
}

void MetricDashboard::load()
{
    // A record's metrics without a record: nothing to ask.
    if (m_mode == MetricDataMode::Entity && m_record.isEmpty())
        return;
    m_list->clear();
    // The word is picked by the enumerator's number, so the order here has to follow the order of
    // MetricDataMode.
    const QString modeWord = QStringList{"PERSONAL_MODE", "ALL_MODE", "ENTITY_MODE", "ANALYTIC_MODE"}[int(m_mode)];
    // The server reads these by position: mode at 4, table at 5, record at 6 and metric at 7.
    const CommandReply reply =
        m_request({m_session.SessionKey, QStringLiteral("GetMetricData"), QStringLiteral("synch"), m_session.UserKey,
                   modeWord, m_table, m_record, m_metric});
    // A missing reply, or one that is not a "return_info", is handled as a reply without
    // variables.
    const MetricVariables variables =
        reply && GetCommandString(*reply, 2) == u"return_info" ? MetricVariables(*reply) : MetricVariables();
    m_rows =
        m_mode == MetricDataMode::Analytic ? analyticRows(variables) : MetricDashboardRows(variables, m_mode, m_record);

    const QStringList captions = MetricDashboardCaptions(m_mode);
    m_list->setHeaderLabels(captions);
    m_list->header()->setVisible(m_mode != MetricDataMode::Analytic);
    m_list->header()->setDefaultAlignment(Qt::AlignCenter);
    const bool perRecord = m_mode == MetricDataMode::Entity || m_mode == MetricDataMode::Analytic;
    // Column 1 needs 400 for the listings of whole metrics but 70 for those of a record. The array
    // has to keep one width per column.
    const int widths[kColumns] = {400, perRecord ? 70 : 400, 70, 70, 70, 120, 70};
    for (int c = 0; c < kColumns; ++c)
        m_list->setColumnWidth(c, widths[c]);
    // The text column takes what the window has beyond the fixed ones, so that the values,
    // the progress and the status light stay in sight.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(perRecord ? 0 : 1, QHeaderView::Stretch);
    // The bars are coloured through a palette: a style sheet (the bar's own or the list's)
    // restyles every bar as it is made, which made the first paint of a long list slow.
    QPalette barColours = m_list->palette();
    barColours.setColor(QPalette::Base, Qt::black);
    barColours.setColor(QPalette::Window, Qt::black);
    barColours.setColor(QPalette::Highlight, QColor(Qt::darkGreen));
    barColours.setColor(QPalette::Text, Qt::white);
    barColours.setColor(QPalette::WindowText, Qt::white);
    barColours.setColor(QPalette::HighlightedText, Qt::white);
    // The rows are all made before any bar is put into one: a bar placed while rows are
    // still being added has the list lay out its rows again at each addition.
    std::vector<std::pair<QTreeWidgetItem*, double>> bars;
    for (const MetricRowView& row : m_rows) {
        auto* item = new QTreeWidgetItem(m_list, row.columns);
        item->setSizeHint(0, QSize(0, kMetricRowHeight));
        // Column 1 stays left-aligned where it is the wide column.
        for (int c : {1, 2, 4})
            if (c != 1 || perRecord)
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignCenter);
        if (row.progress)
            bars.emplace_back(item, *row.progress);
        if (row.status)
            item->setIcon(6, statusLight(*row.status));
        // The child gives the row something to unfold. It stays empty until open puts a widget
        // into it, so loading a list asks for no charts.
        auto* detail = new QTreeWidgetItem(item);
        // Spanning takes effect only on an item already in the tree, which the parent given to the
        // constructor ensures.
        detail->setFirstColumnSpanned(true);
        detail->setSizeHint(0, QSize(0, kDetailHeight));
    }
    m_list->collapseAll();
    for (const auto& [item, progress] : bars) {
        auto* bar = new QProgressBar;
        bar->setRange(0, 100);
        // The bar stops at its ends but the text does not: a share of 135 fills the bar to 100 and
        // is still labelled with 135.
        bar->setValue(int(std::clamp(progress, 0.0, 100.0)));
        bar->setFormat(MetricNumberText(progress, 0).trimmed() + QStringLiteral(" %"));
        bar->setAlignment(Qt::AlignCenter);
        bar->setPalette(barColours);
        // The list takes ownership of the bar, which is why it is made without a parent.
        m_list->setItemWidget(item, 5, bar);
    }
}

// Supplies the analytic listing with two lookups that MetricDashboardRows may call: one for an
// external record's title, one for the record's own value. The grouping is written as table and
// field joined by a dot, so "ORDERS.ID" gives table ORDERS and key field ID.
std::vector<MetricRowView> MetricDashboard::analyticRows(const MetricVariables& reply)
{
    // The external records' titles come from the table the grouping names: its table,
    // key field and display field are used only as the schema spells them.
    const QString group = reply.text("EXT_GROUP");
    const QString metric = reply.text("OV_METRIC");
    const TSTable* table = knownTable(m_session, group.section(u'.', 0, 0));
    const TSField* key = table ? table->FindFieldDef(group.section(u'.', 1, 1)) : nullptr;
    const TSField* display = nullptr;
    if (key) {
        const QString displayName = QueryValue(
            &m_session, QStringLiteral("SELECT DFNAME FROM OV_METRIC_REL WHERE (OV_METRIC=:M) AND (TNAME=:T)"),
            {metric, table->name});
        display = table->FindFieldDef(displayName);
    }
    const auto title = [&](const QString& external) {
        if (!display)
            return external;  // a grouping the schema does not know shows the record's key
        return QueryValue(
            &m_session,
            QStringLiteral("SELECT [%1] FROM [%2] WHERE ([%3]=:E)").arg(display->name, table->name, key->name),
            {external});
    };
    // Finds the value stored for the same metric, record and moment as row k. The six date parts
    // each add a condition such as "AND (DP_YEAR=:DP_YEAR)", and the values are appended in the
    // order of their placeholders.
    const auto own = [&](int k) {
        QStringList values{reply.text("OV_METRIC", k), reply.text("EXT_REL_ID", k)};
        QString sql = QStringLiteral("SELECT VAL FROM OV_METRIC_VAL WHERE (OV_METRIC=:M) AND (REL_ID=:E)");
        for (const char* part : {"DP_YEAR", "DP_QUARTER", "DP_MONTH", "DP_DAYOFYEAR", "DP_WEEK", "DP_WEEKDAY"}) {
            sql += QStringLiteral(" AND (%1=:%1)").arg(QLatin1String(part));
            values << reply.text(QString::fromLatin1(part), k);
        }
        // Text that is not a number, such as an empty result, becomes 0.
        return QueryValue(&m_session, sql, values).toDouble();
    };
    return MetricDashboardRows(reply, MetricDataMode::Analytic, m_record, title, own);
}

// Null for a position outside the list, a row not yet opened or a row that holds a nested
// dashboard; the cast tells the two kinds of detail apart.
MetricChartFrame* MetricDashboard::chartOf(int row) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item && item->child(0) ? dynamic_cast<MetricChartFrame*>(m_list->itemWidget(item->child(0), 0)) : nullptr;
}

MetricDashboard* MetricDashboard::nestedOf(int row) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item && item->child(0) ? dynamic_cast<MetricDashboard*>(m_list->itemWidget(item->child(0), 0)) : nullptr;
}

void MetricDashboard::open(QTreeWidgetItem* item)
{
    // Gives -1 for an item that is not at the top level, which the next test turns away.
    const int row = m_list->indexOfTopLevelItem(item);
    if (row < 0 || row >= int(m_rows.size()) || !item->child(0))
        return;
    const MetricRowView& view = m_rows[std::size_t(row)];
    QTreeWidgetItem* detail = item->child(0);
    if (view.nested) {
        MetricDashboard* nested = nestedOf(row);
        if (!nested) {
            nested = new MetricDashboard(m_request, m_session);
            m_list->setItemWidget(detail, 0, nested);
        }
        // Runs at each unfolding, so the nested list is loaded afresh even when its widget already
        // exists.
        nested->Configure({QStringLiteral("ANALYTIC_MODE"), QStringLiteral("NORMAL"), QStringLiteral("BLACK"), m_table,
                           m_record, view.metric});
        // Room for the rows and one more, each with 2 pixels of spacing, plus 8: three rows give 4
        // * 30 + 8 = 128.
        detail->setSizeHint(0, QSize(0, (nested->rowCount() + 1) * (kMetricRowHeight + 2) + 8));
        return;
    }
    MetricChartFrame* chart = chartOf(row);
    if (!chart) {
        chart = new MetricChartFrame(m_request, m_session.SessionKey);
        chart->setSubject({view.metric, view.relation, view.record, view.external});
        // Replaces the chart's default of moving alone, so the opened charts of this list keep to
        // one period.
        chart->periodMoved = [this](const MetricChartPeriod& period) { moveEveryChart(period); };
        m_list->setItemWidget(detail, 0, chart);
    }
    // An existing chart keeps the period it was last drawn over.
    chart->draw(chart->period());
}

// Rows without a chart are skipped. Charts in folded rows are redrawn too, each with its own
// request.
void MetricDashboard::moveEveryChart(const MetricChartPeriod& period)
{
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        if (MetricChartFrame* chart = chartOf(row))
            chart->draw(period);
}

// The window deletes itself when closed, so the returned pointer must not be used after that.
QWidget* OpenMetricsWindow(MetricRequest request, TZThread& session, const QStringList& values)
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("MetricsWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Metrics"));
    window->resize(1166, 625);
    auto* layout = new QVBoxLayout(window);
    auto* dashboard = new MetricDashboard(std::move(request), session, window);
    layout->addWidget(dashboard);
    // Configure refuses fewer than six settings, so short lists are filled up with empty ones:
    // four values gain two.
    QStringList settings = values;
    while (settings.size() < 6)
        settings << QString();
    dashboard->Configure(settings);
    ShowToolWindow(window);
    return window;
}

// The returned function holds the session by reference and must not be called after the session
// has ended. The event name is taken from position 1 and the whole list is sent along with it.
MetricRequest ServerAgentMetricRequest(TZThread& session)
{
    return [&session](const QStringList& arguments) {
        return SendAgentMessage(QStringLiteral("SERVER_AG"), arguments.value(1), arguments, QString(),
                                session.SessionKey, true, false, session);
    };
}

}  // namespace zentra
