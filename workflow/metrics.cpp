/*
 * Measures the active metrics whose period has ended and opens their new target periods. For a due
 * metric, RecalculateMetrics gets a value from a source query, from the metric's parts or from a
 * script, scores it against the target, stores it in OV_METRIC_VAL and copies it to the metric's
 * own row. OpenMetricTargetPeriods does the like for targets, with an empty target row. Both move
 * the stored last end forward, which is where the next period starts, and then put steps in the
 * inboxes of the positions concerned.
 */
#include "workflow/metrics.h"

#include "agents/source_procedure.h"
#include "agents/workflow_sql.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/day_number.h"
#include "platform/base/log_sink.h"
#include "platform/format/format_settings.h"
#include "script/format_bridge.h"
#include "script/procedure.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_split.h"
#include "workflow/metric_periods.h"

#include <optional>

namespace zentra {

namespace {

// A day number of zero or less becomes an invalid date, which MetricPeriods takes as missing:
// without a last end it falls back on DATE0, and without either no period ends.
QDate storedDate(const QString& text)
{
    const double day = StoredDayNumber(text, QString());
    return day > 0 ? daynum::toDate(day) : QDate();
}

QString dateLiteral(const TZThread& session, const QDate& date)
{
    return DateLiteral(session, daynum::fromDate(date));
}

// Files a value under the calendar parts of its period's end. The quarter comes from integer
// division: May gives (5 - 1) / 3 + 1 = 2. The week is the ISO week, and the weekday runs from 1
// for Monday to 7 for Sunday.
void setDateParts(RowWrite& row, const QDate& end)
{
    row.Set(QStringLiteral("DP_YEAR"), QString::number(end.year()))
        .Set(QStringLiteral("DP_QUARTER"), QString::number((end.month() - 1) / 3 + 1))
        .Set(QStringLiteral("DP_MONTH"), QString::number(end.month()))
        .Set(QStringLiteral("DP_DAYOFYEAR"), QString::number(end.dayOfYear()))
        .Set(QStringLiteral("DP_WEEK"), QString::number(end.weekNumber()))
        .Set(QStringLiteral("DP_WEEKDAY"), QString::number(end.dayOfWeek()));
}

// The period test on a metric row's label, first date and last end.
MetricPeriod periodOf(const ServiceRow& metric, const char* label, const char* last)
{
    return MetricPeriods(metric.value(QString::fromLatin1(label)), storedDate(metric.value("DATE0")),
                         storedDate(metric.value(QString::fromLatin1(last))), WorkflowNow().date());
}

// Gives every position of the metric's view with `flag` set a step in its inbox.
void giveSteps(TZThread& session, const ServiceRow& metric, const char* flag, const QString& activity,
               const QString& table, const QString& record, const QString& code)
{
    // The flag is a column name and cannot be a bound parameter, so it is written into the text;
    // callers must pass a fixed name of OV_METRIC_VIEW.
    const QList<ServiceRow> positions =
        QueryRows(&session,
                  QStringLiteral("SELECT OV_POS.POS_D FROM OV_METRIC_VIEW INNER JOIN OV_POS ON OV_METRIC_VIEW.OV_POS = "
                                 "OV_POS.OV_POS WHERE (OV_METRIC_VIEW.OV_METRIC = :M) AND (OV_METRIC_VIEW.%1 = '1')")
                      .arg(QString::fromLatin1(flag)),
                  {metric.value("OV_METRIC")});
    const QString title = TranslateText(&session, activity);
    for (const ServiceRow& position : positions)
        RowWrite()
            .Set(QStringLiteral("FINISHED"), QStringLiteral("0"))
            .Set(QStringLiteral("RNAME"), position.value("POS_D"))
            .Set(QStringLiteral("ACTIVITY"), title)
            .Set(QStringLiteral("STEP_DESCR"), title)
            .Set(QStringLiteral("COMM"), metric.value("TITLE"))
            .Set(QStringLiteral("EVENT_FLAG"), QStringLiteral("0"))
            .Set(QStringLiteral("PARAMS"), record)
            .Literal(QStringLiteral("ASSIGNED_AT_DATE"), DateLiteral(session, WorkflowToday()))
            .Literal(QStringLiteral("ASSIGNED_AT_TIME"), TimeLiteral(session, WorkflowTimeOfDay()))
            .Set(QStringLiteral("REL_TABLE"), table)
            .Set(QStringLiteral("REL_REC"), record)
            .Set(QStringLiteral("OV_PROCESS"), QString::number(WholeNumberOf(metric.value("OV_PROCESS"))))
            .Set(QStringLiteral("ISTEP"), QStringLiteral("0"))
            .Set(QStringLiteral("STEP_CODE"), code)
            .Insert(session, QStringLiteral("OV_STEP"));
}

// The null mark tells "no value" from a measured zero; RecalculateMetrics stores 0 for both and
// keeps them apart by the VAL_IS_NULL column.
struct Value {
    double v = 0;
    bool null = false;
};

// The source query's items split at every comma (a value expression with a comma of its
// own is cut; the query's author keeps to single-argument expressions).
QStringList selectItems(const QString& select)
{
    // Items after the hundredth are dropped, so a value, date or grouping column placed there is
    // not found.
    QStringList items = select.split(u',');
    if (items.size() > 100)
        items = items.mid(0, 100);
    return items;
}

QString withoutLineEnds(QString text)
{
    return text.remove(u'\r').remove(u'\n');
}

// Accepts 1 to 128 ASCII letters, digits and underscores, not starting with a digit. No bracket,
// dot or blank gets through, so externalGroupColumn can put the name in brackets without escaping
// it.
bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name.size() > 128 || name.front().isDigit())
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            return false;
    return true;
}

