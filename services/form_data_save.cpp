#include "services/form_data_save.h"

#include "agents/agent_messages.h"
#include "agents/workflow_sql.h"
#include "comm/command.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "documents/document_store.h"
#include "documents/document_text.h"
#include "documents/record_locks.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/connection.h"
#include "platform/format/marked_number.h"
#include "remote/appl_remote_settings.h"
#include "remote/query_services_rules.h"
#include "remote/record_authors.h"
#include "remote/system_tables.h"
#include "services/document_permissions.h"
#include "services/record_references.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_literal.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/ztable.h"
#include "workflow/process_records.h"
#include "workflow/saved_form_jobs.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace zentra {

namespace {

constexpr int kTimeType = 10;  // the framework's time fields
constexpr int kCurrencyType = 7;

const QString kDeleteMark = QStringLiteral("_delkey");

// What the document catalogue of the master table says: the fields that describe a
// record's document (none: the table keeps no documents), the form that opens it, and the
// version group and current-version flag fields of a versioned table.
struct DocumentCatalogue {
    int kind = 2;
    QString fields;
    QString form;
    QString groupField;
    QString flagField;
    bool has() const { return !fields.trimmed().isEmpty(); }
};

// Columns of a local table that are its own bookkeeping, never a record's content.
bool isBookkeeping(const QString& field)
{
    return field.compare(QStringLiteral("xxEdited"), Qt::CaseInsensitive) == 0
           || field.compare(QStringLiteral("_order"), Qt::CaseInsensitive) == 0
           || field.compare(kDeleteMark, Qt::CaseInsensitive) == 0;
}

// The bounds of one save, from the application's registry key where it sets them.
FormSaveLimits limitsOf(const TZServer& application)
{
    FormSaveLimits limits;
    if (ProcessContext* appl = ProcessContext::Instance()) {
        const SettingsReader read(*appl, application.RegistryKeyName);
        read.number("SAVEFORM_MAX_ROWS", limits.rows);
        read.number("SAVEFORM_MAX_BYTES", limits.bytes);
        read.number("SAVEFORM_MAX_SECONDS", limits.seconds);
    }
    return limits;
}

// A working copy of a schema table for this save, closed (pending changes cancelled)
// when the save is done with it, whatever happened.
class WorkingCopy {
public:
    WorkingCopy(TRdb& schema, const TSTable& entry, TZThread* session) : m_copy(NewTable(schema, 0, session))
    {
        TSTable& t = m_copy->Entry();
        t.CopyDictionaryAttributes(entry);
        m_copy->Table()->SetTableName(entry.name);
        // A save seeks the rows it edits or deletes by key and appends the rest: the copy
        // reads those rows alone, so a save costs the same on a table of any size.
        m_copy->Table()->SetKeyedOnly(true);
        rows::SetEventHooks(t, true);
        rows::Activate(t, true);
        if (!rows::IsOpen(t))
            throw Exception(QStringLiteral("The table %1 could not be opened").arg(entry.name));
    }
    ~WorkingCopy()
    {
        try {
            m_copy->Table()->Cancel();
            m_copy->Table()->Activate(false);
        } catch (...) {
            LogCurrentError();
        }
    }
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

    TSTable& Entry() { return m_copy->Entry(); }
    TZTable& Data() { return *m_copy->Table(); }

private:
    std::unique_ptr<TSessionTable> m_copy;
};

// One save: the request, the session it runs on and what it has opened so far.
class FormDataSave {
public:
    FormDataSave(TActionCall& call, FormSaveRequest request)
        : m_call(call), m_session(call.session), m_request(std::move(request))
    {}

