/*
 * Answers the server's two metric requests, one for the rows of a dashboard and one for the values
 * of a chart. Both handlers read their parameters by position, check them, open prepared
 * statements and copy the results into a MetricReply under a name and a number. Number 0 carries
 * what belongs to the whole reply, and numbers from 1 carry the rows. A refusal is thrown as an
 * exception, so a half-filled reply is not returned. The handlers can be reached by name after
 * RegisterMetricEvents and until UnregisterMetricEvents.
 */
#include "reports/metrics/metric_events.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "platform/format/marked_number.h"
#include "reports/metrics/metric_queries.h"
#include "reports/metrics/metric_reply.h"
#include "storage/query/logged_refusal.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_literal.h"

#include <QDate>

#include <memory>
#include <optional>

namespace zentra {

namespace {

const QString kDataEvent = QStringLiteral("GetMetricData");
const QString kGraphEvent = QStringLiteral("GetMetricGraph");
constexpr int kDefaultPeriodDays = 372;

// Returns a query that is open and on its first row, or throws. An empty result is not a failure,
// so callers that need a row test Eof themselves.
std::unique_ptr<TZQuery> openStatement(TZThread& session, const MetricStatement& statement)
{
    auto query = std::make_unique<TZQuery>(&session);
    query->SQL = statement.lines;
    query->ParamValues = statement.values;
    query->Activate(true);
    // The text may reach another computer: the reason goes to the server's log.
    if (!query->IsOpen())
        RaiseLoggedRefusal(QStringLiteral("The database refused a statement of the metrics"), *query);
    query->First();
    return query;
}

// A column the statement does not return gives empty text instead of an error, which lets one
// reader serve differing statements.
QString text(TZQuery& query, const QString& column)
{
    const db::Field* field = query.FindField(column);
    return field ? field->asString() : QString();
}

// A number column as the marked text the client reads with any regional settings.
QString number(TZQuery& query, const QString& column)
{
    // A missing column and a null both become 0, so a caller that must tell null from zero has to
    // send that separately, as the graph does with "val_is_null".
    const db::Field* field = query.FindField(column);
    return MarkedNumberText(field && !field->isNull() ? field->asFloat() : 0.0);
}

// The trace line of a request, without the session key that would let a reader of the
// log act as its user.
void traceRequest(const QStringList& parameters)
{
    // Keeps positions 0 to 7, so the external record at position 8 of a graph request would not
    // appear. An empty key is left as it is, which shows in the log that none was given.
    QStringList shown = parameters.mid(0, 8);
    if (!shown.isEmpty() && !shown[0].isEmpty())
        shown[0] = QStringLiteral("***");
    LogTrace(shown.join(u'-'));
}

// Returns the number written anew rather than the text received: " 0042 " becomes "42". Text with
// other characters, or a number too large for 64 bits, is refused.
QString integerKey(const QString& text, const QString& what)
{
    bool ok = false;
    const qlonglong key = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" is not a %2").arg(text, what));
    return QString::number(key);
}

// The table of a request as the schema spells it; a name the schema does not know is
// refused rather than looked for.
QString schemaTable(const TZThread& session, const QString& name)
{
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    const TSTable* table = schema ? schema->FindTable(name.trimmed()) : nullptr;
    if (!table)
        throw Exception(QStringLiteral("The table \"%1\" is not in the data dictionary").arg(name));
    return table->name;
}

// The user whose shared metrics a request may read: none for an administrator or the
// hosting instance's own calls, which read every metric.
std::optional<QString> viewerOf(const TActionCall& call)
{
    if (!call.identity || call.identity->isAdmin)
        return std::nullopt;
    return call.identity->userKey;
}

