/*
 * Moves a form's records between the database and the offline copies the user edits.
 * EditableTables decides which groups take part, and the other entry points work from its list,
 * where entry 0 is the master and the rest are grids. FetchRecords fills the copies when the form
 * opens, locally or through one server exchange. Keys put into each table's DeletedKeys wait there
 * until SaveRecords turns them into marked rows, sends the copies as one request and stores the
 * returned key in group 0's LinkValue. Marker columns are looked up by name in the rows, so they
 * travel with the data.
 */
#include "forms/form_records.h"

#include "comm/command.h"
#include "comm/form_data_request.h"
#include "comm/send_command.h"
#include "core/context/local_ip.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/password_columns.h"
#include "core/users/user_interaction.h"
#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "forms/edit_field.h"
#include "forms/paste_protection.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/format/marked_number.h"
#include "script/host.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins_datasets.h"
#include "storage/tables/ztable.h"

#include <optional>

namespace zentra {

namespace {

const QString kEdited = QStringLiteral("xxEdited");
const QString kOrder = QStringLiteral("_order");
const QString kDelKey = QStringLiteral("_delkey");
constexpr int kDeleteSaveWaitFactor = 10;

// Walks the tree depth first, so a grid comes before the grids nested in it. A child that is no
// editable grid, or has no offline copy, is left out, but its own children are still visited.
void collectGrids(TDataPanel* group, std::vector<TEditableTable>& list)
{
    for (TDataPanel* child : group->Children()) {
        if (child->Task == TTask::ptBrowseEdit && child->OfflineRows())
            list.push_back({child, child->MainTable(), child->OfflineRows(), child->Task, child->TableAt(0)->name,
                            child->OwnLinkField});
        collectGrids(child, list);
    }
}

// Without a session or an application the answer is false, so the queries run in this process.
bool servedRemotely(TZThread* session)
{
    return session && session->Application && !session->Application->Local;
}

// A copy that lacks the marker column is left as it is. The row must already be in append or edit
// state, and the caller posts it.
void setMarker(db::Dataset& rows, const QString& name, qint64 value)
{
    if (db::Field* field = rows.findField(name))
        field->setAsInteger(value);
}

// The rows of a query that ran here, appended to the offline copy in their order.
void fillFromQuery(TZQuery& query, TZFlatTable& rows)
{
    query.Activate(true);
    // A failed activation is detected by the query not being open; LastError then carries the
    // reason, with a general text in its place when it is empty.
    if (!query.IsOpen())
        throw Exception(query.LastError.isEmpty() ? QStringLiteral("The form's records could not be read")
                                                  : query.LastError);
    // Numbering continues after the rows already in the copy: with 3 rows present, the first one
    // read here gets order 4.
    int order = rows.recordCount();
    for (query.first(); !query.eof(); query.next()) {
        rows.append();
        CopyMatchingFields(rows, query);
        setMarker(rows, kOrder, ++order);
        setMarker(rows, kEdited, 0);
        rows.post();
    }
    query.Close();
}

// One "ExecuteArrayOfQueries" exchange for every query, each filling its table.
void fetchThroughServer(TZThread& session, const std::vector<std::pair<TZQuery*, TZFlatTable*>>& work)
{
    // Six leading texts, then for each query its SQL entries and parameter values, each list
    // preceded by its count, and three paging texts. A query with 4 SQL entries and 2 parameters
    // takes 1 + 4 + 1 + 2 + 3 = 11 texts, so a request with it alone uses 17 before padding.
    QStringList request{session.SessionKey,
                        QStringLiteral("ExecuteArrayOfQueries"),
                        QStringLiteral("synch"),
                        session.UserName,
                        StationIP(),
                        QString::number(work.size())};
    for (const auto& [query, rows] : work) {
        request << QString::number(query->SQL.size()) << query->SQL << QString::number(query->ParamValues.size())
                << query->ParamValues;
        // One page from the first row: the server sends at most that many rows a query.
        request << QString::number(kFormFetchPageRows) << QStringLiteral("1") << QStringLiteral("0");
    }
    // The block has a fixed length with positions 0 to kClientRequestLastIndex. Too many texts are
    // refused before anything is sent, and a shorter request is padded with empty texts.
    if (request.size() > kClientRequestLastIndex + 1)
        throw Exception(QStringLiteral("Range check error: the form's queries need more than %1 request texts")
                            .arg(kClientRequestLastIndex + 1));
    while (request.size() <= kClientRequestLastIndex)
        request << QString();
    const QStringList reply = SendServerAgentAction(session, QStringLiteral("ExecuteArrayOfQueries"), request);
    // Position 1 holds the status. Position 2 is the error message after a failure, but the first
    // text of the data after "ok".
    if (reply.size() < 2 || reply[1] != QLatin1String("ok"))
        throw Exception(reply.size() > 2 ? reply[2] : QStringLiteral("The server did not send the form's records"));
    qsizetype next = 2;
    // Reads the reply strictly forward through the shared position `next`. Running past the end
    // raises instead of reading outside the list; rows posted before that stay in their copies.
    const auto text = [&]() -> const QString& {
        if (next >= reply.size())
            throw Exception(QStringLiteral("The server's reply to \"ExecuteArrayOfQueries\" is incomplete"));
        return reply[next++];
    };
    const auto number = [&]() {
        bool ok = false;
        const int value = text().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("The server's reply to \"ExecuteArrayOfQueries\" is damaged"));
        return value;
    };
    // Nothing in the reply names a query, so its blocks are matched to the work list by order
    // alone. A block is the column count, the names, the total, the first and last row numbers,
    // then one text per row: "2, A, B, 7, 1, 2" is followed by two row texts.
    for (const auto& [query, rows] : work) {
        const int count = number();
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << text();
        // The value is not used, but it must be read to bring the position to the row numbers.
        number();  // the total
        const int first = number(), last = number();
        int order = rows->recordCount();
        // A first row of 0 means the block has no row texts. Without that test, a block with first
        // 0 and last 0 would take one text from the next block.
        for (int row = first; row <= last && first > 0; ++row) {
            const QStringList values = text().split(kRowValueSeparator);
            rows->append();
            // Values pair with names by position up to the shorter list, and a column the copy
            // does not have is dropped.
            for (int i = 0; i < names.size() && i < values.size(); ++i)
                if (db::Field* field = rows->findField(names[i]))
                    AssignMarkedValue(*field, values[i]);
            setMarker(*rows, kOrder, ++order);
            setMarker(*rows, kEdited, 0);
            rows->post();
        }
    }
}

// Reads the row the copy stands on, so the caller positions it first. A table without a key field,
// or a copy without that column, gives an empty text.
QString keyOf(TZFlatTable& rows, const TZTable& table)
{
    db::Field* key = table.KeyField.isEmpty() ? nullptr : rows.findField(table.KeyField);
    return key ? key->asString() : QString();
}

// The form's record and its lines become the rows its save deletes.
void markRecordsDeleted(const std::vector<TEditableTable>& list)
{
    // The list must not be empty. The master's key comes from its copy's current row, and exactly
    // one key is recorded.
    TZTable& main = *list[0].table;
    main.DeletedKeys = QStringList{keyOf(*list[0].rows, main)};
    main.DeletedKeyCount = 1;
    for (size_t i = 1; i < list.size(); ++i) {
        const TEditableTable& grid = list[i];
        // Only grids directly under group 0 get a key list here. Rows of the other grids are
        // marked by SaveRecords, which goes through every grid in delete mode.
        const auto& children = list[0].group->Children();
        if (std::find(children.begin(), children.end(), grid.group) == children.end())
            continue;
        grid.table->DeletedKeys.clear();
        // Keys are gathered in row order because SaveRecords pairs key l with record l + 1. The
        // walk leaves the copy at its end.
        for (grid.rows->first(); !grid.rows->eof(); grid.rows->next())
            grid.table->DeletedKeys << keyOf(*grid.rows, *grid.table);
        grid.table->DeletedKeyCount = int(grid.table->DeletedKeys.size());
    }
}

// A value as the server reads it: dates (with their time of day) as marked day numbers, numbers with marked separators.
QString wireValue(const db::Field& field)
{
    // A null and an empty text look the same to the server.
    if (field.isNull())
        return {};
    switch (field.dataType()) {
    case db::FieldType::Date:
    case db::FieldType::DateTime: return MarkedNumberText(field.asFloat());
    case db::FieldType::Float: return MarkNumberText(field.asString());
    default: return field.asString();
    }
}

}  // namespace