    CommandReply Run();

private:
    void checkSize() const;
    void checkTime() const;
    TSTable& checkedTable(const QString& name);
    void checkFields(const QStringList& fields) const;
    void checkJobStep() const;
    QStringList decodedRow(const TSTable& entry, const QStringList& fields, const QStringList& row) const;
    void setFields(TSTable& t, const QStringList& fields, const QStringList& values, bool withKey);
    void saveMaster(WorkingCopy& table, const FormSaveTable& block);
    void saveChild(WorkingCopy& table, const FormSaveTable& block, const QStringList& values);
    void seekOrFail(WorkingCopy& table, const QString& key, const QString& message);
    void notify(int code, WorkingCopy& table);
    void writeLog();
    void readCatalogue(const TSTable& master, const QStringList& tables);
    QString userName() const;
    QString userText() const;
    bool processCounts() const;
    void keepDocument(const TSTable& t, const QStringList& fields, const QStringList& values, bool created);
    void writeContent(const TSTable& t, const QStringList& fields, const QStringList& values, int order);
    void dropDocument(const QString& document);
    void resetOtherVersions(const TSTable& t);
    void rememberVersion(const QStringList& fields, const QStringList& values);
    bool flagRaisedByEdit(TSTable& t, const QStringList& fields, const QStringList& values);
    void setEventStatus(bool on);
    // The ten values of the job record of a saved row.
    QStringList jobValues(const QString& job, const QString& table, const QString& key) const;

    TActionCall& m_call;
    TZThread* m_session;
    FormSaveRequest m_request;
    TRdb* m_schema = nullptr;
    QString m_masterKey;
    QString m_masterMode;  // the master table's posting kind
    QString m_masterTable;
    QString m_job;
    FormSaveLimits m_limits;
    QElapsedTimer m_clock;
    DocumentCatalogue m_catalogue;
    bool m_documentStore = false;  // the database has the document store's tables
    QString m_document;            // the master record's document once known: child rows add to its content
    QString m_groupValue;
    bool m_newVersion = false;
    // The rules of the code a request runs, while the saved rows and what their table
    // events write are written (the saved tables themselves are held to the allow list).
    std::unique_ptr<NetworkStatementScope> m_rules;

    // The document of a record, its rights and content are the store's own rows: the save
    // writes them for the user, who may not write them himself.
    class StoreWork {
    public:
        explicit StoreWork(FormDataSave& save) : m_save(save), m_paused(save.m_rules != nullptr)
        {
            save.m_rules.reset();
        }
        ~StoreWork()
        {
            if (m_paused)
                m_save.m_rules = std::make_unique<NetworkStatementScope>(*m_save.m_session, *m_save.m_call.identity,
                                                                         StatementOrigin::Run);
        }
        StoreWork(const StoreWork&) = delete;
        StoreWork& operator=(const StoreWork&) = delete;