// The external grouping of a relation ("TABLE.FIELD") as the column the statement groups
// by: it is written into a statement the server runs, so it must be two plain names that
// the dictionary, when the application has one, knows; written bracketed. None otherwise.
std::optional<QString> externalGroupColumn(const TZThread& session, const QString& extGroup)
{
    // Exactly two parts are needed: "A" and "A.B.C" both give none.
    const QStringList parts = extGroup.split(u'.');
    if (parts.size() != 2 || !isPlainName(parts[0]) || !isPlainName(parts[1]))
        return std::nullopt;
    // When no schema is loaded, the form of the names is the only test.
    if (const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr) {
        const TSTable* table = schema->FindTable(parts[0]);
        if (!table || !table->FindFieldDef(parts[1]))
            return std::nullopt;
    }
    return QStringLiteral("[%1].[%2]").arg(parts[0], parts[1]);
}

// Computes the metric's total over the period, then stores a breakdown for each relation whose
// field the source query selects. The total is only returned, for RecalculateMetrics to store,
// while the breakdown rows are inserted here. All the statements share one tail, so total and
// breakdown cover the same records.
Value analyticValue(TZThread& session, const ServiceRow& metric, const MetricPeriod& period)
{
    QStringList lines = metric.value("SRC_QRY").split(u'\n');
    sql::TSqlParts parts;
    sql::SplitSQL(lines, parts);
    QString valueExpr, dateExpr;
    const QStringList items = selectItems(parts.Select);
    for (const QString& item : items) {
        // The first blank item ends the search, so the marked items must come before it.
        if (item.trimmed().isEmpty())
            break;
        // The marker is cut off to leave the bare expression, which goes inside the aggregate
        // function: "X.AMOUNT AS VAL" becomes "X.AMOUNT". The match is case-sensitive, and a later
        // marked item replaces an earlier one.
        if (item.contains(QStringLiteral(" AS VAL")))
            valueExpr = withoutLineEnds(QString(item).remove(QStringLiteral(" AS VAL")));
        else if (item.contains(QStringLiteral("AS DAT")))
            dateExpr = withoutLineEnds(QString(item).remove(QStringLiteral("AS DAT")));
    }
    const QString function = metric.value("ANAL_AGGR_FUN").trimmed();
    const QString where = parts.Where.trimmed();
    // The start is exclusive and the end inclusive, so adjoining periods do not count a day twice:
    // from 31 March to 30 April, the records of 1 to 30 April count.
    const QString bounds = QStringLiteral("(%1 > %2) AND (%1 <= %3)")
                               .arg(dateExpr, dateLiteral(session, period.start), dateLiteral(session, period.end));
    // The query's own condition is bracketed, since an OR in it would otherwise let records
    // outside the period through. Both texts go in with one arg call, so a percent sign followed
    // by a digit in the condition is not taken for a placeholder.
    const QString tail =
        QStringLiteral(" FROM ") + withoutLineEnds(parts.From) + QStringLiteral(" WHERE ")
        + (where.isEmpty() ? bounds : QStringLiteral("(%1) AND %2").arg(withoutLineEnds(where), bounds));
    const QList<ServiceRow> total =
        QueryRows(&session, QStringLiteral("SELECT %1(%2) AS VAL").arg(function, valueExpr) + tail);
    // Anything but a single row counts as no value, and the function returns before any breakdown
    // row is written.
    if (total.size() != 1)
        return {0, true};
    const Value value{NumberOf(total.first().value("VAL")), false};

    const QString key = metric.value("OV_METRIC");
    for (const ServiceRow& relation :
         QueryRows(&session, QStringLiteral("SELECT * FROM OV_METRIC_REL WHERE (OV_METRIC = :M)"), {key})) {
        const QString field = relation.value("FNAME");
        QString group;
        // The first select item with a dot before the field name is the grouping column, table
        // prefix included. A relation whose field is not selected is skipped.
        for (const QString& item : items)
            if (item.contains(u'.' + field)) {
                group = withoutLineEnds(item).trimmed();
                break;
            }
        if (group.isEmpty())
            continue;
        const QString extGroup = relation.value("EXT_GROUP").trimmed();
        const QString extField = extGroup.section(u'.', 1, 1);
        const std::optional<QString> extColumn = externalGroupColumn(session, extGroup);
        // Runs the aggregate once per group and stores a row for each result. The group text
        // stands both in the select list and after GROUP BY, so it must be a plain column list
        // without aliases. The tail is appended after arg has run, which keeps its text out of the
        // placeholder replacement.
        const auto insertRows = [&](const QString& groups, bool extended) {
            for (const ServiceRow& row :
                 QueryRows(&session, QStringLiteral("SELECT %1(%2) AS VAL, %3").arg(function, valueExpr, groups) + tail
                                         + QStringLiteral(" GROUP BY ") + groups)) {
                RowWrite out;
                // REL_ID takes the group's value, read from the result under the relation's field
                // name, and OV_METRIC_REL the relation's key; the metric's total has "0" there
                // instead.
                out.Set(QStringLiteral("OV_METRIC"), key)
                    .Literal(QStringLiteral("DAT"), dateLiteral(session, period.end))
                    .Set(QStringLiteral("VAL"), NumberText(NumberOf(row.value("VAL"))))
                    .Set(QStringLiteral("REL_ID"), row.value(field))
                    .Set(QStringLiteral("OV_METRIC_REL"), relation.value("OV_METRIC_REL"))
                    .Set(QStringLiteral("VAL_IS_NULL"), QStringLiteral("0"));
                if (extended)
                    out.Set(QStringLiteral("EXT_REL_ID"), row.value(extField));
                setDateParts(out, period.end);
                out.Insert(session, QStringLiteral("OV_METRIC_VAL"));
            }
        };
        // The plain grouping is stored whether or not there is an external one. The second pass
        // adds finer rows, one per pair of values, under the same relation key; they differ from
        // the first by having EXT_REL_ID set.
        insertRows(group, false);
        if (extColumn)
            insertRows(group + QStringLiteral(", ") + *extColumn, true);
        else if (!extGroup.section(u'.', 0, 0).isEmpty())
            LogTrace(QStringLiteral("The metric %1 groups by \"%2\", which names no field of the dictionary")
                         .arg(key, extGroup.left(80)));
    }
    return value;
}