// Without an offline copy in group 0 the list is empty, even if grids elsewhere have one, and
// callers take that as nothing to do. The entries hold plain pointers into the host's groups, so
// they must not be kept after those groups are gone.
std::vector<TEditableTable> EditableTables(TDataGroupHost& host)
{
    std::vector<TEditableTable> list;
    TDataPanel* first = host.GroupCount() > 0 ? host.Group(0) : nullptr;
    if (!first || !first->OfflineRows())
        return list;
    list.push_back(
        {first, first->MainTable(), first->OfflineRows(), first->Task, first->TableAt(0)->name, first->OwnLinkField});
    // Groups with a positive GroupIndex are no starting points; they are reached only as children
    // of another group. Group 0 is not added twice, since collectGrids adds children and not the
    // group it is given.
    for (int g = 0; g < host.GroupCount(); ++g)
        if (TDataPanel* group = host.Group(g); group->GroupIndex() <= 0)
            collectGrids(group, list);
    return list;
}

// With no editable tables, the document carries the mode alone.
TTransDocument FormTransDocument(TDataGroupHost& host)
{
    TTransDocument document;
    document.mode = int(host.Mode());
    const std::vector<TEditableTable> list = EditableTables(host);
    if (list.empty())
        return document;
    const std::vector<TEdit1*> fields = host.DataFields();
    const auto table = [&fields, &host](const TEditableTable& entry) {
        TDataPanel* group = entry.group;
        const auto* form = dynamic_cast<const TComponent*>(&host);
        const QString tableName = entry.tableName;
        // The predicate answers whether a column is protected. It keeps its own copy of the field
        // list but plain pointers to the fields, group and form, so the document must not outlive
        // the form.
        return TTransTable{entry.table, [group, fields, form, tableName](const QString& column) {
                               if (form && TPasteProtection::Protects(*form, tableName, column))
                                   return true;
                               for (TEdit1* field : fields) {
                                   const TDSource& source = field->Source();
                                   // Both a disabled field and one with TabNumber -1 protect their
                                   // column, but only within the group the field belongs to; the
                                   // same column name in another grid is unaffected.
                                   if (source.Group == group && (field->TabNumber == -1 || !field->Enabled())
                                       && source.ValueColumn().compare(column, Qt::CaseInsensitive) == 0)
                                       return true;
                               }
                               return false;
                           }};
    };
    document.master = table(list[0]);
    for (size_t i = 1; i < list.size(); ++i)
        document.children.push_back(table(list[i]));
    document.editedKey = list[0].group->LinkValue;
    return document;
}