    private:
        FormDataSave& m_save;
        bool m_paused;
    };
};

QString callerItem(const QString& caller, int item)
{
    return caller.section(u';', item, item);
}

TSTable& FormDataSave::checkedTable(const QString& name)
{
    TSTable* entry = m_schema->FindTable(name);
    if (!entry)
        throw Exception(QStringLiteral("The table \"%1\" is not in the data dictionary").arg(name));
    if (entry->rodata)
        throw Exception(
            TranslateText(m_session, QStringLiteral("Data Update is forbidden in this Table (") + entry->name + u')'));
    // The tables a form names are the user's own writes, held to the allow list of
    // statements; the audit table is written by the save itself. What the table events
    // of the saved rows write is the application's code at work (the rules of a run).
    if (IsAuditTable(entry->name))
        throw Exception(QStringLiteral("%1 is written by the save itself").arg(entry->name));
    if (m_call.identity && !m_call.identity->isAdmin && !MayClientWrite(entry->name)
        && !(m_call.identity->isDeveloper && MayDeveloperWrite(entry->name)))
        throw Exception(WriteRefusal(entry->name));
    return *entry;
}

void FormDataSave::checkFields(const QStringList& fields) const
{
    for (const QString& name : fields)
        if (IsHiddenColumn(name))
            throw Exception(QStringLiteral("The password is not saved through a form"));
}

// A save from a job writes the job's records (OV_JOB, OV_BPM_REL, the process of related
// documents) for the user, who may not write them himself: from the network the step must
// be his (assigned to him or to a position he holds, or of a process he owns), the process
// the step's, and a job it continues the step's own.
void FormDataSave::checkJobStep() const
{
    if (!m_request.workflow || !m_call.identity || m_call.identity->isAdmin)
        return;
    const FormSaveWorkflow& job = m_request.agent;
    const QString step = QString::number(WholeNumberOf(job.step));
    const QString refusal = QStringLiteral("The job's step %1 is not yours to save forms for").arg(step);
    const QList<ServiceRow> steps =
        QueryRows(m_session, QStringLiteral("SELECT OV_PROCESS FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
    if (steps.isEmpty())
        throw Exception(refusal);
    const QString process = QString::number(WholeNumberOf(steps.first().value(QStringLiteral("OV_PROCESS"))));
    if (QString::number(WholeNumberOf(job.process)) != process)
        throw Exception(refusal);
    const QString user = m_call.identity->userName;
    const QString owner =
        QueryValue(m_session, QStringLiteral("SELECT USER_OWNER FROM OV_PROCESS WHERE (OV_PROCESS = :P)"), {process})
            .trimmed();
    if (!IsStepAssignee(*m_session, step, user) && owner.compare(user, Qt::CaseInsensitive) != 0)
        throw Exception(refusal);
    const QString continued = job.job.trimmed();
    if (!continued.isEmpty() && continued != u"0"
        && QString::number(
               WholeNumberOf(QueryValue(m_session, QStringLiteral("SELECT OV_STEP FROM OV_JOB WHERE (OV_JOB = :J)"),
                                        {QString::number(WholeNumberOf(continued))})))
               != step)
        throw Exception(refusal);
}

// Rows and bytes are counted before anything is written, so a request too large for
// the server costs it no work.
void FormDataSave::checkSize() const
{
    qint64 rows = 0, bytes = 0;
    for (const FormSaveTable& block : m_request.tables) {
        rows += block.rows.size();
        for (const QStringList& row : block.rows)
            for (const QString& value : row)
                bytes += value.size() * qint64(sizeof(QChar));
    }
    if (rows > m_limits.rows)
        throw Exception(QStringLiteral("The form holds %1 rows; a save takes at most %2").arg(rows).arg(m_limits.rows));
    if (bytes > m_limits.bytes)
        throw Exception(
            QStringLiteral("The form holds more data than a save takes (%1 bytes at most)").arg(m_limits.bytes));
}

// The table events of a save run code: a save that runs past its time is given up, and
// its transaction with it.
void FormDataSave::checkTime() const
{
    if (m_clock.hasExpired(qint64(m_limits.seconds) * 1000))
        throw Exception(QStringLiteral("The save took longer than %1 seconds and was undone").arg(m_limits.seconds));
}

// The values of a row as the table's fields take them: dates, times and numbers come
// marked, in the sender's neutral form; names the table lacks keep the plain item.
QStringList FormDataSave::decodedRow(const TSTable& entry, const QStringList& fields, const QStringList& row) const
{
    QStringList values;
    values.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        const QString& item = row.value(i);
        const TSField* field = entry.FindFieldDef(fields[i]);
        const int type = field ? field->dtype : 0;
        if (type == ftype::Date || type == ftype::DateTime)
            values << MarkedToDateText(item);
        else if (type == kTimeType)
            values << MarkedToTimeText(item);
        else if (type == ftype::Float || type == kCurrencyType)
            values << UnmarkNumberText(item);
        else
            values << item;
    }
    return values;
}

// Sets every field of the row that the table has; the key field only with `withKey`.
void FormDataSave::setFields(TSTable& t, const QStringList& fields, const QStringList& values, bool withKey)
{
    for (int i = 0; i < fields.size(); ++i) {
        const TSField* def = t.FindFieldDef(fields[i]);
        if (!def || (!withKey && def == t.keyField))
            continue;
        TFieldRef field = rows::FieldByName(t, def->name);
        if (!field)
            continue;
        if (values[i].isEmpty() && !ftype::IsText(def->dtype))
            field.setValue(QVariant());
        else
            field.setAsString(values[i]);
    }
}

void FormDataSave::seekOrFail(WorkingCopy& table, const QString& key, const QString& message)
{
    if (!rows::SeekKey(table.Entry(), key))
        throw Exception(message);
}

void FormDataSave::notify(int code, WorkingCopy& table)
{
    const SavedRowsScope events(false);  // the application's code, not the user's rows
    NotifyTableEvent(m_schema, code, &table.Entry(), m_session);
}

void FormDataSave::saveMaster(WorkingCopy& table, const FormSaveTable& block)
{
    if (block.rows.size() > 1)
        throw Exception(QStringLiteral("No more than one (1) record in master data panel!"));
    TSTable& t = table.Entry();
    TZTable& data = table.Data();
    if (!block.rows.isEmpty()) {
        // A database without the document store (an application that keeps no documents)
        // has nothing to check or keep.
        const QStringList tables = m_session->Connection->tableNames();
        m_documentStore = tables.contains(QStringLiteral("OV_DOC"), Qt::CaseInsensitive);
        if (m_documentStore)
            readCatalogue(t, tables);
    }
    for (const QStringList& row : block.rows) {
        const QStringList values = decodedRow(t, block.fields, row);
        const QString keyName = t.keyField ? t.keyField->name : QString();
        rememberVersion(block.fields, values);
        switch (m_request.mode) {
        case 2: {  // a new record; a counted key is the database's to make
            data.OperationMarker = QStringLiteral("append");
            rows::Append(t);
            setFields(t, block.fields, values, !(t.keyField && ftype::IsNumericKey(t.keyField->dtype)));
            rows::Post(t);
            m_masterKey = data.LastKeyText;
            keepDocument(t, block.fields, values, true);
            break;
        }
        case 1: {
            seekOrFail(table, m_masterKey,
                       QStringLiteral("Unique field %1=%2 not found in table %3").arg(keyName, m_masterKey, t.name));
            // A record whose document the user may not change stays as it is, unless a
            // process step hands it to him.
            QString message;
            const bool allowed =
                !m_documentStore
                || CheckDocumentEditPerm(userText(), t.name, m_masterKey, *m_session, m_document, message);
            if (!allowed && !processCounts())
                throw Exception(QStringLiteral("Document Editing : ") + message);
            if (flagRaisedByEdit(t, block.fields, values))
                m_newVersion = true;
            data.LastKeyText = m_masterKey;
            data.OperationMarker = QStringLiteral("edit");
            rows::Edit(t);
            setFields(t, block.fields, values, false);
            rows::Post(t);
            m_masterKey = data.LastKeyText;
            keepDocument(t, block.fields, values, false);
            break;
        }
        case 3: {
            seekOrFail(table, m_masterKey,
                       QStringLiteral("Unique field %1=%2 not found in table %3").arg(keyName, m_masterKey, t.name));
            QString message;
            if (m_documentStore
                && !CheckDocumentDeletePerm(userText(), t.name, m_masterKey, *m_session, m_document, message))
                throw Exception(QStringLiteral("Document Deletion : ") + message);
            if (!m_document.isEmpty())
                dropDocument(m_document);
            m_document.clear();
            // A record others still point at stays, and with it everything of this save.
            QString references;
            if (!CheckRecordReferences(t.name, m_masterKey, references, *m_session))
                throw Exception(QStringLiteral("Record Deletion : ") + references);
            data.LastKeyText = m_masterKey;
            data.OperationMarker = QStringLiteral("delete");
            rows::DeleteRecord(t);
            m_masterKey.clear();
            break;
        }
        default:  // a browse-edit form saves its lists only
            break;
        }
    }
    m_masterMode = data.OperationMarker;
}

// The master table's document catalogue (OV_SYS_DOC for the platform's tables,
// OV_LOC_DOC for "e_" tables, OV_ZEN_DOC for the application's); a database without the
// catalogue keeps no documents of records.
void FormDataSave::readCatalogue(const TSTable& master, const QStringList& tables)
{
    m_catalogue = {};
    m_catalogue.kind = DocumentKind(master.name);
    const QString catalogue = m_catalogue.kind == 1   ? QStringLiteral("OV_SYS_DOC")
                              : m_catalogue.kind == 3 ? QStringLiteral("OV_LOC_DOC")
                                                      : QStringLiteral("OV_ZEN_DOC");
    if (!tables.contains(catalogue, Qt::CaseInsensitive))
        return;
    const QList<ServiceRow> rows = QueryRows(
        m_session, QStringLiteral("SELECT DOCFLDS, DOCFORM, DOCVERFLDS FROM %1 WHERE (FILENAME = :T)").arg(catalogue),
        {master.name});
    if (rows.isEmpty())
        return;
    const ServiceRow& row = rows.first();
    m_catalogue.fields = row.value(QStringLiteral("DOCFLDS"));
    m_catalogue.form = row.value(QStringLiteral("DOCFORM")).trimmed();
    if (m_catalogue.form.isEmpty())
        m_catalogue.form = m_request.formFile;
    // Only the third and fourth items are read: the version group and the flag of the
    // current version; each must be a field of the table.
    const QStringList versions = row.value(QStringLiteral("DOCVERFLDS")).split(u',');
    const TSField* group = master.FindFieldDef(versions.value(2).trimmed());
    const TSField* flag = master.FindFieldDef(versions.value(3).trimmed());
    if (group && flag) {
        m_catalogue.groupField = group->name;
        m_catalogue.flagField = flag->name;
    }
}

// The user the save runs for: the request's own, never a name the request carries.
QString FormDataSave::userName() const
{
    if (m_call.identity)
        return m_call.identity->userName;
    return m_session->UserName.isEmpty() ? callerItem(m_call.caller, 0) : m_session->UserName;
}

// A save made for a step of a process may change the record's document and gives the
// step's position the edit right. A request from the network names its process, so it
// counts only when the process has a step of the request's own user.
bool FormDataSave::processCounts() const
{
    if (m_request.process.trimmed().isEmpty())
        return false;
    if (!m_call.identity || m_call.identity->isAdmin)
        return true;
    return HasStepInProcess(*m_session, m_request.process, m_call.identity->userName);
}

// "login;host" as the document checks read it.
QString FormDataSave::userText() const
{
    const QString login = m_call.identity ? m_call.identity->loginName : callerItem(m_call.caller, 0);
    return (login.isEmpty() ? userName() : login) + u';' + callerItem(m_call.caller, 1);
}

// The version group's value of the saved record; a new record marked as the current
// version makes the others of its group older ones.
void FormDataSave::rememberVersion(const QStringList& fields, const QStringList& values)
{
    if (m_catalogue.groupField.isEmpty())
        return;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].compare(m_catalogue.groupField, Qt::CaseInsensitive) == 0)
            m_groupValue = values.value(i);
        if (m_request.mode == 2 && fields[i].compare(m_catalogue.flagField, Qt::CaseInsensitive) == 0
            && values.value(i).trimmed() == u"1")
            m_newVersion = true;
    }
}