// The groups of an entity or analytic row from its newest value row, whose value must be
// a number, and from the row's relation.
void addValueRow(TZThread& session, TZQuery& grouped, qint64 n, MetricReply& reply)
{
    const QString valueKey = text(grouped, QStringLiteral("OV_METRIC_VAL"));
    auto row = openStatement(session, MetricValueRowStatement(valueKey));
    // One row without a value refuses the whole listing, because the exception is not caught on
    // the way out.
    const db::Field* value = row->Eof() ? nullptr : row->FindField(QStringLiteral("VAL"));
    if (!value || value->isNull())
        throw Exception(QStringLiteral("The metric value %1 has no value").arg(valueKey));
    reply.add(QStringLiteral("VAL"), n, MarkedNumberText(value->asFloat()));
    reply.add(QStringLiteral("EXT_GROUP"), n, text(grouped, QStringLiteral("EXT_GROUP")));
    reply.add(QStringLiteral("OV_METRIC_REL"), n, text(grouped, QStringLiteral("OV_METRIC_REL")));
    // The external record and the date parts come from the value row, not the grouped one. The
    // dashboard sends these same parts back in its own query to find the record's value for that
    // moment.
    reply.add(QStringLiteral("EXT_REL_ID"), n, text(*row, QStringLiteral("EXT_REL_ID")));
    for (const char* part : {"DP_YEAR", "DP_QUARTER", "DP_MONTH", "DP_DAYOFYEAR", "DP_WEEK", "DP_WEEKDAY"})
        reply.add(QString::fromLatin1(part), n, text(*row, QString::fromLatin1(part)));
}

}  // namespace

// Reads the mode at position 4, the table at 5, the record at 6 and the metric at 7. A position
// that is absent reads as empty text.
CommandReply ServerGetMetricData(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QStringList& p = call.parameters;
    traceRequest(p);
    const std::optional<MetricDataMode> mode = MetricDataModeOf(p.value(4));
    if (!mode)
        throw Exception(QStringLiteral("\"%1\" is not a data mode of the metrics").arg(p.value(4)));
    const bool perRecord = *mode == MetricDataMode::Entity || *mode == MetricDataMode::Analytic;
    // The user is taken from the call's identity, or from the session without one, and not from
    // the key the dashboard sends at position 3.
    const QString userKey = call.identity ? call.identity->userKey : session.UserKey;
    // The listings of whole metrics concern no table, so a name sent with them is ignored rather
    // than checked.
    const QString table = perRecord ? schemaTable(session, p.value(5)) : QString();
    // Only the analytic listing needs a metric; in the other modes the parameter is not looked at.
    const QString metric =
        *mode == MetricDataMode::Analytic ? integerKey(p.value(7), QStringLiteral("metric")) : QString();
    auto query = openStatement(session, MetricDataStatement(session.SqlFlavour, *mode, userKey, table,
                                                            p.value(6).trimmed(), metric, viewerOf(call)));

    // The rows are counted in a pass of their own because the count goes out ahead of them, and
    // because a listing that is too long is then refused before its value rows are queried.
    // Counting stops at the first row over the limit.
    int rows = 0;
    for (; !query->Eof(); query->Next())
        if (++rows > kMetricDataMaxRows)
            throw Exception(QStringLiteral("More than %1 metrics to list").arg(kMetricDataMaxRows));
    // The count has left the query at its end; without going back, the loop below would send no
    // rows.
    query->First();
    LogTrace(QStringLiteral("count=") + QString::number(rows));

    MetricReply reply(kDataEvent);
    reply.add(QStringLiteral("count"), 0, QString::number(rows));
    reply.add(QStringLiteral("caption"), 0, QStringLiteral("Metrics Dashboard"));
    // Taken from the first row, so this has to come before the loop moves on.
    reply.add(QStringLiteral("OV_METRIC"), 0, text(*query, QStringLiteral("OV_METRIC")));
    if (perRecord)
        reply.add(QStringLiteral("EXT_GROUP"), 0, text(*query, QStringLiteral("EXT_GROUP")));
    for (qint64 n = 1; !query->Eof(); query->Next(), ++n) {
        reply.add(QStringLiteral("TITLE"), n, text(*query, QStringLiteral("TITLE")));
        reply.add(QStringLiteral("DECIMALS"), n, text(*query, QStringLiteral("DECIMALS")));
        if (!perRecord)
            reply.add(QStringLiteral("COMM"), n, text(*query, QStringLiteral("COMM")));
        reply.add(QStringLiteral("CURR_VAL"), n, number(*query, QStringLiteral("CURR_VAL")));
        reply.add(QStringLiteral("UNITMEAS"), n, text(*query, QStringLiteral("UNITMEAS")));
        reply.add(QStringLiteral("CURR_TARGET_VAL"), n, number(*query, QStringLiteral("CURR_TARGET_VAL")));
        reply.add(QStringLiteral("CURR_TARGET_PC"), n, number(*query, QStringLiteral("CURR_TARGET_PC")));
        reply.add(QStringLiteral("SET_TARGET"), n, text(*query, QStringLiteral("SET_TARGET")));
        reply.add(QStringLiteral("CURR_STATUS"), n, text(*query, QStringLiteral("CURR_STATUS")));
        reply.add(QStringLiteral("OV_METRIC"), n, text(*query, QStringLiteral("OV_METRIC")));
        // Opens one more statement for each row, which makes these listings the costlier ones.
        if (perRecord)
            addValueRow(session, *query, n, reply);
    }
    return reply.finish();
}

