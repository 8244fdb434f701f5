/*
 * Routes the table events of a save to the posting code for the table concerned. PostTableEvent
 * gives a new record its key, looks up the handler by schema, event code and table name, and calls
 * it with a PostingRun that bundles the schema, its names, the session, the script engine and the
 * posting context. That context is shared by the events of one record set: StartUpdates on the
 * event header opens it, the events between use it, and EndUpdates closes it. A form's closing
 * takes a separate path, with the date lock check before the form is stamped.
 */
#include "erp/posting_engine.h"

#include "core/config/erp_switches.h"
#include "core/context/gui_mode.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/account_rows.h"
#include "erp/analytic_accounts.h"
#include "erp/chart_of_accounts.h"
#include "erp/event_header_posting.h"
#include "erp/form_time_stamp.h"
#include "erp/goods_ledger_transfer.h"
#include "erp/goods_lines.h"
#include "erp/goods_serial_numbers.h"
#include "erp/invoicing_marks.h"
#include "erp/master_data_mirrors.h"
#include "erp/partner_balances.h"
#include "erp/partner_legs.h"
#include "erp/payment_coverage.h"
#include "erp/person_notes_coding.h"
#include "erp/planned_securities.h"
#include "erp/posting_dates.h"
#include "erp/posting_sql.h"
#include "erp/posting_tables.h"
#include "erp/projects.h"
#include "erp/schema_g_record_rules.h"
#include "erp/security_goods_mirror.h"
#include "erp/security_lines.h"
#include "erp/security_records.h"
#include "platform/db/dataset.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/ztable.h"