// An edit makes the record the current version when it sets the flag that was not set.
bool FormDataSave::flagRaisedByEdit(TSTable& t, const QStringList& fields, const QStringList& values)
{
    if (m_catalogue.flagField.isEmpty())
        return false;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(m_catalogue.flagField, Qt::CaseInsensitive) == 0 && values.value(i).trimmed() == u"1")
            return rows::FieldByName(t, m_catalogue.flagField).asString().trimmed() != u"1";
    return false;
}

// The document of a saved record: made for a new record (or an edited one that has none)
// with the default permissions of its kind and, when a process step saves it, the edit
// right of the saving user's positions (or the step's position); its content rows are
// written again from the saved values.
void FormDataSave::keepDocument(const TSTable& t, const QStringList& fields, const QStringList& values, bool created)
{
    if (!IsDigitKey(m_masterKey))
        return;
    const StoreWork store(*this);
    if (m_document.isEmpty()) {
        if (!m_catalogue.has())
            return;
        const QString description = BuildTextFromFieldList(m_catalogue.fields, fields, values);
        m_document =
            DocumentFromRecord(*m_session, t.name, m_masterKey, m_catalogue.form, description,
                               created ? m_catalogue.groupField : QString(), created ? m_groupValue : QString());
    } else {
        ExecuteStatement(m_session, QStringLiteral("DELETE FROM OV_DOC_CONTENT WHERE (OV_DOC = :D)"), {m_document});
    }
    CreateDefaultDocumentPermissions(m_document, t.name, m_catalogue.kind, *m_session);
    if (processCounts())
        GrantDocumentEditPermission(m_document, userName(), m_request.positionName, *m_session);
    writeContent(t, fields, values, 0);
}

