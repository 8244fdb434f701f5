/*
 * Keeps metrics, their values and targets, and scorecards consistent as each is saved. The
 * before-post functions fill fields of the record in hand, while the saved ones update other rows
 * by statements. Scoring works from both sides: a new value looks up the target covering its day,
 * and a saved target rescores the values in its window. MetricValueSaved and MetricTargetSaved
 * also refresh the current figures on OV_METRIC. Metrics and scorecards get a process before they
 * are stored, which their saved functions then title.
 */
#include "erp/metric_triggers.h"

#include "core/context/zthread.h"
#include "erp/ov_trigger_record.h"
#include "erp/posting_sql.h"
#include "erp/posting_tables.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "storage/query/service_queries.h"
#include "storage/sql/sql_literal.h"
#include "workflow/agent_instances.h"
#include "workflow/metrics.h"

#include <QDateTime>

namespace zentra::erp {

namespace {

// Reduces a field to a day number, dropping the time of a date-time. Text that parses as a number
// is taken as a day number; other text must start with an ISO date, so "2024-05-01 13:45" gives 1
// May 2024. An empty or unreadable value gives 0.
double metricDay(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return daynum::fromDate(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
        return daynum::fromDate(value.toDateTime().date());
    bool number = false;
    const double day = value.toDouble(&number);
    if (number)
        return day;
    const QDate date = QDate::fromString(value.toString().left(10), Qt::ISODate);
    return date.isValid() ? daynum::fromDate(date) : 0;
}

// The result is SQL text in the session's flavour, meant to be inserted into a statement and not
// bound as a value.
QString dateLiteral(TSTable& table, const QString& column, TZThread& session)
{
    return posting_sql::DateLiteral(metricDay(FieldValue(table, column)), session.SqlFlavour);
}

double metricNumber(const QString& text)
{
    return text.trimmed().toDouble();
}

QString metricText(double value)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
    return QString::number(value, 'g', 15);
}

// The record's process, made for `agent` when it has none.
void ownProcess(TSTable& record, const char* agent, TZThread& session)
{
    // A dictionary without the column could not keep the process: none is made.
    if (!HasField(record, QStringLiteral("OV_PROCESS"))
        || FieldText(record, QStringLiteral("OV_PROCESS")).trimmed().toLongLong() != 0)
        return;
    // Reached only when the record has no process yet, so saving it again keeps the first one.
    ProcessRequest request;
    request.agentName = QLatin1String(agent);
    request.owner = session.UserName;
    request.expert = true;
    // Set while the record is still being prepared, so the key is stored with it and titleProcess
    // can read it afterwards.
    SetFieldText(record, QStringLiteral("OV_PROCESS"), BpmCreateProcess(session, request));
}

void titleProcess(TSTable& record, const QString& title, TZThread& session)
{
    const QString process = FieldText(record, QStringLiteral("OV_PROCESS")).trimmed();
    // A record without a process has nothing to title and is passed over.
    if (process.toLongLong() > 0)
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_PROCESS SET COMM = :C WHERE (OV_PROCESS = :P)"),
                         {title, process});
}

}  // namespace

void MetricBeforePost(TSTable& metric, TZThread& session)
{
    // Checked before ownProcess, so a refused metric does not leave a process behind.
    if (FieldText(metric, QStringLiteral("SYS_METRIC")) == u"1"
        && FieldText(metric, QStringLiteral("UCODE")).trimmed().isEmpty())
        throw Exception(QStringLiteral("You must define Metric Code"));
    ownProcess(metric, "_METRIC", session);
}

void MetricSaved(TSTable& metric, TZThread& session)
{
    titleProcess(metric, FieldText(metric, QStringLiteral("TITLE")), session);
}

void ScorecardBeforePost(TSTable& scorecard, TZThread& session)
{
    ownProcess(scorecard, "_BSC", session);
}

void ScorecardSaved(TSTable& scorecard, TZThread& session)
{
    const QString process = FieldText(scorecard, QStringLiteral("OV_PROCESS")).trimmed();
    // Without a process there is neither a title to set nor anything to hang the definition step
    // on.
    if (process.toLongLong() <= 0)
        return;
    const QString description = FieldText(scorecard, QStringLiteral("OV_BSC_D"));
    titleProcess(scorecard, description, session);
    // One definition step per scorecard, not one more on every save.
    if (!IsNoKey(QueryValue(&session,
                            QStringLiteral("SELECT COUNT(*) FROM OV_STEP WHERE (OV_PROCESS = :P) AND (STEP_CODE = "
                                           "'_BSC_DEFINE_0')"),
                            {process})))
        return;
    // One reading of the clock serves both the date and the time column, so they cannot fall on
    // different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    // The step code must stay the same as in the count above, or every save would add a step.
    // PARAMS carries the scorecard's key, and its description fills both ACTIVITY and COMM.
    ExecuteStatement(
        &session,
        QStringLiteral(
            "INSERT INTO OV_STEP (OV_PROCESS, ISTEP, FINISHED, RNAME, UNAME, STEP_CODE, STEP_DESCR, "
            "ACTIVITY, COMM, EVENT_FLAG, PARAMS, ASSIGNED_AT_DATE, ASSIGNED_AT_TIME) VALUES (:P, '0', 0, '', "
            ":U, '_BSC_DEFINE_0', :S, :A, :C, '0', :K, %1, %2)")
            .arg(sql::SqlDateLiteral(session.SqlFlavour, daynum::fromDate(now.date())),
                 sql::SqlTimeLiteral(session.SqlFlavour, daynum::fromTime(now.time()))),
        {process, session.UserName, TranslateText(&session, QStringLiteral("Define the Balanced Scorecard")),
         description, description, TriggerKey(scorecard)});
}