void FetchRecords(TDataGroupHost& host)
{
    const TTask mode = host.Mode();
    // A form without a user interface fetches nothing here, and neither does a mode that does not
    // edit.
    if (host.NoUserInterface() || !IsEditingTask(mode))
        return;
    const std::vector<TEditableTable> list = EditableTables(host);
    if (list.empty())
        return;
    // A new record runs no query at all: the master gets one marked row and the grids' copies are
    // left alone.
    if (mode == TTask::ptAppend) {
        AppendEditedRecord(*list[0].rows);
    } else {
        std::vector<std::pair<TZQuery*, TZFlatTable*>> work;
        for (const TEditableTable& entry : list)
            if (TZQuery* query = entry.group->SqlQuery())
                work.emplace_back(query, entry.rows);
        try {
            const BusyCursorScope busy;
            TZThread* session = host.Session();
            if (servedRemotely(session)) {
                fetchThroughServer(*session, work);
            } else {
                for (const auto& [query, rows] : work)
                    fillFromQuery(*query, *rows);
            }
        } catch (const std::exception& error) {
            LogError(error);
            LogTrace(host.ResourceName() + QStringLiteral(": the form's records were not all read: ")
                     + ExceptionMessage(error));
        }
    }
    // Has to follow the fetch, because the keys are read from the fetched rows.
    if (mode == TTask::ptDelete)
        markRecordsDeleted(list);
    // Sorting by "_order" shows the rows in the order they were read, and each copy is put back on
    // its first row after the walks above.
    for (const TEditableTable& entry : list) {
        entry.rows->setIndexName(kOrder);
        entry.rows->first();
    }
}

// The mode changes only if there is something editable. SaveRecords reads that mode again, which
// is what makes it mark all lines and allow the longer wait.
void MarkRecordForDeletion(TDataGroupHost& host)
{
    const std::vector<TEditableTable> list = EditableTables(host);
    if (list.empty())
        return;
    host.SetMode(TTask::ptDelete);
    markRecordsDeleted(list);
}