// The average of the parts' scores by weight: 80 with weight 3 and 50 with weight 1 give (240 +
// 50) / 4 = 72.5. A part with no stored value in the period adds to neither sum, so it does not
// pull the result down. When the weights add up to nothing the answer is 0, not null.
Value compositeValue(TZThread& session, const ServiceRow& metric, const MetricPeriod& period)
{
    double weighted = 0, weights = 0;
    for (const ServiceRow& part :
         QueryRows(&session,
                   QStringLiteral(
                       "SELECT OV_METRIC_PART.WEIGHT_VAL, OV_METRIC_VAL.TARGET_PC FROM OV_METRIC_PART INNER JOIN "
                       "OV_METRIC_VAL ON OV_METRIC_PART.METRIC_PART = OV_METRIC_VAL.OV_METRIC WHERE "
                       "(OV_METRIC_PART.OV_METRIC = :M) AND (OV_METRIC_VAL.DAT > %1) AND (OV_METRIC_VAL.DAT <= %2)")
                       .arg(dateLiteral(session, period.start), dateLiteral(session, period.end)),
                   {metric.value("OV_METRIC")})) {
        weighted += NumberOf(part.value("TARGET_PC")) * NumberOf(part.value("WEIGHT_VAL"));
        weights += NumberOf(part.value("WEIGHT_VAL"));
    }
    return {weights > 0 ? weighted / weights : 0, false};
}

