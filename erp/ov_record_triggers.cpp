/*
 * Dispatches a table event to at most one rule, found in a constant list by event code and table
 * name and then held back or run according to the table's last operation. RunOvRecordTriggers
 * passes over codes it has no rules for, sees that a record being inserted has its key before a
 * post, and calls the rule found with the same table and session. The dispatcher keeps no state
 * between calls, so a rule's effect lies in what it does to the record and through the session.
 */
#include "erp/ov_record_triggers.h"

#include "core/context/zthread.h"
#include "erp/configuration_reloads.h"
#include "erp/document_triggers.h"
#include "erp/goods_mirror_triggers.h"
#include "erp/metric_triggers.h"
#include "erp/ov_trigger_record.h"
#include "erp/posting_sql.h"
#include "erp/posting_tables.h"
#include "erp/production_forms.h"
#include "erp/resource_triggers.h"
#include "erp/tree_code_triggers.h"
#include "erp/workflow_record_triggers.h"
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

// The operation a row asks for. NotDelete is wider than Append and Edit together: it also fits the
// empty marker that a table without TableData gives.
enum class Marker { Any, NotDelete, Append, Edit, Delete };

using Trigger = void (*)(TSTable& table, TZThread& session);

// The pair of code and table finds a row; the marker only decides whether it runs. A pair may
// stand once in the list, since the search stops at its first row: a second one with another
// marker would never be reached.
struct TriggerRow {
    int code;
    const char* table;
    Marker marker;
    Trigger trigger;
};

// The type is a path from wide to narrow: an asset is "Good / Asset", equipment "Good / Asset /
// Equipment". Whatever GTYPE held before is overwritten.
void setGoodsType(TSTable& record, const char* type)
{
    SetFieldText(record, QStringLiteral("GTYPE"), QLatin1String(type));
}

using namespace table_event;