void AppendEditedRecord(TZFlatTable& rows)
{
    // The copy shows its records in this order: the new one comes after every other.
    qint64 order = 0;
    // The highest order in use is searched for, not the row count, since the numbers may have
    // gaps: orders 1, 2 and 5 give the new row 6, and an empty copy gives 1.
    if (db::Field* field = rows.findField(kOrder))
        for (rows.first(); !rows.eof(); rows.next())
            order = std::max(order, field->asInteger());
    rows.append();
    setMarker(rows, kEdited, 1);
    setMarker(rows, kOrder, order + 1);
    rows.post();
}

QStringList BuildSaveFormDataRequest(const TSaveFormDataRequest& request, TZThread& session)
{
    FormSaveRequest form;
    form.caller = session.SessionKey;
    form.mode = int(request.mode);
    form.masterKey = request.key;
    form.formFile = request.formFile;
    form.process = request.process;
    form.positionName = request.positionName;
    form.fiscalYear = GetThrVal(&session, QStringLiteral("XRHSH"));
    form.company = GetThrVal(&session, QStringLiteral("VADOD"));
    form.openDays = MarkedNumberText(request.measures.openDays);
    form.keysTyped = request.measures.typedKeys;
    form.backspaces = request.measures.backspaces;
    form.controlKeys = request.measures.otherKeys;
    form.userKey = session.UserKey;
    form.workflow = request.workflow;
    form.agent = request.step;
    for (const TEditableTable& entry : request.tables) {
        TZFlatTable& rows = *entry.rows;
        FormSaveTable table{entry.tableName, entry.linkField, {}, {}};
        // A user's record keeps its passwords: a form never writes them (they are set
        // through the password change), so a form of users saves everything else.
        std::vector<int> sent;
        // `sent` keeps the column positions that go out, so each row's values line up with
        // table.fields. With four columns of which the third is a password column, it holds 0, 1,
        // 3 and each row has three values.
        for (int i = 0; i < rows.fieldCount(); ++i)
            if (!IsPasswordColumn(rows.field(i).fieldName())) {
                table.fields << rows.field(i).fieldName();
                sent.push_back(i);
            }
        // Collecting the rows moves the copy, so its position is put back afterwards; there is
        // none to restore when the number is not above 0.
        const int remembered = rows.recNo();
        for (rows.first(); !rows.eof(); rows.next()) {
            QStringList values;
            for (int i : sent)
                values << wireValue(rows.field(i));
            table.rows << values;
        }
        if (remembered > 0)
            rows.setRecNo(remembered);
        form.tables << std::move(table);
    }
    // Checked before encoding, so a refused value is reported with its own reason and not as the
    // range error below.
    if (const QString refusal = FormSaveValueRefusal(form); !refusal.isEmpty())
        throw Exception(refusal);
    QStringList args;
    try {
        args = EncodeFormSaveRequest(form);
    } catch (const Exception&) {
        // The user is told that nothing left the form.
        throw Exception(QStringLiteral("Range check error: the form's data needs more than %1 request texts; "
                                       "nothing was saved")
                            .arg(kActionParameterCount));
    }
    // The encoded texts are filled up with empty ones to the fixed parameter count.
    while (args.size() < kActionParameterCount)
        args << QString();
    return args;
}

TSaveResult ReadSaveFormDataReply(const QStringList& reply)
{
    const FormSaveReply answer = ReadFormSaveReply(reply);
    return {answer.ok, answer.key, answer.ok ? answer.job : answer.error};
}