void MetricLineBeforePost(TSTable& line, TZThread& session)
{
    const QList<ServiceRow> metric = QueryRows(
        &session, QStringLiteral("SELECT UCODE, SYS_METRIC, PUBLISH_FLAG FROM OV_METRIC WHERE (OV_METRIC = :M)"),
        {FieldText(line, QStringLiteral("OV_METRIC")).trimmed()});
    // An unknown metric yields an empty row here, not a failure.
    const ServiceRow found = metric.value(0);
    // Metric code "SALES" and ULINE "3" give "SALES@3". Code and both flags are copies taken when
    // the line is stored, so a later change to the metric reaches the line only when the line is
    // stored again.
    SetFieldText(line, QStringLiteral("UCODE"),
                 found.value(QStringLiteral("UCODE")) + u'@' + FieldText(line, QStringLiteral("ULINE")));
    SetFieldText(line, QStringLiteral("SYS_METRIC"), found.value(QStringLiteral("SYS_METRIC")));
    SetFieldText(line, QStringLiteral("PUBLISH_FLAG"), found.value(QStringLiteral("PUBLISH_FLAG")));
}

void MetricValueBeforePost(TSTable& value, TZThread& session)
{
    // Values with a positive OV_METRIC_REL get no target here, and MetricValueSaved does not take
    // them as current either.
    if (FieldText(value, QStringLiteral("OV_METRIC_REL")).trimmed().toLongLong() >= 1)
        return;
    const QString day = dateLiteral(value, QStringLiteral("DAT"), session);
    // The window excludes its first day and includes its last. With a target set on day 100 and
    // due on day 110, days 101 to 110 match, so a following target that starts on day 110 does not
    // claim that day as well. MetricTargetSaved uses the same bounds.
    const QList<ServiceRow> targets = QueryRows(
        &session,
        QStringLiteral("SELECT OV_METRIC_TARGET, TARGET_VAL FROM OV_METRIC_TARGET WHERE (TARGET_DATE_SET < %1) AND "
                       "(TARGET_DATE_GET >= %1) AND (OV_METRIC = :M)")
            .arg(day),
        {FieldText(value, QStringLiteral("OV_METRIC")).trimmed()});
    // With no target, or with several overlapping ones, the value is stored without one; no
    // arbitrary choice is made.
    if (targets.size() != 1)
        return;
    const double target = metricNumber(targets.front().value(QStringLiteral("TARGET_VAL")));
    SetFieldText(value, QStringLiteral("TARGET_VAL"), metricText(target));
    SetFieldText(value, QStringLiteral("TARGET_FLAG"), QStringLiteral("1"));
    SetFieldText(value, QStringLiteral("OV_METRIC_TARGET"), targets.front().value(QStringLiteral("OV_METRIC_TARGET")));
    SetFieldText(value, QStringLiteral("TARGET_PC"),
                 metricText(MetricScore(metricNumber(FieldText(value, QStringLiteral("VAL"))), target, false)));
}

