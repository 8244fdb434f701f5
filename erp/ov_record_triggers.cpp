#include "erp/ov_record_triggers.h"

#include "core/context/zthread.h"
#include "erp/posting_sql.h"
#include "erp/posting_tables.h"
#include "platform/base/day_number.h"
#include "platform/db/dataset.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/ztable.h"

#include <QDate>

namespace zentra::erp {

namespace {

enum class Marker { Any, NotDelete, Append, Edit, Delete };

using Trigger = void (*)(TSTable& table, TZThread& session);

struct TriggerRow {
    int code;
    const char* table;
    Marker marker;
    Trigger trigger;
};

void setGoodsType(TSTable& record, const char* type)
{
    SetFieldText(record, QStringLiteral("GTYPE"), QLatin1String(type));
}

using namespace table_event;

// clang-format off
constexpr TriggerRow kTriggers[] = {
    // Goods, assets, equipment and contracts are all listed as goods; their type says which.
    {BeforePost, "OV_GOOD", Marker::Any, [](TSTable& t, TZThread&) { setGoodsType(t, "Good"); }},
    {BeforePost, "OV_EQUIPMENT", Marker::NotDelete, [](TSTable& t, TZThread&) { setGoodsType(t, "Good / Asset / Equipment"); }},
    {BeforePost, "OV_ASSET", Marker::NotDelete, [](TSTable& t, TZThread&) { setGoodsType(t, "Good / Asset"); }},
    {BeforePost, "OV_CONTRACT", Marker::NotDelete, [](TSTable& t, TZThread&) { setGoodsType(t, "Good / Contract"); }},
    {BeforePost, "OV_ACTIV_HELP", Marker::Append, [](TSTable& t, TZThread&) {
         SetFieldText(t, QStringLiteral("HDATE"),
                      DateToStr(daynum::fromDate(QDate::currentDate()), AppFormatSettings()));
     }},
};
// clang-format on

bool markerFits(Marker marker, const QString& operation)
{
    switch (marker) {
    case Marker::Any: return true;
    case Marker::NotDelete: return operation != u"delete";
    case Marker::Append: return operation == u"append";
    case Marker::Edit: return operation == u"edit";
    case Marker::Delete: return operation == u"delete";
    }
    return false;
}

const TriggerRow* triggerOf(int code, const QString& table)
{
    for (const TriggerRow& row : kTriggers)
        if (row.code == code && table == QLatin1String(row.table))
            return &row;
    return nullptr;
}

// On Oracle a record being inserted takes its key from the table's sequence before any
// trigger reads it; elsewhere the database gives it on insert.
void setKeyFromSequence(TSTable& table, TZThread& session)
{
    if (!table.keyField || !table.TableData || table.TableData->state() != db::Dataset::State::Insert)
        return;
    const QString statement = posting_sql::NextKeyStatement(table.keyField->name, session.SqlFlavour);
    if (!statement.isEmpty() && FieldText(table, table.keyField->name).isEmpty())
        SetFieldText(table, table.keyField->name, QueryValue(&session, statement));
}

}  // namespace

bool RunOvRecordTriggers(int code, TSTable& table, TZThread& session)
{
    if (code != table_event::BeforeDelete && code != table_event::BeforePost && code != table_event::EndUpdates)
        return true;
    if (code == table_event::BeforePost)
        setKeyFromSequence(table, session);
    const TriggerRow* row = triggerOf(code, table.name);
    if (!row)
        return true;
    const QString operation = table.TableData ? table.TableData->OperationMarker : QString();
    if (markerFits(row->marker, operation))
        row->trigger(table, session);
    return true;
}

}  // namespace zentra::erp