// Reads the metric at position 3, the period at 4 and 5, and the relation, record and external
// record at 6 to 8. The statements for comparison are opened only when the parameters they need
// are there.
CommandReply ServerGetMetricGraph(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QStringList& p = call.parameters;
    const QString metric = integerKey(p.value(3), QStringLiteral("metric"));
    // Checked before anything of the metric is read. Callers for whom viewerOf gives no user skip
    // it.
    if (const std::optional<QString> viewer = viewerOf(call)) {
        auto shared = openStatement(session, MetricViewerStatement(metric, *viewer));
        if (shared->Eof() || text(*shared, QStringLiteral("N")).toLongLong() == 0)
            throw Exception(QStringLiteral("The metric %1 is not shared with you").arg(metric));
    }
    // The end is settled before the start, because a missing start is counted back from it. Zero
    // stands for a date not given: with an end of 45000 and no start, the period begins at 45000 -
    // 372 = 44628.
    double to = MarkedTextToFloat(p.value(5));
    if (to == 0)
        to = daynum::fromDate(QDate::currentDate());
    double from = MarkedTextToFloat(p.value(4));
    if (from == 0)
        from = to - kDefaultPeriodDays;
    const QString fromLiteral = sql::SqlDateLiteral(session.SqlFlavour, from);
    const QString toLiteral = sql::SqlDateLiteral(session.SqlFlavour, to);
    const QString relation = p.value(6).trimmed();
    const QString recordId = p.value(7).trimmed();
    const QString externalId = p.value(8).trimmed();
    // A relation without a record, or a record without a relation, gives a plain chart. The
    // external record counts only on top of both, so sent alone it has no effect.
    const bool compared = !relation.isEmpty() && !recordId.isEmpty();
    const bool external = compared && !externalId.isEmpty();

    MetricReply reply(kGraphEvent);
    {
        auto head = openStatement(session, MetricGraphHeadStatement(metric));
        reply.add(QStringLiteral("SET_TARGET"), 0, text(*head, QStringLiteral("SET_TARGET")));
        reply.add(QStringLiteral("CURR_TARGET_VAL"), 0, number(*head, QStringLiteral("CURR_TARGET_VAL")));
        reply.add(QStringLiteral("CURR_TARGET_PC"), 0, number(*head, QStringLiteral("CURR_TARGET_PC")));
        reply.add(QStringLiteral("DESC_FLAG"), 0, text(*head, QStringLiteral("DESC_FLAG")));
        reply.add(QStringLiteral("CURR_VAL"), 0, number(*head, QStringLiteral("CURR_VAL")));
        reply.add(QStringLiteral("UNITMEAS"), 0, text(*head, QStringLiteral("UNITMEAS")));
        reply.add(QStringLiteral("DECIMALS"), 0, text(*head, QStringLiteral("DECIMALS")));
        reply.add(QStringLiteral("title"), 0, text(*head, QStringLiteral("TITLE")));
    }
    auto series = openStatement(session, MetricSeriesStatement(metric, fromLiteral, toLiteral));
    std::unique_ptr<TZQuery> comparison, outer;
    if (compared)
        comparison = openStatement(
            session, MetricComparisonStatement(metric, fromLiteral, toLiteral, relation, recordId, externalId));
    if (external)
        outer = openStatement(session, MetricExternalStatement(metric, fromLiteral, toLiteral, externalId));
    // Tested before any value is copied, so a period that is too long costs no reply.
    const int count = series->recordCount();
    if (count > kMetricGraphMaxValues)
        throw Exception(QStringLiteral("The period holds %1 values of the metric, more than the %2 a chart draws; "
                                       "choose a shorter period")
                            .arg(count)
                            .arg(kMetricGraphMaxValues));
    reply.add(QStringLiteral("count"), 0, QString::number(count));
    reply.add(QStringLiteral("line1"), 0, QStringLiteral("sfsfasfasf"));
    // The comparison rows pair with the main rows by position: each steps with the series.
    for (qint64 n = 1; !series->Eof(); series->Next(), ++n) {
        // A row without a date is sent with 0 and still takes its number, which keeps the
        // numbering in step with the count.
        const db::Field* date = series->FindField(QStringLiteral("DAT"));
        reply.add(QStringLiteral("x"), n, MarkedNumberText(date && !date->isNull() ? date->asFloat() : 0.0));
        reply.add(QStringLiteral("y1"), n, number(*series, QStringLiteral("VAL")));
        if (comparison) {
            // Empty text means there is no comparison row left, while a row with a null value
            // gives 0. With 12 values and 10 comparison rows, numbers 11 and 12 get empty text.
            reply.add(QStringLiteral("y3"), n,
                      comparison->Eof() ? QString() : number(*comparison, QStringLiteral("VAL")));
            if (!comparison->Eof())
                comparison->Next();
        }
        // Paired by position in the same way as the comparison, and likewise sent empty once its
        // rows run out.
        if (outer) {
            reply.add(QStringLiteral("y4"), n, outer->Eof() ? QString() : number(*outer, QStringLiteral("VAL")));
            if (!outer->Eof())
                outer->Next();
        }
        // The target in force for this row; the head's "CURR_TARGET_VAL" is sent once for the
        // whole chart.
        reply.add(QStringLiteral("y2"), n, number(*series, QStringLiteral("TARGET_VAL")));
        reply.add(QStringLiteral("target_pc"), n, number(*series, QStringLiteral("TARGET_PC")));
        reply.add(QStringLiteral("target_flag"), n, text(*series, QStringLiteral("TARGET_FLAG")));
        // Needed beside "y1", where a null value has already become 0.
        reply.add(QStringLiteral("val_is_null"), n, text(*series, QStringLiteral("VAL_IS_NULL")));
        reply.add(QStringLiteral("vstatus"), n, text(*series, QStringLiteral("VSTATUS")));
    }
    return reply.finish();
}

namespace {

// These names have to match the events that clients send and the names the replies are made with,
// kDataEvent and kGraphEvent.
const ServerAgentHandlerRow kMetricEvents[] = {
    {"GetMetricData", ServerGetMetricData},
    {"GetMetricGraph", ServerGetMetricGraph},
};

}  // namespace

// Makes both events available to callers; until then the handlers above cannot be reached by name.
void RegisterMetricEvents()
{
    RegisterServerAgentHandlers(kMetricEvents);
}

// Uses the same table as the registration, so an event added to the table is also withdrawn here.
void UnregisterMetricEvents()
{
    UnregisterServerAgentHandlers(kMetricEvents);
}

}  // namespace zentra