// An invalid date becomes an empty text, so a script sees a missing first date as an empty
// parameter.
QString dateText(const QDate& date)
{
    return date.isValid() ? DateToStrApp(daynum::fromDate(date), AppFormatSettings()) : QString();
}

// The script gets the first date, the period's bounds, the old value and an empty text as
// its parameters 1 to 5, and answers in "result" and "is_null": without "is_null" the
// value counts as none.
Value scriptValue(TZThread& session, const ServiceRow& metric, const MetricPeriod& period)
{
    // The order is what scripts rely on: item i becomes element i + 1 of "__params".
    const QStringList inputs{dateText(storedDate(metric.value("DATE0"))), dateText(period.start), dateText(period.end),
                             metric.value("CURR_VAL"), QString()};
    auto procedure = RunSourceProcedure(metric.value("ORVOSCRIPT"), session, nullptr, [&inputs](TProcedure& p) {
        for (int i = 0; i < inputs.size(); ++i)
            p.SetVar(QStringLiteral("__params"), inputs[i], 1, i + 1);
    });
    bool hasNull = false;
    const QString isNull = ProcedureValue(*procedure, QStringLiteral("is_null"), &hasNull);
    // A script has to set "is_null" to something other than "1" for its result to count; setting
    // "result" alone is not enough.
    return {NumberOf(ProcedureValue(*procedure, QStringLiteral("result"))), !hasNull || isNull == u"1"};
}

}  // namespace

// The value as a percentage of the target: 45 of 60 gives 75, or 25 when lower is better. A zero
// target gives 0 instead of a division by zero. The result is not clamped: 90 of 60 gives 150, or
// -50 descending.
double MetricScore(double value, double target, bool descending)
{
    if (target == 0)
        return 0;
    return descending ? 100 - value * 100 / target : value * 100 / target;
}

// Above 66 is "1", from 33 to 66 inclusive is "2", and below 33 is "3"; so 66 is still "2" and
// 66.5 is "1".
QString MetricStatus(double score)
{
    if (score > 66)
        return QStringLiteral("1");
    return score >= 33 ? QStringLiteral("2") : QStringLiteral("3");
}