// The searchable content of the document: one row per filled field of a saved row, the
// master's at position 0, a child row's fields at their own position.
void FormDataSave::writeContent(const TSTable& t, const QStringList& fields, const QStringList& values, int order)
{
    const StoreWork store(*this);
    for (int i = 0; i < fields.size(); ++i) {
        const TSField* def = t.FindFieldDef(fields[i]);
        if ((def && def == t.keyField) || isBookkeeping(fields[i]) || values.value(i).isEmpty())
            continue;
        ExecuteStatement(m_session,
                         QStringLiteral("INSERT INTO OV_DOC_CONTENT (OV_DOC, TNAME, FNAME, FORDER, FVALUE) VALUES "
                                        "(:D, :T, :F, :O, :V)"),
                         {m_document, t.name, fields[i], QString::number(order == 0 ? 0 : i + 1), values.value(i)});
    }
}

// A deleted record takes its document along: the row, its granted and flattened rights
// and its content.
void FormDataSave::dropDocument(const QString& document)
{
    const StoreWork store(*this);
    for (const char* table : {"OV_DOC", "OV_DOC_PERM", "OV_DOC_PERM_USER", "OV_DOC_CONTENT"})
        ExecuteStatement(m_session, QStringLiteral("DELETE FROM %1 WHERE (OV_DOC = :D)").arg(QLatin1String(table)),
                         {document});
}