namespace zentra::erp {

namespace {

using Handler = void (*)(PostingRun& run, int code, TSTable& table);

// One row of the dispatch table. To add a concern, add a row with its code and the table's name in
// each schema, or nullptr where a schema has no such table. The lookup stops at the first match,
// so a second row for the same code and table would never run; several steps for one event go into
// one handler, as the EndUpdates row does.
struct HandlerRow {
    int code;
    const char* g;  // the table in schema G; none: the concern exists in A only
    const char* a;  // the table in schema A; none: G only
    Handler handler;
};

// Serves both BeforeDelete and BeforePost of the event header. The period check runs for a post
// only, and before EventBeforeWrite, because it may write the chosen period into the record. If it
// raises, EventBeforeWrite is not reached.
void beforeWriteEvent(PostingRun& run, int code, TSTable& header)
{
    // Schema G's period check is the platform routine every G caller shares; schema A
    // runs the same rules over its own tables and messages.
    if (code == table_event::BeforePost && header.TableData) {
        if (run.schema == erp::Schema::G)
            CheckDocumentPeriod(*header.TableData, run.context.fiscalUse, run.session);
        else
            CheckEventPeriod(run.schema, *header.TableData, run.context.fiscalUse, run.session);
    }
    EventBeforeWrite(run, code, header);
}

using namespace table_event;

// clang-format off
constexpr HandlerRow kHandlers[] = {
    {BeforeDelete, "EVENT", "OV_EVENT", beforeWriteEvent},
    {BeforeDelete, "K_SYNAL", "OV_K_BUSINESS", [](PostingRun& r, int, TSTable& t) { PartnerRowBeforeDelete(r, t); }},
    {BeforeDelete, "EETAIR", "OV_ECOMP", [](PostingRun& r, int, TSTable& t) { CompanyEntryBeforeDelete(r, t); }},
    {BeforeDelete, "K_LOG", "OV_K_ACCOUNT", [](PostingRun& r, int, TSTable& t) { AccountRowBeforeDelete(r, t); }},
    {BeforePost, "EVENT", "OV_EVENT", beforeWriteEvent},
    {BeforePost, "EVENT_N", "OV_EVENT_CUR", [](PostingRun& r, int, TSTable& t) { EventAmountBeforePost(r, t); }},
    {BeforePost, "KE_LOG", "OV_KE_ACCOUNT", [](PostingRun& r, int, TSTable& t) { AccountLineDefaultReason(r, t); }},
    {BeforePost, "K_LOG", "OV_K_ACCOUNT", [](PostingRun& r, int, TSTable& t) { AccountRowBeforePost(r, t); }},
    {BeforePost, "K_SYNAL", "OV_K_BUSINESS", [](PostingRun& r, int, TSTable& t) { PartnerRowBeforePost(r, t); }},
    {BeforePost, "VADOD", "OV_COMPANY", [](PostingRun& r, int, TSTable& t) { CopyCompanyDetails(r, t); }},
    {AfterPost, "K_LOG", "OV_K_ACCOUNT", [](PostingRun& r, int, TSTable& t) { AccountRowAfterPost(r, t); }},
    {AfterPost, "KE_LOG", "OV_KE_ACCOUNT", [](PostingRun& r, int, TSTable& t) { PostAccountLine(r, t); }},
    {AfterPost, "K_SYNAL", "OV_K_BUSINESS", [](PostingRun& r, int, TSTable& t) { PartnerRowAfterPost(r, t); }},
    {AfterPost, "KE_SYNAL", "OV_KE_BUSINESS", [](PostingRun& r, int, TSTable& t) { PostPartnerLine(r, t); }},
    {AfterPost, "EVENT", "OV_EVENT", [](PostingRun& r, int, TSTable& t) { EventAfterPost(r, t); }},
    {AfterPost, "EVENT_N", "OV_EVENT_CUR", [](PostingRun& r, int, TSTable& t) { PostEventAmountLine(r, t); }},
    {BeforePost, "KE_EID", "OV_KE_GOOD", [](PostingRun& r, int, TSTable& t) { PrepareGoodsLineAmounts(r, t); }},
    {BeforeInsert, "KE_EID", "OV_KE_GOOD", [](PostingRun& r, int c, TSTable& t) { RememberLineSerialNumber(r, c, t); }},
    {BeforeEdit, "KE_EID", "OV_KE_GOOD", [](PostingRun& r, int c, TSTable& t) { RememberLineSerialNumber(r, c, t); }},
    {BeforeDelete, "KE_EID", "OV_KE_GOOD", [](PostingRun& r, int, TSTable& t) { DeleteLineSerialRows(r, t); }},
    {AfterPost, "KE_EID", "OV_KE_GOOD", [](PostingRun& r, int, TSTable& t) { PostGoodsLine(r, t); }},
    {LastInGroup, "KE_EID", "OV_KE_GOOD", [](PostingRun& r, int, TSTable&) { WriteGoodsLedgerRows(r); }},
    {BeforePost, "T_EID", nullptr, [](PostingRun& r, int, TSTable& t) { GoodsCategoryBeforePost(r, t); }},
    {AfterPost, "T_EID", nullptr, [](PostingRun& r, int, TSTable& t) { GoodsCategoryAfterPost(r, t); }},
    {BeforePost, "LOG", "OV_ACCOUNT", [](PostingRun& r, int, TSTable& t) { AccountBeforePost(r, t); }},
    {AfterPost, "LOG", "OV_ACCOUNT", [](PostingRun& r, int, TSTable& t) { AccountAfterPost(r, t); }},
    {BeforeDelete, "K_ALOG", nullptr, [](PostingRun& r, int c, TSTable& t) { AnalyticRowBeforeWrite(r, c, t); }},
    {BeforePost, "K_ALOG", nullptr, [](PostingRun& r, int c, TSTable& t) { AnalyticRowBeforeWrite(r, c, t); }},
    {AfterPost, "K_ALOG", nullptr, [](PostingRun& r, int, TSTable& t) { AnalyticRowAfterPost(r, t); }},
    {BeforePost, "KE_ALOG", nullptr, [](PostingRun& r, int, TSTable& t) { AnalyticLineDefaultReason(r, t); }},
    {AfterPost, "KE_ALOG", nullptr, [](PostingRun& r, int, TSTable& t) { PostAnalyticLine(r, t); }},
    {BeforePost, "ERGO", nullptr, [](PostingRun& r, int, TSTable& t) { ProjectBeforePost(r, t); }},
    {BeforePost, "KE_ERGO", nullptr, [](PostingRun& r, int, TSTable& t) { ProjectLineBeforePost(r, t); }},
    {AfterPost, "KE_ERGO", nullptr, [](PostingRun& r, int, TSTable& t) { ProjectLineAfterPost(r, t); }},
    {BeforeDelete, "KE_ERGO", nullptr, [](PostingRun& r, int, TSTable& t) { ProjectLineBeforeDelete(r, t); }},
    {AfterPost, "K_PERSON", nullptr, [](PostingRun& r, int, TSTable& t) { PersonRowAfterPost(r, t); }},
    {BeforePost, "CODING", nullptr, [](PostingRun& r, int, TSTable& t) { CodingBeforePost(r, t); }},
    {BeforePost, "EIDH0", "OV_GOOD", [](PostingRun& r, int, TSTable& t) { GoodsBeforePost(r, t); }},
    {AfterPost, "EIDH0", "OV_GOOD", [](PostingRun& r, int, TSTable& t) { GoodsAfterPost(r, t); }},
    {BeforePost, "EIDH0_SEIR", "OV_GOOD_SEIR", [](PostingRun& r, int, TSTable& t) { GoodsSeriesBeforePost(r, t); }},
    {BeforePost, "SYNAL", "OV_BUSINESS", [](PostingRun& r, int, TSTable& t) { PartnerBeforePost(r, t); }},
    {AfterPost, "SYNAL", "OV_BUSINESS", [](PostingRun& r, int, TSTable& t) { PartnerAfterPost(r, t); }},
    {BeforePost, "PERSON", nullptr, [](PostingRun& r, int, TSTable& t) { PersonBeforePost(r, t); }},
    // Schema G's small record rules beside the chart.
    {AfterPost, "KENCOST", nullptr, [](PostingRun& r, int, TSTable& t) { KencostAfterPost(r, t); }},
    {BeforePost, "e_SLORDTRANS1", nullptr, [](PostingRun& r, int, TSTable& t) { UpdateKefMarker(r, t); }},
    {BeforePost, "MISTH", nullptr, [](PostingRun& r, int, TSTable& t) { MisthBeforePost(r, t); }},
    {AfterPost, "K_AXI", "OV_K_SECUR", [](PostingRun& r, int, TSTable& t) { SecurityRowAfterPost(r, t); }},
    {BeforeDelete, "K_AXI", "OV_K_SECUR", [](PostingRun& r, int, TSTable& t) { SecurityRowBeforeDelete(r, t); }},
    {BeforePost, "AXI", "OV_SECUR", [](PostingRun& r, int, TSTable& t) { SecurityBeforePost(r, t); }},
    {BeforePost, "KE_AXI", "OV_KE_SECUR", [](PostingRun& r, int, TSTable& t) { SecurityLineBeforePost(r, t); }},
    {AfterPost, "KE_AXI", "OV_KE_SECUR", [](PostingRun& r, int, TSTable& t) { SecurityLineAfterPost(r, t); }},
    {AfterPost, nullptr, "OV_SECUR", [](PostingRun& r, int, TSTable& t) { MirrorSecurityAsGood(r, t); }},
    {AfterPost, "KE_PROYP", nullptr, [](PostingRun& r, int, TSTable& t) { PostPlannedSecurities(r, t); }},
    {LastInGroup, "KE_AXI", "OV_KE_SECUR", [](PostingRun& r, int, TSTable& t) { CloseSecurityAccounts(r, t); }},
    {AfterPost, "KE_EVENT", "OV_KE_EVENT", [](PostingRun& r, int, TSTable& t) { MarkLinkedInvoiced(r, t); }},
    {StartUpdates, "EVENT", "OV_EVENT", [](PostingRun& r, int, TSTable&) { ClearEntryTotals(r); }},
    {EndUpdates, "EVENT", "OV_EVENT", [](PostingRun& r, int, TSTable& t) { CheckEntryBalance(r, t); RefuseEventWithoutAmounts(r, t); ApplyPaymentCoverage(r, t); ShowNewEventNumber(r); }},
};
// clang-format on

const HandlerRow* handlerOf(Schema schema, int code, const QString& table)
{
    // Only the name column of the current schema is compared, and letter case counts. For example,
    // AfterPost on OV_SECUR finds MirrorSecurityAsGood in schema A, while schema G has nullptr in
    // that row and so cannot match it.
    for (const HandlerRow& row : kHandlers) {
        const char* name = schema == Schema::G ? row.g : row.a;
        // name is tested before the comparison because a row for a single schema has nullptr on
        // the other side.
        if (row.code == code && name && table == QLatin1String(name))
            return &row;
    }
    return nullptr;
}

// A new record's key from its sequence where the database makes none on insert.
void setNewKey(TSTable& table, TZThread& session)
{
    // A key is made only for a record being inserted whose numeric key is still empty, so a key
    // set by the caller is kept. The null tests stand first because the later conditions read the
    // key field and the dataset.
    if (!table.keyField || !table.TableData || table.TableData->state() != db::Dataset::State::Insert
        || !ftype::IsNumericKey(table.keyField->dtype) || !FieldText(table, table.keyField->name).isEmpty())
        return;
    const QString statement = posting_sql::NextKeyStatement(table.keyField->name, session.SqlFlavour);
    // An empty statement means there is no sequence to ask in this SQL dialect, and the key field
    // stays empty.
    if (!statement.isEmpty())
        SetFieldText(table, table.keyField->name, QueryValue(&session, statement));
}

}  // namespace

// Takes a snapshot of the process-wide settings that posting depends on, so a caller holds plain
// values and not a link to the live settings.
PostingSettings CurrentPostingSettings()
{
    PostingSettings settings;
    // Without a process context the defaults of PostingSettings stay in force.
    if (const ProcessContext* process = ProcessContext::Instance()) {
        const ApplSettings& s = process->Settings;
        // The two check switches are on for any value but 0, whereas the two settings after them
        // need one exact value: a transaction kind of 2 and a ShowEventNumber of 1.
        settings.checkBalance = s.ErpCheckBalance != 0;
        settings.checkPartners = s.ErpCheckPartners != 0;
        settings.compositePartners = s.ErpTransactionKind == 2;
        settings.showEventNumber = s.ShowEventNumber == 1;
    }
    return settings;
}

bool GeneralLedgerOn(const PostingRun& run)
{
    // The switches are kept in the application's state, so a session without an application counts
    // as having the general ledger off.
    if (!run.session.Application)
        return false;
    const ErpSwitches& switches = run.session.Application->State<ErpSwitches>();
    // Each schema has its own switch, and the other schema's switch has no effect on the answer.
    return run.schema == Schema::A ? switches.UseGeneralAccounting != 0 : switches.UseGenLog != 0;
}

bool HasPostingHandler(Schema schema, int code, const QString& table)
{
    // Uses the same lookup as PostTableEvent, so the two cannot disagree about which events have a
    // handler.
    return handlerOf(schema, code, table) != nullptr;
}

bool PostFormCloseQuery(Schema schema, TDForm& form, TZThread& session)
{
    // Outside an interactive run the form may close with neither the date check nor the time
    // stamp.
    if (!IsGuiMode())
        return true;
    // A locked date normally leaves through an exception raised inside the check; a false result
    // is passed on as well, and either way the form is not stamped.
    if (!CheckFormEventDateLock(form, session))
        return false;
    // Schema A has no further step; schema G's forms take the time they are saved at.
    if (schema == Schema::G)
        StampFormTime(form, session);
    return true;
}

void PostTableEvent(Schema schema, int code, TSTable& table, TZThread& session, ScriptEngine& engine)
{
    // This comes before the lookup so that tables without a handler get their key too, and so that
    // a handler for BeforePost finds the key already in the record.
    if (code == table_event::BeforePost)
        setNewKey(table, session);
    const HandlerRow* row = handlerOf(schema, code, table.name);
    // Most tables and events have nothing to post, which is no error. No posting context is
    // touched for them.
    if (!row)
        return;
    // StartUpdates begins a record set and opens its context; any other event works in the one the
    // session has. Amounts and totals gathered by earlier handlers of the set are therefore there
    // for the later ones.
    PostingContext& context =
        code == table_event::StartUpdates ? OpenPostingContext(session) : PostingContextOf(session);
    // The run holds references to the session, engine and context and lasts only for this call, so
    // a handler must not keep a pointer to it.
    PostingRun run{schema, NamesOf(schema), session, engine, context};
    // Everything but EndUpdates leaves the context open for the next event of the set.
    if (code != table_event::EndUpdates) {
        row->handler(run, code, table);
        return;
    }
    // The set ends here, refused or not.
    struct Close {
        // Closes the context from a destructor, so it happens both on a normal return and when the
        // handler raises. Without it, a refused balance check would leave this set's context
        // behind in the session.
        TZThread& session;
        ~Close() { ClosePostingContext(session); }
    } close{session};
    // In the handler table only the event header has a row for EndUpdates. Its steps run in order:
    // balance, the refusal of an event without amounts, payment coverage, then the new number. A
    // refusal in one skips those after it.
    row->handler(run, code, table);
}

}  // namespace zentra::erp