// Handles at most one period per metric in a call, since the period is worked out once from
// LAST_UPDATE. A metric that is several periods behind needs as many calls to catch up.
void RecalculateMetrics(TZThread& session)
{
    // The level order matters: a composite metric reads the values its parts have stored, so parts
    // due in the same run must have a lower MLEVEL to be counted.
    const QList<ServiceRow> metrics =
        QueryRows(&session, QStringLiteral("SELECT * FROM OV_METRIC WHERE (IS_ACTIVE = '1') ORDER BY MLEVEL"));
    for (const ServiceRow& metric : metrics) {
        const MetricPeriod period = periodOf(metric, "UPDAYS1", "LAST_UPDATE");
        if (!period.ended)
            continue;
        const QString key = metric.value("OV_METRIC");
        // The flags are tested in this order and the first one set wins; a metric with none of
        // them is computed by its script.
        Value value;
        if (metric.value("IS_ANALYTIC") == u"1")
            value = analyticValue(session, metric, period);
        else if (metric.value("MANUAL_INS_FLAG") == u"1")
            value = {-1, false};
        else if (metric.value("COMPOSIT_FLAG") == u"1")
            value = compositeValue(session, metric, period);
        else
            value = scriptValue(session, metric, period);

        const bool scored = metric.value("SET_TARGET") == u"1";
        const double target = NumberOf(metric.value("CURR_TARGET_VAL"));
        const double score = MetricScore(value.v, target, metric.value("DESC_FLAG") == u"1");
        // Two writes are built side by side: "total" is a new history row, and "current" updates
        // the metric's own row with the same figures.
        RowWrite total;
        total.Set(QStringLiteral("OV_METRIC"), key)
            .Set(QStringLiteral("OV_METRIC_REL"), QStringLiteral("0"))
            .Literal(QStringLiteral("DAT"), dateLiteral(session, period.end));
        RowWrite current;
        current.Literal(QStringLiteral("LAST_UPDATE"), dateLiteral(session, period.end));
        // Without a value the score and status are written as zeros, so the metric's row does not
        // go on showing those of the previous period.
        if (value.null) {
            total.Set(QStringLiteral("VAL"), QStringLiteral("0"))
                .Set(QStringLiteral("VAL_IS_NULL"), QStringLiteral("1"))
                .Set(QStringLiteral("TARGET_VAL"), QStringLiteral("0"))
                .Set(QStringLiteral("TARGET_FLAG"), QStringLiteral("0"))
                .Set(QStringLiteral("TARGET_PC"), QStringLiteral("0"))
                .Set(QStringLiteral("VSTATUS"), QStringLiteral("0"));
            current.Set(QStringLiteral("CURR_VAL"), QStringLiteral("0"))
                .Set(QStringLiteral("CURR_VAL_IS_NULL"), QStringLiteral("1"))
                .Set(QStringLiteral("CURR_TARGET_PC"), QStringLiteral("0"))
                .Set(QStringLiteral("CURR_STATUS"), QStringLiteral("0"));
        } else {
            total.Set(QStringLiteral("VAL"), NumberText(value.v))
                .Set(QStringLiteral("VAL_IS_NULL"), QStringLiteral("0"));
            current.Set(QStringLiteral("CURR_VAL"), NumberText(value.v))
                .Set(QStringLiteral("CURR_VAL_IS_NULL"), QStringLiteral("0"));
            // Without SET_TARGET the target columns are left out of both writes.
            if (scored) {
                total.Set(QStringLiteral("TARGET_VAL"), NumberText(target))
                    .Set(QStringLiteral("TARGET_FLAG"), QStringLiteral("1"))
                    .Set(QStringLiteral("TARGET_PC"), NumberText(score))
                    .Set(QStringLiteral("VSTATUS"), MetricStatus(score));
                current.Set(QStringLiteral("CURR_TARGET_PC"), NumberText(score))
                    .Set(QStringLiteral("CURR_STATUS"), MetricStatus(score));
            }
        }
        setDateParts(total, period.end);
        total.Insert(session, QStringLiteral("OV_METRIC_VAL"));
        // The key must be fetched right after this insert: giveSteps inserts rows of its own, and
        // the steps have to point to the value row.
        const QString valueKey = LastInsertedKey(&session);
        current.Update(session, QStringLiteral("OV_METRIC"), QStringLiteral("OV_METRIC"), key);
        // Viewers get a step for a null value too.
        giveSteps(session, metric, "IS_VIEWER", QStringLiteral("Metric Value Inspection"),
                  QStringLiteral("OV_METRIC_VAL"), valueKey, QStringLiteral("_METRIC_VAL"));
    }
}

// Starts a new target period for each active metric whose last one has ended, and asks the
// positions that set targets to fill it in.
void OpenMetricTargetPeriods(TZThread& session)
{
    const QList<ServiceRow> metrics =
        QueryRows(&session, QStringLiteral("SELECT * FROM OV_METRIC WHERE (IS_ACTIVE = '1') ORDER BY MLEVEL"));
    for (const ServiceRow& metric : metrics) {
        // A blank label could not end a period anyway, as parse does not recognise it.
        if (metric.value("TARGET_UPDAYS1").trimmed().isEmpty())
            continue;
        const MetricPeriod period = periodOf(metric, "TARGET_UPDAYS1", "LAST_TARGET_UPDATE");
        if (!period.ended)
            continue;
        const QString key = metric.value("OV_METRIC");
        // The row starts with nothing but the metric's key; its own key goes into the steps, which
        // lead to the row by it.
        RowWrite().Set(QStringLiteral("OV_METRIC"), key).Insert(session, QStringLiteral("OV_METRIC_TARGET"));
        const QString target = LastInsertedKey(&session);
        // The old target does not carry over. While CURR_TARGET_VAL is 0, MetricScore answers 0,
        // which MetricStatus turns into "3", so a recalculation in between scores the metric that
        // way if it has SET_TARGET and a value.
        RowWrite()
            .Literal(QStringLiteral("LAST_TARGET_UPDATE"), dateLiteral(session, period.end))
            .Set(QStringLiteral("CURR_TARGET_VAL"), QStringLiteral("0"))
            .Update(session, QStringLiteral("OV_METRIC"), QStringLiteral("OV_METRIC"), key);
        giveSteps(session, metric, "IS_TARGET_SET", QStringLiteral("Metric Value Target Setting"),
                  QStringLiteral("OV_METRIC_TARGET"), target, QStringLiteral("_METRIC_VAL_SET"));
    }
}

}  // namespace zentra