// The saved record is now the current version of its group: every other documented record
// of the group loses the mark. The group's value is bound, whatever its field's type.
void FormDataSave::resetOtherVersions(const TSTable& t)
{
    if (!t.keyField || m_masterKey.isEmpty())
        return;
    ExecuteStatement(m_session,
                     QStringLiteral("UPDATE [%1] SET [%2] = '0' WHERE ([%3] = :G) AND ([%4] <> :K) AND ([%4] IN "
                                    "(SELECT RID FROM OV_DOC WHERE (TBLNAME = :T)))")
                         .arg(t.name, m_catalogue.flagField, m_catalogue.groupField, t.keyField->name),
                     {m_groupValue, m_masterKey, t.name});
}

void FormDataSave::saveChild(WorkingCopy& table, const FormSaveTable& block, const QStringList& values)
{
    TSTable& t = table.Entry();
    TZTable& data = table.Data();
    const int deletePosition = int(block.fields.lastIndexOf(kDeleteMark));
    const int keyPosition = t.keyField ? int(block.fields.lastIndexOf(t.keyField->name)) : -1;
    const QString key = keyPosition < 0 ? QString() : values.value(keyPosition).trimmed();

    if (deletePosition >= 0 && values.value(deletePosition) == u"1") {
        seekOrFail(table, key, QStringLiteral("Unique field %1 not found in table %2").arg(key, t.name));
        // The rows a deleted form takes with it are held to the master's rule: one that
        // another record still points at keeps the whole form.
        if (m_request.mode == 3) {
            QString references;
            if (!CheckRecordReferences(t.name, key, references, *m_session))
                throw Exception(QStringLiteral("Record Deletion : ") + references);
        }
        data.LastKeyText = key;
        data.OperationMarker = QStringLiteral("delete");
        rows::DeleteRecord(t);
        return;
    }
    if (!key.isEmpty() && key != u"0") {
        if (!rows::SeekKey(t, key))
            return;  // a row that is gone meanwhile is not made again
        data.LastKeyText = key;
        data.OperationMarker = QStringLiteral("edit");
        rows::Edit(t);
        setFields(t, block.fields, values, false);
        rows::Post(t);
        if (m_request.workflow)
            UpdateFormJob(*m_session, FormJobMode::ChildRow, m_masterTable, jobValues(m_job, t.name, key));
        checkTime();
        return;
    }
    data.OperationMarker = QStringLiteral("append");
    rows::Append(t);
    setFields(t, block.fields, values, false);
    if (!block.linkField.isEmpty()) {
        const TSField* link = t.FindFieldDef(block.linkField);
        if (!link)
            throw Exception(QStringLiteral("The link field \"%1\" is not in table %2").arg(block.linkField, t.name));
        rows::FieldByName(t, link->name).setAsString(m_masterKey);
    }
    rows::Post(t);
    if (m_request.workflow)
        UpdateFormJob(*m_session, FormJobMode::ChildRow, m_masterTable, jobValues(m_job, t.name, data.LastKeyText));
    checkTime();
}

