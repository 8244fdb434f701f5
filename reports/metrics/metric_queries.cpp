/*
 * Builds the metric queries as lists of SQL lines, each list paired with the values for its marks;
 * nothing is run here. MetricDataStatement picks a listing by mode and passes all but the personal
 * one through viewable, which can add a limit to one viewer's metrics. The value series of a chart
 * share the lines of seriesHead and add their own filter and the date order. Values must stand in
 * the order of their marks, so a condition and its value have to move together.
 */
#include "reports/metrics/metric_queries.h"

#include "storage/sql/sql_dialect.h"

namespace zentra {

namespace {

// The metric's columns every listing reads, after its own leading ones.
const QStringList kPersonalHead = {
    QStringLiteral("SELECT OV_METRIC.TITLE, OV_METRIC.OV_METRIC, OV_METRIC.DECIMALS, OV_METRIC.OV_PROCESS,"),
    QStringLiteral("OV_METRIC.SET_TARGET, OV_METRIC.UNITMEAS, OV_METRIC.CURR_TARGET_VAL, OV_METRIC.DESC_FLAG,"),
    QStringLiteral("OV_METRIC.CURR_VAL, OV_METRIC.LAST_UPDATE, OV_METRIC.CURR_TARGET_PC, OV_METRIC.COMM,"),
};

// The analytic mode selects these after its first line and groups by them again.
const QStringList kAnalyticColumns = {
    QStringLiteral("OV_METRIC.DECIMALS, OV_METRIC.OV_PROCESS,"),
    QStringLiteral("OV_METRIC.SET_TARGET, OV_METRIC.UNITMEAS, OV_METRIC.CURR_TARGET_VAL, OV_METRIC.DESC_FLAG,"),
    QStringLiteral("OV_METRIC.CURR_VAL, OV_METRIC.LAST_UPDATE, OV_METRIC.CURR_TARGET_PC,"),
    QStringLiteral("OV_METRIC.SET_TARGET, OV_METRIC.MLEVEL, OV_METRIC.CURR_STATUS,"),
    QStringLiteral("OV_METRIC_REL.OV_METRIC_REL, OV_METRIC_REL.TNAME,"),
    QStringLiteral("OV_METRIC_REL.FNAME, OV_METRIC_REL.DFNAME, OV_METRIC_REL.RNAME, OV_METRIC_REL.EXT_GROUP,"),
    QStringLiteral("OV_METRIC.SRC_FORM, OV_METRIC.SRC_REC, OV_METRIC.SRC_TABLE"),
};

// The metrics a viewer may view: those shared with one of the positions he holds.
const QString kViewable = QStringLiteral(
    "AND (OV_METRIC.OV_METRIC IN (SELECT OV_METRIC_VIEW.OV_METRIC FROM OV_METRIC_VIEW INNER JOIN OV_ORGAN ON "
    "OV_METRIC_VIEW.OV_POS = OV_ORGAN.OV_POS WHERE (OV_ORGAN.KUSER = :VIEWER) AND (OV_METRIC_VIEW.IS_VIEWER = '1')))");

// The statement narrowed to the viewer's metrics: the condition ends its WHERE clause, so
// the viewer's key is bound after every value it had; unchanged without a viewer.
MetricStatement viewable(MetricStatement statement, const std::optional<QString>& viewerKey)
{
    if (!viewerKey)
        return statement;
    // Finds the end of the WHERE clause by how a line starts, so a builder must begin its GROUP BY
    // or ORDER BY on a new line. For the every-metric listing that is index 6, the ORDER BY line;
    // with neither present the condition goes to the end.
    qsizetype at = 0;
    while (at < statement.lines.size() && !statement.lines[at].startsWith(u"GROUP BY")
           && !statement.lines[at].startsWith(u"ORDER BY"))
        ++at;
    // The condition opens with AND, so the statement needs a WHERE already. As a subselect, not a
    // join, it adds no rows: a metric shared with two of the viewer's positions is not listed
    // twice for it.
    statement.lines.insert(at, kViewable);
    statement.values << *viewerKey;
    return statement;
}

// Reaches the user through the positions a metric is shared with: the WHERE test on KUSER drops
// the rows that the left join to OV_ORGAN leaves without a match.
MetricStatement personal(const QString& userKey)
{
    QStringList lines = kPersonalHead;
    lines << QStringLiteral("OV_METRIC.SET_TARGET, OV_METRIC.MLEVEL, OV_METRIC.CURR_STATUS, OV_POS_1.POS_D")
          << QStringLiteral("FROM (((OV_METRIC LEFT JOIN OV_POS ON OV_METRIC.OWNER_ROLE = OV_POS.OV_POS)")
          << QStringLiteral("INNER JOIN OV_METRIC_VIEW ON OV_METRIC.OV_METRIC = OV_METRIC_VIEW.OV_METRIC)")
          << QStringLiteral("LEFT JOIN OV_ORGAN ON OV_METRIC_VIEW.OV_POS = OV_ORGAN.OV_POS)")
          // A table's alias without "AS", which Oracle does not take and the others do not need.
          << QStringLiteral("LEFT JOIN OV_POS OV_POS_1 ON OV_METRIC.OWNER_ROLE = OV_POS_1.OV_POS")
          << QStringLiteral("WHERE (OV_ORGAN.KUSER = :USERKEY) AND (OV_METRIC_VIEW.IS_VIEWER = '1') AND "
                            "(OV_METRIC.IS_ACTIVE = '1')")
          << QStringLiteral("ORDER BY OV_METRIC.MLEVEL DESC");
    return {lines, {userKey}};
}

// Joins no sharing table and so has no mark of its own; a limit to one viewer comes from viewable
// alone.
MetricStatement all()
{
    QStringList lines = kPersonalHead;
    lines << QStringLiteral("OV_METRIC.SET_TARGET, OV_METRIC.MLEVEL, OV_METRIC.CURR_STATUS, OV_POS.POS_D")
          << QStringLiteral("FROM OV_METRIC LEFT JOIN OV_POS ON OV_METRIC.OWNER_ROLE = OV_POS.OV_POS")
          << QStringLiteral("WHERE (OV_METRIC.IS_ACTIVE = '1')") << QStringLiteral("ORDER BY OV_METRIC.MLEVEL DESC");
    return {lines, {}};
}

// Max with the GROUP BY folds a metric's values into one row per relation, carrying the highest
// value key: keys 12, 15 and 19 give one row with 19, whose details MetricValueRowStatement reads.
// Every other selected column must also stand in the GROUP BY. The test on EXT_REL_ID leaves out
// values split by external record, and IS_ACTIVE is not tested.
MetricStatement entity(const QString& table, const QString& recordId)
{
    return {
        {QStringLiteral("SELECT Max(OV_METRIC_VAL.OV_METRIC_VAL) AS OV_METRIC_VAL, OV_METRIC.TITLE,"),
         QStringLiteral("OV_METRIC.OV_METRIC, OV_METRIC.DECIMALS, OV_METRIC.OV_PROCESS, OV_METRIC.SET_TARGET, "
                        "OV_METRIC.UNITMEAS,"),
         QStringLiteral("OV_METRIC.CURR_TARGET_VAL, OV_METRIC.DESC_FLAG, OV_METRIC.CURR_VAL, OV_METRIC.LAST_UPDATE,"),
         QStringLiteral("OV_METRIC.CURR_TARGET_PC, OV_METRIC.SET_TARGET, OV_METRIC.MLEVEL,"),
         QStringLiteral("OV_METRIC.CURR_STATUS, OV_METRIC_REL.OV_METRIC_REL, OV_METRIC_REL.FNAME, "
                        "OV_METRIC_REL.DFNAME, OV_METRIC_REL.EXT_GROUP,"),
         QStringLiteral("OV_METRIC_REL.RNAME, OV_METRIC.SRC_FORM, OV_METRIC.SRC_REC, OV_METRIC.SRC_TABLE"),
         QStringLiteral("FROM OV_METRIC RIGHT JOIN (OV_METRIC_REL RIGHT JOIN OV_METRIC_VAL"),
         QStringLiteral("ON OV_METRIC_REL.OV_METRIC_REL = OV_METRIC_VAL.OV_METRIC_REL)"),
         QStringLiteral("ON OV_METRIC.OV_METRIC = OV_METRIC_VAL.OV_METRIC"),
         QStringLiteral("WHERE (OV_METRIC_REL.TNAME = :TNAME)"),
         QStringLiteral("AND (OV_METRIC_VAL.REL_ID = :RELID) AND (OV_METRIC_VAL.EXT_REL_ID IS NULL)"),
         QStringLiteral("GROUP BY OV_METRIC.TITLE, OV_METRIC.OV_METRIC, OV_METRIC.DECIMALS,"),
         QStringLiteral("OV_METRIC.OV_PROCESS, OV_METRIC.SET_TARGET, OV_METRIC.UNITMEAS, OV_METRIC.CURR_TARGET_VAL,"),
         QStringLiteral("OV_METRIC.DESC_FLAG, OV_METRIC.CURR_VAL, OV_METRIC.LAST_UPDATE, OV_METRIC.CURR_TARGET_PC,"),
         QStringLiteral("OV_METRIC.SET_TARGET, OV_METRIC.MLEVEL, OV_METRIC.CURR_STATUS,"),
         QStringLiteral("OV_METRIC_REL.OV_METRIC_REL, OV_METRIC_REL.FNAME, OV_METRIC_REL.DFNAME, "
                        "OV_METRIC_REL.EXT_GROUP,"),
         QStringLiteral("OV_METRIC_REL.RNAME, OV_METRIC.SRC_FORM, OV_METRIC.SRC_REC, OV_METRIC.SRC_TABLE")},
        {table, recordId}};
}

// Groups by the external record too, so one metric can give several rows: keys 5 and 9 for one
// external record and 7 for another give two rows, with 9 and 7.
MetricStatement analytic(const QString& dialect, const QString& table, const QString& recordId,
                         const QString& metricKey)
{
    // Oracle keeps an empty text as NULL, so that "<> ''" would hold for no row there.
    const QString grouped = dialect == dialect::Oracle
                                ? QStringLiteral("AND (OV_METRIC_VAL.REL_ID = :RELID) AND (OV_METRIC_REL.EXT_GROUP IS "
                                                 "NOT NULL)")
                                : QStringLiteral("AND (OV_METRIC_VAL.REL_ID = :RELID) AND (OV_METRIC_REL.EXT_GROUP IS "
                                                 "NOT NULL) AND (OV_METRIC_REL.EXT_GROUP <> '')");
    QStringList lines{QStringLiteral("SELECT Max(OV_METRIC_VAL.OV_METRIC_VAL) AS OV_METRIC_VAL, "
                                     "OV_METRIC_VAL.EXT_REL_ID, OV_METRIC.TITLE, OV_METRIC.OV_METRIC,")};
    // The shared list ends without a comma, since FROM follows it here and the statement ends
    // after it below; a column added to it enters both the select and the grouping.
    lines << kAnalyticColumns
          << QStringLiteral(
                 "FROM ((OV_METRIC_REL INNER JOIN OV_METRIC ON OV_METRIC_REL.OV_METRIC = OV_METRIC.OV_METRIC)")
          << QStringLiteral("INNER JOIN OV_METRIC_VAL ON OV_METRIC_REL.OV_METRIC_REL = OV_METRIC_VAL.OV_METRIC_REL)")
          << QStringLiteral("WHERE (OV_METRIC_REL.TNAME = :TNAME)") << grouped
          << QStringLiteral("AND (OV_METRIC.OV_METRIC = :METRIC) AND (OV_METRIC_VAL.EXT_REL_ID IS NOT NULL)")
          << QStringLiteral("GROUP BY OV_METRIC_VAL.EXT_REL_ID, OV_METRIC.TITLE, OV_METRIC.OV_METRIC,")
          << kAnalyticColumns;
    return {lines, {table, recordId, metricKey}};
}

// The first lines every series of a chart shares.
QStringList seriesHead(const QString& fromLiteral, const QString& toLiteral)
{
    // The period excludes its start and includes its end, so two periods that meet at a date share
    // no value. The two date lines belong together: the bracket opened before the first comparison
    // closes only after the second. The literals are written into the text, so only :METRIC needs
    // a value here.
    return {QStringLiteral("SELECT OV_METRIC_VAL.*"), QStringLiteral("FROM OV_METRIC_VAL"),
            QStringLiteral("WHERE (OV_METRIC_VAL.OV_METRIC=:METRIC)"),
            QStringLiteral("AND (OV_METRIC_VAL.DAT > CDATE('") + fromLiteral + QStringLiteral("')"),
            QStringLiteral("AND (OV_METRIC_VAL.DAT <= CDATE('") + toLiteral + QStringLiteral("')))")};
}

// The relation's values are paired with the metric's by position, so both series need this order.
const QString kByDate = QStringLiteral("ORDER BY OV_METRIC_VAL.DAT");

}  // namespace

// The match is exact, including case and spaces: "personal_mode" gives none.
std::optional<MetricDataMode> MetricDataModeOf(const QString& text)
{
    if (text == u"PERSONAL_MODE")
        return MetricDataMode::Personal;
    if (text == u"ALL_MODE")
        return MetricDataMode::All;
    if (text == u"ENTITY_MODE")
        return MetricDataMode::Entity;
    if (text == u"ANALYTIC_MODE")
        return MetricDataMode::Analytic;
    return std::nullopt;
}

// The viewer key is not used in the personal mode, which is tied to userKey already; the dialect
// matters to the analytic mode alone.
MetricStatement MetricDataStatement(const QString& dialect, MetricDataMode mode, const QString& userKey,
                                    const QString& table, const QString& recordId, const QString& metricKey,
                                    const std::optional<QString>& viewerKey)
{
    switch (mode) {
    case MetricDataMode::Personal: return personal(userKey);
    case MetricDataMode::All: return viewable(all(), viewerKey);
    case MetricDataMode::Entity: return viewable(entity(table, recordId), viewerKey);
    case MetricDataMode::Analytic: return viewable(analytic(dialect, table, recordId, metricKey), viewerKey);
    }
    return {};
}

// Applies the same sharing test as kViewable, so the two must change together, or a listing and
// this check would disagree. A count of 0 means that no position of the viewer may view the
// metric.
MetricStatement MetricViewerStatement(const QString& metricKey, const QString& viewerKey)
{
    return {{QStringLiteral("SELECT COUNT(*) AS N FROM OV_METRIC_VIEW INNER JOIN OV_ORGAN ON OV_METRIC_VIEW.OV_POS = "
                            "OV_ORGAN.OV_POS"),
             QStringLiteral("WHERE (OV_METRIC_VIEW.OV_METRIC = :METRIC) AND (OV_ORGAN.KUSER = :VIEWER) AND "
                            "(OV_METRIC_VIEW.IS_VIEWER = '1')")},
            {metricKey, viewerKey}};
}

// OV_METRIC_VAL names both the table and its key column; the key is the one the grouped listings
// select with Max.
MetricStatement MetricValueRowStatement(const QString& valueKey)
{
    return {{QStringLiteral("SELECT VAL, EXT_REL_ID, DP_YEAR, DP_QUARTER, DP_MONTH, DP_DAYOFYEAR, DP_WEEK, DP_WEEKDAY  "
                            "FROM OV_METRIC_VAL WHERE (OV_METRIC_VAL=:VALKEY)")},
            {valueKey}};
}

MetricStatement MetricGraphHeadStatement(const QString& metricKey)
{
    return {
        {QStringLiteral("SELECT OV_METRIC.TITLE, OV_METRIC.SET_TARGET, OV_METRIC.CURR_TARGET_PC, OV_METRIC.DECIMALS,"),
         QStringLiteral("OV_METRIC.CURR_TARGET_VAL, OV_METRIC.DESC_FLAG, OV_METRIC.CURR_VAL, OV_METRIC.UNITMEAS"),
         QStringLiteral("FROM OV_METRIC"), QStringLiteral("WHERE (OV_METRIC.OV_METRIC=:METRIC)")},
        {metricKey}};
}

MetricStatement MetricSeriesStatement(const QString& metricKey, const QString& fromLiteral, const QString& toLiteral)
{
    QStringList lines = seriesHead(fromLiteral, toLiteral);
    // Without this test the values recorded under relations would mix into the metric's own
    // series.
    lines << QStringLiteral("AND (OV_METRIC_REL = 0)") << kByDate;
    return {lines, {metricKey}};
}

MetricStatement MetricComparisonStatement(const QString& metricKey, const QString& fromLiteral,
                                          const QString& toLiteral, const QString& relation, const QString& recordId,
                                          const QString& externalId)
{
    QStringList lines = seriesHead(fromLiteral, toLiteral);
    // An empty external key leaves out both the mark and its value, so three marks meet three
    // values, otherwise four. The series then takes the record's values under the relation
    // whatever their EXT_REL_ID.
    if (externalId.isEmpty()) {
        lines << QStringLiteral("AND (OV_METRIC_REL = :RELATION) AND (REL_ID = :RELID)") << kByDate;
        return {lines, {metricKey, relation, recordId}};
    }
    lines << QStringLiteral("AND (OV_METRIC_REL = :RELATION) AND (REL_ID = :RELID) AND (EXT_REL_ID = :EXTID)")
          << kByDate;
    return {lines, {metricKey, relation, recordId, externalId}};
}

// The external key is matched against REL_ID here, not EXT_REL_ID: this reads the values recorded
// for that record itself, under whichever relation.
MetricStatement MetricExternalStatement(const QString& metricKey, const QString& fromLiteral, const QString& toLiteral,
                                        const QString& externalId)
{
    QStringList lines = seriesHead(fromLiteral, toLiteral);
    lines << QStringLiteral("AND (REL_ID = :EXTID) AND (EXT_REL_ID IS NULL)") << kByDate;
    return {lines, {metricKey, externalId}};
}

}  // namespace zentra