// clang-format off
constexpr TriggerRow kTriggers[] = {
    {BeforeDelete, "OV_PROCESS", Marker::Delete, ProcessVariablesDeleted},
    // A row leaving a tree leaves its parent's count.
    {BeforeDelete, "OV_ORGAN_UNIT", Marker::Any, TreeBeforeDelete},
    {BeforeDelete, "OV_POS", Marker::Any, TreeBeforeDelete},
    {BeforeDelete, "OV_OBJECT_TYPE", Marker::Any, TreeBeforeDelete},
    {BeforeDelete, "OV_GOOD", Marker::Any, TreeBeforeDelete},
    {BeforePost, "OV_METRIC", Marker::NotDelete, MetricBeforePost},
    {BeforePost, "OV_BSC", Marker::NotDelete, ScorecardBeforePost},
    {BeforePost, "OV_METRIC_VAL", Marker::NotDelete, MetricValueBeforePost},
    {BeforePost, "OV_METRIC_PART", Marker::NotDelete, MetricLineBeforePost},
    {BeforePost, "OV_METRIC_REL", Marker::NotDelete, MetricLineBeforePost},
    {BeforePost, "OV_STEP", Marker::Any, StepOwnerNames},
    {BeforePost, "OV_ACTIV_HELP", Marker::Append, [](TSTable& t, TZThread&) {
         SetFieldText(t, QStringLiteral("HDATE"),
                      DateToStr(daynum::fromDate(QDate::currentDate()), AppFormatSettings()));
     }},
    {BeforePost, "OV_ORGAN_UNIT", Marker::NotDelete, TreeBeforePost},
    {BeforePost, "OV_POS", Marker::NotDelete, TreeBeforePost},
    // A user logs in with the name the Associates form calls "User": the login name follows it.
    {BeforePost, "OV_USER", Marker::NotDelete, [](TSTable& t, TZThread&) {
         // Outer spaces are cut only in the copy: " ann " stays in UNAME while NUNAME gets "ann".
         // A blank UNAME leaves the login name as it was.
         const QString name = FieldText(t, QStringLiteral("UNAME")).trimmed();
         if (!name.isEmpty())
             SetFieldText(t, QStringLiteral("NUNAME"), name);
     }},
    // Goods, assets, equipment and contracts are all listed as goods; their type says which.
    {BeforePost, "OV_GOOD", Marker::Any, [](TSTable& t, TZThread& s) {
         // The type is set whatever the operation, hence Any in this row, while the tree rule is
         // held back after a delete. The test stands here because a row has one marker for its
         // whole trigger.
         setGoodsType(t, "Good");
         if (TriggerMarker(t) != u"delete")
             TreeBeforePost(t, s);
     }},
    {BeforePost, "OV_OBJECT_TYPE", Marker::NotDelete, TreeBeforePost},
    {BeforePost, "OV_EQUIPMENT", Marker::NotDelete, [](TSTable& t, TZThread& s) {
         setGoodsType(t, "Good / Asset / Equipment");
         EquipmentSerialNumber(t, s);
     }},
    {BeforePost, "OV_ASSET", Marker::NotDelete, [](TSTable& t, TZThread&) { setGoodsType(t, "Good / Asset"); }},
    {BeforePost, "OV_CONTRACT", Marker::NotDelete, [](TSTable& t, TZThread&) { setGoodsType(t, "Good / Contract"); }},
    // A new row of a tree takes its code from the key the database gave it.
    {AfterPost, "OV_ORGAN_UNIT", Marker::Append, TreeAfterPost},
    {AfterPost, "OV_POS", Marker::Append, TreeAfterPost},
    {AfterPost, "OV_OBJECT_TYPE", Marker::Append, TreeAfterPost},
    {AfterPost, "OV_GOOD", Marker::Append, TreeAfterPost},
    {EndUpdates, "OV_STEP", Marker::Edit, StepDeadlinePopup},
    {EndUpdates, "OV_POS", Marker::NotDelete, ResourceOfRecord},
    {EndUpdates, "OV_PARAM", Marker::Any, ReloadParameters},
    {EndUpdates, "OV_UMESSAGE", Marker::Any, ReloadTranslations},
    {EndUpdates, "OV_ACTIVITY", Marker::NotDelete, ResourceOfRecord},
    {EndUpdates, "OV_STATUS", Marker::Edit, AgentVariableEdited},
    {EndUpdates, "OV_BUSINESS", Marker::Any, PersonalBusinessContact},
    {EndUpdates, "OV_MAILCAMP_ITM", Marker::Edit, MailCampaignContact},
    {EndUpdates, "OV_USER", Marker::NotDelete, ResourceOfRecord},
    {EndUpdates, "OV_GOOD", Marker::NotDelete, ResourceOfRecord},
    {EndUpdates, "OV_JOB_TYPE", Marker::NotDelete, ResourceOfRecord},
    {EndUpdates, "OV_PROD_FORM", Marker::Any, ProductionFormSaved},
    {EndUpdates, "OV_PROD_FORM_GOOD", Marker::NotDelete, ProductionStagesSaved},
    {EndUpdates, "OV_CATEGORY", Marker::NotDelete, CategoryRootItem},
    {EndUpdates, "OV_EQUIPMENT", Marker::NotDelete, EquipmentMirrors},
    {EndUpdates, "OV_ASSET", Marker::NotDelete, AssetMirrors},
    {EndUpdates, "OV_CONTRACT", Marker::NotDelete, ContractMirror},
    {EndUpdates, "OV_DOC_REL", Marker::NotDelete, DocumentRelationSaved},
    {EndUpdates, "OV_DOC_PERM", Marker::Any, DocumentPermissionSaved},
    {EndUpdates, "OV_ISO_DOC", Marker::Any, IsoDocumentSaved},
    {EndUpdates, "OV_METRIC", Marker::NotDelete, MetricSaved},
    {EndUpdates, "OV_BSC", Marker::NotDelete, ScorecardSaved},
    {EndUpdates, "OV_METRIC_VAL", Marker::NotDelete, MetricValueSaved},
    {EndUpdates, "OV_METRIC_TARGET", Marker::NotDelete, MetricTargetSaved},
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

// Names are compared with their case, so the list must spell them exactly as the table does. Null
// means the pair has no rule, not an error.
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
    // The query runs only after both tests pass, so a key already in the record is kept and no
    // sequence number is spent on it.
    const QString statement = posting_sql::NextKeyStatement(table.keyField->name, session.SqlFlavour);
    if (!statement.isEmpty() && FieldText(table, table.keyField->name).isEmpty())
        SetFieldText(table, table.keyField->name, QueryValue(&session, statement));
}

}  // namespace

// The result is true on every path, whether or not a rule ran; a rule can stop the save only by
// raising through this call.
bool RunOvRecordTriggers(int code, TSTable& table, TZThread& session)
{
    // A rule for a further event code has to be let through here as well as listed in kTriggers,
    // or it is never looked up.
    if (code != table_event::BeforeDelete && code != table_event::BeforePost && code != table_event::AfterPost
        && code != table_event::EndUpdates)
        return true;
    // Comes before the lookup because it serves tables without a rule too, and so that a
    // before-post rule finds the key already on the record.
    if (code == table_event::BeforePost)
        setKeyFromSequence(table, session);
    const TriggerRow* row = triggerOf(code, table.name);
    if (!row)
        return true;
    // The marker is read from the table now and not handed in, so at the end of a record set the
    // last operation speaks for the whole set.
    if (markerFits(row->marker, TriggerMarker(table)))
        row->trigger(table, session);
    return true;
}

}  // namespace zentra::erp