// The early exits leave `resultText` untouched. FormRuntime::saveForm relies on that: an empty
// text tells it that the user has not been told anything yet.
bool SaveRecords(TDataGroupHost& host, QString& key, QString& resultText)
{
    const TTask mode = host.Mode();
    if (!IsEditingTask(mode))
        return false;
    std::vector<TEditableTable> list = EditableTables(host);
    TZThread* session = host.Session();
    if (list.empty() || !session)
        return false;
    // The backup files are written before anything is sent, whatever the save then does.
    if (GetAppParam(session->Application, QStringLiteral("OV_KEEPRECBACKONSAVE")) == QLatin1String("TRUE")) {
        try {
            CopyTrans(FormTransDocument(host), *session);
        } catch (const std::exception& error) {
            // A backup that fails is logged and does not stop the save.
            LogError(error);
        }
    }
    // Rows that stand for deletions: the remembered keys of every table.
    for (const TEditableTable& entry : list) {
        TZTable& table = *entry.table;
        TZFlatTable& rows = *entry.rows;
        for (int l = 0; l < table.DeletedKeyCount && l < table.DeletedKeys.size(); ++l) {
            // In delete mode, or for a table that is no grid, key l belongs to record l + 1, which
            // is edited in place. In a grid of a form that is not deleting, a row is added to
            // carry the key: a copy of 5 rows with 2 remembered keys ends with 7.
            if (entry.mode != TTask::ptBrowseEdit || mode == TTask::ptDelete) {
                rows.setRecNo(l + 1);
                rows.edit();
            } else {
                rows.append();
            }
            setMarker(rows, kDelKey, 1);
            if (db::Field* keyField = rows.findField(table.KeyField))
                keyField->setAsString(table.DeletedKeys[l]);
            rows.post();
        }
        // The rows stand for the deletions now: a second save must not add them again.
        table.DeletedKeys.clear();
        table.DeletedKeyCount = 0;
    }
    // Starts at 1 because the master's deletion is already marked from its remembered key.
    for (size_t i = 1; i < list.size(); ++i) {
        TZFlatTable& rows = *list[i].rows;
        db::Field* keyField = rows.findField(list[i].table->KeyField);
        for (rows.first(); !rows.eof(); rows.next()) {
            if (mode == TTask::ptDelete) {
                rows.edit();
                setMarker(rows, kDelKey, 1);
                rows.post();
            } else if (mode == TTask::ptAppend && keyField) {
                // Lines of a new record are sent without a key, whatever value the copy held for
                // it.
                rows.edit();
                keyField->clear();
                rows.post();
            }
        }
    }
    TSaveFormDataRequest request;
    request.mode = mode;
    // Overwrites what the caller passed in. If the save fails, `key` still holds this old link
    // value.
    key = list[0].group->LinkValue;
    request.key = key;
    request.formFile = host.ResourceName();
    request.process = host.AgentValue(QStringLiteral("OV_PROCESS"));
    request.positionName = host.AgentValue(QStringLiteral("RNAME"));
    request.tables = list;
    request.measures = host.Measures();
    // A form serving a work step of its agent ("ISTEP" 0) starts the step's job with its
    // first save and continues it with the next ones.
    ScriptAgent* agent = host.Agent();
    if (agent && host.AgentValue(QStringLiteral("ISTEP")).trimmed() == u"0") {
        request.workflow = true;
        FormSaveWorkflow& step = request.step;
        step.agentName = agent->AgentName();
        step.agentId = agent->InstanceId();
        step.job = host.AgentValue(QStringLiteral("OV_JOB"));
        step.step = host.AgentValue(QStringLiteral("OV_STEP"));
        step.jobNo = host.AgentValue(QStringLiteral("JOB_NO"));
        step.jobDescription = host.AgentValue(QStringLiteral("JOB_DESCR"));
        step.masterTable = list[0].tableName;
        // Without a schema, or a master table in it, the step's unique field stays empty.
        const TRdb* schema = session->Application ? session->Application->Schema.get() : nullptr;
        if (const TSTable* master = schema ? schema->FindTable(list[0].tableName) : nullptr)
            step.uniqueField = master->ufname;
        step.formFile = request.formFile;
        step.newRecord = mode == TTask::ptAppend ? QStringLiteral("1") : QString();
        step.process = request.process;
    }
    TSaveResult result;
    try {
        // Built inside the try so that a refused value or a range error ends like a failed send:
        // logged, shown to the user, and reported as not saved.
        const QStringList arguments = BuildSaveFormDataRequest(request, *session);
        // A deletion may take many dependent rows with it: its call waits ten times the
        // usual time, every other call of the thread keeps its own.
        std::optional<CallTimeoutScope> deleting;
        if (mode == TTask::ptDelete)
            deleting.emplace(TimeoutFactor{kDeleteSaveWaitFactor});
        result = ReadSaveFormDataReply(SendServerAgentAction(*session, QStringLiteral("SaveFormData"), arguments));
    } catch (const std::exception& error) {
        LogError(error);
        result.text = ExceptionMessage(error);
    }
    // Set before the outcome is tested, so the caller gets the message of a refusal too.
    resultText = result.text;
    if (!result.saved) {
        host.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), {result.text});
        return false;
    }
    key = result.key;
    // The group now points at the saved record, so a later save or backup from this form uses its
    // key.
    list[0].group->LinkValue = key;
    // The workflow flag is set only when there is an agent, so the pointer is valid here. The text
    // of a successful save is the job id; stored as "OV_JOB", it is what the next save sends as
    // the step's job.
    if (request.workflow && !result.text.isEmpty())
        agent->SetVar(QStringLiteral("OV_JOB"), result.text, 0);
    return true;
}

}  // namespace zentra