QStringList FormDataSave::jobValues(const QString& job, const QString& table, const QString& key) const
{
    const FormSaveWorkflow& a = m_request.agent;
    return {job, a.step, a.jobNo, a.jobDescription, table, key, a.uniqueField, a.formFile, a.newRecord, a.process};
}

void FormDataSave::setEventStatus(bool on)
{
    // What the record triggers of the tables read while the save runs: the workflow
    // agent, its process, the fiscal year and the company of the sending client.
    const FormSaveWorkflow& a = m_request.agent;
    SetThrVal(m_session, QStringLiteral("__event_agent"), on ? a.agentName : QString());
    SetThrVal(m_session, QStringLiteral("__event_agent_id"), on ? a.agentId : QString());
    SetThrVal(m_session, QStringLiteral("__event_process"), on ? a.process : QString());
    SetThrVal(m_session, QStringLiteral("__event_year"), on ? m_request.fiscalYear : QString());
    SetThrVal(m_session, QStringLiteral("__event_company"), on ? m_request.company : QString());
}

void FormDataSave::writeLog()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString& dialect = m_session->SqlFlavour;
    const QString userKey = m_call.identity ? m_call.identity->userKey : m_request.userKey;
    const double minutes = MarkedTextToFloat(m_request.openDays) * 24 * 60;
    const QList<std::pair<QString, QString>> columns{
        {QStringLiteral("REC_ID"), m_masterKey},
        {QStringLiteral("REC_NAME"), m_masterTable},
        {QStringLiteral("DURATION_MIN"), QString::number(minutes, 'g', 15)},
        {QStringLiteral("KEY1"), QString::number(m_request.keysTyped)},
        {QStringLiteral("KEY2"), QString::number(m_request.backspaces)},
        {QStringLiteral("KEY3"), QString::number(m_request.controlKeys)},
        {QStringLiteral("OV_PROCESS"), m_request.workflow ? m_request.agent.process : QString()},
        {QStringLiteral("UMODE"), m_masterMode},
        {QStringLiteral("OV_USER"), userKey},
        {QStringLiteral("HOST"), callerItem(m_call.caller, 1)},
    };
    // An older dictionary's log has fewer columns: only those it has are written.
    const TSTable* log = m_schema->FindTable(QStringLiteral("OV_DATAUPDATE_LOG"));
    QStringList names{QStringLiteral("UTIME"), QStringLiteral("UDATE")};
    QStringList marks{u'\'' + sql::SqlTimeLiteral(dialect, daynum::fromTime(now.time())) + u'\'',
                      u'\'' + sql::SqlDateLiteral(dialect, daynum::fromDate(now.date())) + u'\''};
    QStringList values;
    for (const auto& [name, value] : columns) {
        if (log && !log->FindFieldDef(name))
            continue;
        names << name;
        marks << u':' + name;
        values << value;
    }
    ExecuteStatement(m_session,
                     QStringLiteral("INSERT INTO OV_DATAUPDATE_LOG (%1) VALUES (%2)")
                         .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     values);
}