void MetricValueSaved(TSTable& value, TZThread& session)
{
    if (FieldText(value, QStringLiteral("OV_METRIC_REL")).trimmed().toLongLong() > 0)
        return;
    const QString metric = FieldText(value, QStringLiteral("OV_METRIC")).trimmed();
    const QString day = dateLiteral(value, QStringLiteral("DAT"), session);
    // Only the latest value of a metric is its current one.
    if (!IsNoKey(QueryValue(
            &session,
            QStringLiteral("SELECT COUNT(*) FROM OV_METRIC_VAL WHERE (OV_METRIC = :M) AND (DAT > %1)").arg(day),
            {metric})))
        return;
    // The test above looks for strictly later days, so among values of the same day the one saved
    // last becomes the current one.
    const ServiceRow m =
        QueryRows(&session,
                  QStringLiteral("SELECT SET_TARGET, DESC_FLAG, CURR_TARGET_VAL FROM OV_METRIC WHERE (OV_METRIC = :M)"),
                  {metric})
            .value(0);
    // From here the SET text and the list of values grow together. Each added mark needs its value
    // appended at the same position, and the metric's key comes last.
    QString sets = QStringLiteral("LAST_UPDATE = %1, CURR_VAL = :V, CURR_VAL_IS_NULL = :N").arg(day);
    QStringList values;
    if (FieldText(value, QStringLiteral("VAL_IS_NULL")) != u"1") {
        const double v = metricNumber(FieldText(value, QStringLiteral("VAL")));
        values << metricText(v) << QStringLiteral("0");
        // A metric without a target keeps its share and status as they are; only the value and its
        // date change.
        if (m.value(QStringLiteral("SET_TARGET")) == u"1") {
            const double share = MetricScore(v, metricNumber(m.value(QStringLiteral("CURR_TARGET_VAL"))),
                                             m.value(QStringLiteral("DESC_FLAG")) == u"1");
            sets += QStringLiteral(", CURR_TARGET_PC = :P, CURR_STATUS = :S");
            values << metricText(share) << MetricStatus(share);
        }
    } else {
        // An empty value still becomes the current one: CURR_VAL is stored as 0 with
        // CURR_VAL_IS_NULL 1, and share and status are reset.
        sets += QStringLiteral(", CURR_TARGET_PC = 0, CURR_STATUS = '0'");
        values << QStringLiteral("0") << QStringLiteral("1");
    }
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_METRIC SET %1 WHERE (OV_METRIC = :K)").arg(sets),
                     values << metric);
}

// Saving a target works backwards over values that are already stored, then over the metric's
// current figures. Both are written by statements, so nothing here changes the target record
// itself.
void MetricTargetSaved(TSTable& target, TZThread& session)
{
    const QString metric = FieldText(target, QStringLiteral("OV_METRIC")).trimmed();
    const QString key = TriggerKey(target);
    const double t = metricNumber(FieldText(target, QStringLiteral("TARGET_VAL")));
    const ServiceRow m = QueryRows(&session,
                                   QStringLiteral("SELECT DESC_FLAG, CURR_VAL, CURR_VAL_IS_NULL FROM OV_METRIC WHERE "
                                                  "(OV_METRIC = :M)"),
                                   {metric})
                             .value(0);
    const bool descending = m.value(QStringLiteral("DESC_FLAG")) == u"1";
    // Takes every value of the metric inside the window, including those tied to another target
    // before; the update below moves them to this one.
    const QList<ServiceRow> inWindow = QueryRows(
        &session,
        QStringLiteral("SELECT OV_METRIC_VAL, VAL_IS_NULL, VAL FROM OV_METRIC_VAL WHERE (DAT > %1) AND (DAT <= %2) "
                       "AND (OV_METRIC = :M)")
            .arg(dateLiteral(target, QStringLiteral("TARGET_DATE_SET"), session),
                 dateLiteral(target, QStringLiteral("TARGET_DATE_GET"), session)),
        {metric});
    for (const ServiceRow& row : inWindow) {
        QStringList values;
        if (row.value(QStringLiteral("VAL_IS_NULL")) != u"1") {
            const double share = MetricScore(metricNumber(row.value(QStringLiteral("VAL"))), t, descending);
            // The order has to match :T, :K, :P and :S in the update; the value's own key is
            // appended there for :V.
            values << metricText(t) << key << metricText(share) << MetricStatus(share);
        } else {
            // An empty value cannot be scored, so target, target key, share and status are all
            // written as 0.
            values << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0");
        }
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_METRIC_VAL SET TARGET_VAL = :T, TARGET_FLAG = '1', OV_METRIC_TARGET "
                                        "= :K, TARGET_PC = :P, VSTATUS = :S WHERE (OV_METRIC_VAL = :V)"),
                         values << row.value(QStringLiteral("OV_METRIC_VAL")));
    }
    // The metric's own current value, whether or not the window holds values.
    QString sets = QStringLiteral("SET_TARGET = '1', CURR_TARGET_ID = :K, CURR_TARGET_VAL = :T");
    QStringList values{key, metricText(t)};
    if (m.value(QStringLiteral("CURR_VAL_IS_NULL")) != u"1") {
        // Scored from the CURR_VAL kept on the metric, with DESC_FLAG giving the direction, as in
        // MetricValueSaved.
        const double share = MetricScore(metricNumber(m.value(QStringLiteral("CURR_VAL"))), t, descending);
        sets += QStringLiteral(", CURR_TARGET_PC = :P, CURR_STATUS = :S");
        values << metricText(share) << MetricStatus(share);
    } else {
        // With an empty current value there is nothing to score, so the share is set to 0 while
        // the new target is still recorded.
        sets += QStringLiteral(", CURR_TARGET_PC = 0");
    }
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_METRIC SET %1 WHERE (OV_METRIC = :M)").arg(sets),
                     values << metric);
}

}  // namespace zentra::erp