CommandReply FormDataSave::Run()
{
    if (!m_session || !m_session->Connection || !m_session->Application)
        throw Exception(QStringLiteral("Forms are saved by the instance that hosts the application"));
    m_schema = m_session->Application->Schema.get();
    if (!m_schema)
        throw Exception(QStringLiteral("The application has no data dictionary"));
    if (m_request.tables.isEmpty())
        throw Exception(QStringLiteral("The form sent no table"));
    m_masterKey = m_request.masterKey.trimmed();
    m_limits = limitsOf(*m_session->Application);
    m_clock.start();
    checkSize();
    checkJobStep();
    // A record another session holds locked is that session's to change.
    if (const QString holder = RecordLockBarring(m_call, m_request.tables.front().name, m_masterKey); !holder.isEmpty())
        throw Exception(RecordLockedText(holder));

    if (m_call.identity)
        m_rules = std::make_unique<NetworkStatementScope>(*m_session, *m_call.identity, StatementOrigin::Run);
    struct RulesEnd {
        FormDataSave* save;
        ~RulesEnd() { save->m_rules.reset(); }
    } rulesEnd{this};
    TSessionTransaction transaction(m_session);
    {
        // The rows the form names are the user's own, judged as his statements are.
        const SavedRowsScope saved(true);
        // Declared after the transaction: closed before it ends either way.
        std::vector<std::unique_ptr<WorkingCopy>> tables;
        for (const FormSaveTable& block : m_request.tables) {
            TSTable& entry = checkedTable(block.name);
            checkFields(block.fields);
            tables.push_back(std::make_unique<WorkingCopy>(*m_schema, entry, m_session));
        }
        WorkingCopy& master = *tables.front();
        m_masterTable = master.Entry().name;
        setEventStatus(true);
        struct EventStatusEnd {
            FormDataSave* save;
            ~EventStatusEnd() { save->setEventStatus(false); }
        } eventStatusEnd{this};
        master.Data().OperationMarker.clear();
        master.Data().LastKeyText = m_masterKey;
        notify(table_event::StartUpdates, master);
        for (int i = 0; i < m_request.tables.size(); ++i) {
            const FormSaveTable& block = m_request.tables[i];
            WorkingCopy& table = *tables[size_t(i)];
            notify(table_event::BeforeTableRows, table);
            if (i == 0) {
                saveMaster(table, block);
            } else {
                for (const QStringList& row : block.rows) {
                    const QStringList values = decodedRow(table.Entry(), block.fields, row);
                    saveChild(table, block, values);
                    if (!m_document.isEmpty())
                        writeContent(table.Entry(), block.fields, values, 1);
                }
            }
            notify(table_event::LastInGroup, table);
            checkTime();
            if (i == 0 && m_request.workflow)
                m_job = UpdateFormJob(*m_session, FormJobMode::Master, m_masterTable,
                                      jobValues(m_request.agent.job, m_masterTable, m_masterKey));
        }
        notify(table_event::EndUpdates, master);
        checkTime();
        writeLog();
    }
    transaction.Commit();
    if (m_newVersion) {
        // After the save's own commit, as a step of its own: a failure here leaves the
        // saved form stored and still answers "error".
        TSessionTransaction versions(m_session);
        resetOtherVersions(*m_schema->FindTable(m_masterTable));
        versions.Commit();
    }

    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("ok"));
    AddCommandString(*reply, m_masterKey);
    AddCommandString(*reply, m_job);
    return reply;
}

}  // namespace

CommandReply ServerSaveFormData(TActionCall& call)
{
    try {
        FormDataSave save(call, DecodeFormSaveRequest(call.parameters));
        return save.Run();
    } catch (const std::exception& e) {
        if (call.session)
            call.session->LastError = ExceptionMessage(e);
        LogTrace(QStringLiteral("SERVER SaveFormData"));
        LogError(e);
        return ActionErrorReply(ExceptionMessage(e));
    }
}

FormSaveReply SendFormData(TZThread& session, FormSaveRequest request)
{
    if (request.caller.isEmpty())
        request.caller = session.SessionKey;
    if (request.userKey.isEmpty())
        request.userKey = session.UserKey;
    QStringList parameters;
    try {
        parameters = EncodeFormSaveRequest(request);
    } catch (const std::exception& e) {
        FormSaveReply refused;
        refused.error = ExceptionMessage(e);
        return refused;
    }
    const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("SaveFormData"), parameters,
                                                QString(), request.caller, true, false, session);
    return ReadFormSaveReply(reply.get());
}

void RegisterFormDataSave()
{
    RegisterServerAgentHandler(QStringLiteral("SaveFormData"), ServerSaveFormData);
}

void UnregisterFormDataSave()
{
    RegisterServerAgentHandler(QStringLiteral("SaveFormData"), {});
}

}  // namespace zentra
