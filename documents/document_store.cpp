/*
 * Keeps the rows of the document store: it answers server agent actions that enter, tie, check out
 * and bulk-load documents, and offers direct calls for resource files and for a document's process
 * state. Handlers read the call's parameters by position, check keys and rights, write the rows
 * and answer with a flat list of strings. File contents are not moved here; replies carry a name
 * relative to the store. Paths are written with macros collapsed and must be expanded before use.
 * RegisterDocumentStore also registers the permission and search actions.
 */
#include "documents/document_store.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "agents/workflow_sql.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "documents/document_folders.h"
#include "documents/document_rights.h"
#include "documents/document_search.h"
#include "documents/document_text.h"
#include "documents/store_queries.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "storage/query/service_queries.h"
#include "storage/resources/path_macros.h"
#include "storage/resources/project_folders.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/db_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <memory>

namespace zentra {

namespace {

// Longest description written from an upload, a new entry or a resource file name; longer text is
// cut without an error.
constexpr qsizetype kDescriptionLength = 79;
constexpr qsizetype kProcessPositionsLength = 199;
constexpr int kFolderSearchParts = 20;

// The strings carry no names, so their order in each reply must stay as it is. An empty list gives
// a reply with no strings, which is how ServerDocumentEntry answers for an unknown document.
CommandReply replyOf(const QStringList& texts)
{
    auto reply = std::make_shared<TCommand>(NewReplyCommand());
    for (const QString& text : texts)
        AddReplyString(*reply, text);
    return reply;
}

// A record key of a tie: a plain number, or nothing when no record is named.
QString recordKeyOf(const QString& text)
{
    return text.trimmed().isEmpty() ? QString() : StoreKeyOf(text, "record key");
}

// Inserts one tie between a document and a record. It opens no transaction itself, so the handlers
// call it inside theirs. No table means no tie and no error.
void relate(TZThread& session, const QString& document, const QString& table, const QString& record,
            const QString& relationType)
{
    if (table.isEmpty())
        return;
    RowWrite()
        .Set(QStringLiteral("OV_DOC"), document)
        .Set(QStringLiteral("REL_TABLE_NAME"), table)
        .Set(QStringLiteral("REL_REC_ID"), recordKeyOf(record))
        .Set(QStringLiteral("RTYPE"), relationType)
        .Literal(QStringLiteral("RELDATE"), DateLiteral(session, WorkflowToday()))
        .Insert(session, QStringLiteral("OV_DOC_REL"));
}

// A version below 0 counts as 0, so the result is at least 1: 3 gives 4 and -2 gives 1.
QString nextVersion(const QString& version)
{
    return QString::number(qMax<qint64>(WholeNumberOf(version), 0) + 1);
}

CommandReply ServerGetDocument(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString document = StoreKeyOf(call.parameters[0], "document");
    RequireDocumentAccess(call, document, DocumentAccess::Read);
    const QString stored =
        QueryValue(&session, QStringLiteral("SELECT STORED_FILE_NAME FROM OV_DOC WHERE (OV_DOC = :D)"), {document});
    return replyOf({StoreRelativeName(session, stored)});
}

CommandReply ServerRelateDocument(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString document = StoreKeyOf(call.parameters[0], "document");
    if (call.parameters[1].isEmpty())
        return nullptr;
    RequireDocumentAccess(call, document, DocumentAccess::Read);
    InSessionTransaction(
        session, [&] { relate(session, document, call.parameters[1], call.parameters[2], call.parameters[3]); });
    return nullptr;
}

CommandReply ServerUnRelateDocument(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString relation = StoreKeyOf(call.parameters[0], "relation");
    // The request names only the tie, so the document whose rights decide must be read from the
    // tie's row before that row is deleted.
    const QString document =
        QueryValue(&session, QStringLiteral("SELECT OV_DOC FROM OV_DOC_REL WHERE (OV_DOC_REL = :R)"), {relation});
    if (!document.isEmpty())
        RequireDocumentAccess(call, document, DocumentAccess::Edit);
    InSessionTransaction(session, [&] {
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_DOC_REL WHERE (OV_DOC_REL = :R)"), {relation});
    });
    return nullptr;
}

// Enters an uploaded file. The parameters are, in order, the file name, description, keywords, the
// table and record to tie to, and the description of the document type. The row, its owner and the
// tie are written in one transaction, so that a document does not stay behind without its owner.
CommandReply ServerInsertDocument(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString fileName = call.parameters[0];
    // The name may come with folders in front. The bare name alone decides where the file is kept;
    // the full text is still stored in FILE_NAME and sent back.
    const QString name = BareFileName(fileName);
    if (!IsPlainFileName(name))
        throw Exception(QStringLiteral("\"%1\" names no file").arg(fileName));
    QString stored;
    QString document;
    InSessionTransaction(session, [&] {
        // A document of no type is kept with the documents' own files; a type's folder is
        // a row's text, so it is made only inside the documents folder.
        QString type;
        QString folder = JoinStoredPath(DocumentsFolderOf(session), QStringLiteral("OrvoDocuments"));
        // A type is looked up by its description, and an unknown one raises instead of falling
        // back to the default folder.
        if (!call.parameters[5].isEmpty()) {
            const QList<ServiceRow> types = QueryRows(
                &session, QStringLiteral("SELECT OV_DOC_TYPE, CATALOG_DEF FROM OV_DOC_TYPE WHERE (TDESCR = :T)"),
                {call.parameters[5]});
            if (types.isEmpty())
                throw Exception(QStringLiteral("The document type \"%1\" is not known").arg(call.parameters[5]));
            type = types.first().value(QStringLiteral("OV_DOC_TYPE"));
            folder = ExpandPathMacros(types.first().value(QStringLiteral("CATALOG_DEF")), session);
        }
        DocumentStoreFolder(session, folder, true);
        stored = JoinStoredPath(folder, name);
        RowWrite()
            .Set(QStringLiteral("FILE_NAME"), fileName)
            .Set(QStringLiteral("STORED_FILE_NAME"), CollapsePathMacros(stored, session))
            .Set(QStringLiteral("DESCR"), call.parameters[1].left(kDescriptionLength))
            .Set(QStringLiteral("KEYWORDS"), call.parameters[2])
            .Set(QStringLiteral("OV_DOC_TYPE"), type)
            .Set(QStringLiteral("DDIR"), CollapsePathMacros(folder, session))
            .Set(QStringLiteral("DVERSION"), QStringLiteral("1"))
            .Insert(session, QStringLiteral("OV_DOC"));
        // Read right after the insert: rows inserted later, such as the tie, would change which
        // key is the last one.
        document = LastInsertedKey(&session);
        GrantDocumentOwner(session, document, CallerUserKey(call));
        if (!call.parameters[3].isEmpty() && !call.parameters[4].isEmpty())
            relate(session, document, call.parameters[3], call.parameters[4], QString());
    });
    return replyOf({fileName, StoreRelativeName(session, stored), document});
}

// Prepares a document to take a new file, or only ties it. Unless parameter 4 is 1, the row is
// pointed to a folder of its own and its version goes up by one. The tie in parameters 1 to 3 is
// made in both cases, if a table and a record are given.
CommandReply ServerDocumentEntry(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString document = StoreKeyOf(call.parameters[0], "document");
    const QList<ServiceRow> rows =
        QueryRows(&session, QStringLiteral("SELECT * FROM OV_DOC WHERE (OV_DOC = :D)"), {document});
    if (rows.isEmpty())
        return replyOf({});
    // A new entry replaces the document's file: the user must be one who may change it.
    RequireDocumentAccess(call, document, DocumentAccess::Edit);
    const ServiceRow& row = rows.first();
    const QString fileName = row.value(QStringLiteral("FILE_NAME"));
    // Holds the old place until the branch below sets a new one, so the reply fits both cases.
    QString stored = ExpandPathMacros(row.value(QStringLiteral("STORED_FILE_NAME")), session);
    InSessionTransaction(session, [&] {
        if (call.parameters[4] != u"1") {
            // Each document gets its own folder, such as DOC57 for key 57, so two documents with
            // equal file names do not share a path.
            const QString folder =
                JoinStoredPath(JoinStoredPath(DocumentsFolderOf(session), QStringLiteral("OrvoDocuments")),
                               QStringLiteral("DOC") + document);
            DocumentStoreFolder(session, folder, true);
            // FILE_NAME may still hold folders, since ServerInsertDocument stores the name as
            // given; from here on the row keeps the bare name.
            const QString name = BareFileName(fileName);
            if (!IsPlainFileName(name))
                throw Exception(QStringLiteral("The document %1 names no file").arg(document));
            stored = JoinStoredPath(folder, name);
            // Gathers the document's field values into FIELDS, one of the columns the document
            // search looks in. Each value is followed by a space, so that neighbours do not run
            // together.
            QString fields;
            for (const ServiceRow& value : QueryRows(
                     &session,
                     QStringLiteral("SELECT FVALUE FROM OV_DOC_VFIELD WHERE (OV_DOC = :D) ORDER BY OV_DOC_VFIELD"),
                     {document}))
                fields += value.value(QStringLiteral("FVALUE")) + u' ';
            RowWrite update;
            update.Set(QStringLiteral("FILE_NAME"), name)
                .Set(QStringLiteral("STORED_FILE_NAME"), CollapsePathMacros(stored, session))
                .Set(QStringLiteral("DVERSION"), nextVersion(row.value(QStringLiteral("DVERSION"))))
                .Set(QStringLiteral("DDIR"), CollapsePathMacros(folder, session))
                .Set(QStringLiteral("FIELDS"), fields);
            // A description already there is kept; only an empty one is filled from the file name.
            if (row.value(QStringLiteral("DESCR")).isEmpty())
                update.Set(QStringLiteral("DESCR"), name.left(kDescriptionLength));
            update.Update(session, QStringLiteral("OV_DOC"), QStringLiteral("OV_DOC"), document);
        }
        if (!call.parameters[1].isEmpty() && !call.parameters[2].isEmpty())
            relate(session, document, call.parameters[1], call.parameters[2], call.parameters[3]);
    });
    return replyOf({fileName, StoreRelativeName(session, stored), document, row.value(QStringLiteral("KEEPPROTO"))});
}

}  // namespace

// A record recorded as a document: its open command names the table, its form and its key
// field, so each is one the schema knows, and the grouping column too.
QString DocumentFromRecord(TZThread& session, const QString& table, const QString& recordKey, const QString& form,
                           const QString& description, const QString& groupColumn, const QString& groupValue)
{
    // The key, form and table are checked before anything is written, because they end up in the
    // open command and the table's name also goes into SQL text, where it cannot be bound.
    const QString record = StoreKeyOf(recordKey, "record key");
    if (!IsPlainFileName(form))
        throw Exception(QStringLiteral("\"%1\" is not a form").arg(form));
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    const TSTable* schemaTable = schema ? schema->FindTable(table) : nullptr;
    // Also reached when the session has no application or no schema, so this function needs a
    // loaded schema.
    if (!schemaTable)
        throw Exception(QStringLiteral("The table %1 is not in the schema").arg(table));
    // The prefix, matched by case, picks the dictionary: e_ORDERS reads OV_LOC21, OV_DOC reads
    // OV_SYS21 and any other name reads OV_ZEN21. Only these fixed names reach the %1 of the query
    // below.
    const QString dictionary = table.startsWith(QStringLiteral("e_"))    ? QStringLiteral("OV_LOC21")
                               : table.startsWith(QStringLiteral("OV_")) ? QStringLiteral("OV_SYS21")
                                                                         : QStringLiteral("OV_ZEN21");
    const QList<ServiceRow> entries = QueryRows(
        &session, QStringLiteral("SELECT UFIELD, DESCR FROM %1 WHERE (FILENAME = :T)").arg(dictionary), {table});
    QString uniqueField = entries.isEmpty() ? QString() : entries.first().value(QStringLiteral("UFIELD")).trimmed();
    // A table row that names no unique field leaves it to the schema, which knows the
    // table's key: the open command must name the field its key is for.
    if (uniqueField.isEmpty())
        uniqueField = !schemaTable->ufname.isEmpty() ? schemaTable->ufname
                      : schemaTable->keyField        ? schemaTable->keyField->name
                                                     : QString();
    const QString tableDescription = entries.isEmpty() ? QString() : entries.first().value(QStringLiteral("DESCR"));
    // Uses the schema's spelling of the table name, not the caller's, and the row below does the
    // same, so later lookups by TBLNAME meet one spelling.
    const QString openCommand = RecordOpenCommand(form, schemaTable->name, record, uniqueField);
    // Stays empty when no grouping column is given, so such a document is stored without a version
    // number.
    QString version;
    if (!groupColumn.isEmpty()) {
        const TSField* field = schemaTable->FindFieldDef(groupColumn);
        if (!field)
            throw Exception(QStringLiteral("The table %1 has no field %2").arg(table, groupColumn));
        // The grouping value is bound: a text value may arrive quoted, as the stored
        // layout had it written into the statement.
        QString value = groupValue;
        // The quoted text 'it''s' becomes it's. The size test keeps a lone quote mark from
        // counting as both the opening and the closing one.
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
            value = value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        // Takes the Max of DVERSION over the documents made from this table whose records share
        // the grouping value, by joining each document's RID to the record's key.
        const QString highest = QueryValue(
            &session,
            QStringLiteral("SELECT Max(OV_DOC.DVERSION) AS DVERSION FROM OV_DOC INNER JOIN [%1] ON OV_DOC.RID = "
                           "[%1].[%2] WHERE ((OV_DOC.TBLNAME = :T) AND ([%1].[%3] = :V))")
                .arg(schemaTable->name, schemaTable->keyField ? schemaTable->keyField->name : schemaTable->name,
                     field->name),
            {schemaTable->name, value});
        version = nextVersion(highest);
    }
    QString document;
    InSessionTransaction(session, [&] {
        // There is no file behind this row, so FILE_NAME holds the table's description and
        // STORED_FILE_NAME is not set.
        RowWrite()
            .Set(QStringLiteral("FILE_NAME"), tableDescription)
            .Set(QStringLiteral("DESCR"), description)
            .Set(QStringLiteral("OPENCOMMAND"), openCommand)
            .Set(QStringLiteral("TBLNAME"), schemaTable->name)
            .Set(QStringLiteral("FNAME"), form)
            .Set(QStringLiteral("RID"), record)
            .Set(QStringLiteral("DVERSION"), version)
            .Set(QStringLiteral("TBLDESCR"), tableDescription)
            .Insert(session, QStringLiteral("OV_DOC"));
        document = LastInsertedKey(&session);
    });
    return document;
}

namespace {

// The caller made the document: he owns it, as an uploader owns what he uploads.
CommandReply ServerDocumentFromRec(TActionCall& call)
{
    const QStringList& p = call.parameters;
    TZThread& session = ActionSession(call);
    QString document;
    // The outer transaction spans the document's row and its owner; DocumentFromRecord opens its
    // own inside it.
    InSessionTransaction(session, [&] {
        document = DocumentFromRecord(session, p[0], p[1], p[2], p[3], p[4], p[5]);
        GrantDocumentOwner(session, document, CallerUserKey(call));
    });
    return replyOf({document});
}

// The check-out mark is the caller's own: taking a document out is changing it.
CommandReply ServerDocumentEditPerm(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString document = StoreKeyOf(call.parameters[0], "document");
    RequireDocumentAccess(call, document, DocumentAccess::Edit);
    ExecuteStatement(&session,
                     QStringLiteral("UPDATE OV_DOC SET ISEDITED = '1', EDITING_USER = :U WHERE (OV_DOC = :D)"),
                     {CallerUserKey(call), document});
    // A refusal is raised as an error above, so a reply is sent only once the mark has been
    // written.
    return replyOf({QStringLiteral("1")});
}

struct ListedPath {
    QString stored;  // as the server names it, "\"-separated
    QString parent;
    bool folder = false;
};

// Depth first, a sub-folder before its later siblings; links are left out, so the walk
// never leaves the folder it was given.
void listFolder(const QString& stored, QList<ListedPath>& list, int depth)
{
    // The starting folder is depth 0, so a folder at depth 65 raises.
    // ServerLoadDirectoryToDocuments finishes the walk before it writes, so no row has been added
    // by then.
    if (depth > 64)
        throw Exception(QStringLiteral("The folder nests too deep"));
    const QDir dir(ResolvePath(stored));
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (entry.isSymLink())
            continue;
        const QString path = JoinStoredPath(stored, entry.fileName());
        // Appended before the descent: the loading loop needs a folder's key before it reaches the
        // files inside.
        list.append({path, stored, entry.isDir()});
        if (entry.isDir())
            listFolder(path, list, depth + 1);
    }
}

// Turns a path into words for the search and leaves out parts after the twentieth. Missing parts
// still add a space, so the path A\B gives both words and 20 spaces in all.
QString searchWords(const QString& stored)
{
    const QStringList parts = stored.split(u'\\');
    QString words;
    for (int i = 0; i < kFolderSearchParts; ++i)
        words += parts.value(i) + u' ';
    return words;
}

CommandReply ServerLoadDirectoryToDocuments(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    if (call.identity && !call.identity->isAdmin)
        throw Exception(QStringLiteral("Only an administrator loads a folder into the documents"));
    // Loaded files are served from where they lie, so only the documents folder is loaded:
    // the resource folder holds the application's code.
    const QString folder = ExpandPathMacros(call.parameters[0].trimmed(), session);
    if (folder.isEmpty() || DocumentStoreFolder(session, folder, false).isEmpty())
        throw Exception(QStringLiteral("\"%1\" is not a folder of the documents").arg(call.parameters[0]));
    // Loaded rows need a collector type, and exactly one: with none or with two the load ends with
    // no rows and no error.
    const QString collector =
        QueryRows(&session, QStringLiteral("SELECT OV_DOC_TYPE FROM OV_DOC_TYPE WHERE (ISCOLLECTOR = '1')")).size() == 1
            ? QueryValue(&session, QStringLiteral("SELECT OV_DOC_TYPE FROM OV_DOC_TYPE WHERE (ISCOLLECTOR = '1')"))
            : QString();
    if (collector.isEmpty())
        return nullptr;
    const QString user = CallerUserKey(call);
    // The starting folder goes in by hand, since listFolder lists only what a folder holds. The
    // loop relies on it being at index 0 when it sets VIRT_DISK.
    QList<ListedPath> list{{folder, QString(), true}};
    listFolder(folder, list, 0);
    // Maps a folder's expanded path to its document key, for the files that name it as parent.
    QHash<QString, QString> folderKeys;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ListedPath& listed = list[i];
        const QString collapsed = CollapsePathMacros(listed.stored, session);
        // Rows are written collapsed, and found so: loading a folder again adds nothing.
        const QString existing = QueryValue(
            &session, QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE (STORED_FILE_NAME = :S)"), {collapsed});
        // A folder already stored is still remembered, or new files found in it would get an empty
        // CATALOG_ID.
        if (!existing.isEmpty()) {
            if (listed.folder)
                folderKeys.insert(listed.stored, existing);
            continue;
        }
        // Cuts off the last part: D:\Docs\a.txt gives D:\Docs. It is taken from the path because
        // the starting folder has an empty parent field.
        const QString parent = listed.stored.section(u'\\', 0, -2);
        const QString shown = listed.folder ? listed.stored : BareFileName(listed.stored);
        RowWrite row;
        row.Set(QStringLiteral("STORED_FILE_NAME"), collapsed)
            .Set(QStringLiteral("ISCATALOG"), listed.folder ? QStringLiteral("1") : QStringLiteral("0"))
            .Set(QStringLiteral("FILE_NAME"), shown)
            .Set(QStringLiteral("DESCR"), shown)
            .Set(QStringLiteral("OV_DOC_TYPE"), collector)
            .Set(QStringLiteral("DDIR"), CollapsePathMacros(parent, session))
            .Set(QStringLiteral("DVERSION"), QStringLiteral("1"))
            .Set(QStringLiteral("ISLINK"), QStringLiteral("0"))
            .Set(QStringLiteral("FIELDS"), searchWords(listed.stored))
            .Set(QStringLiteral("VIRT_DISK"), i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        // A loaded file points to the row of its folder, so the browser can walk the tree.
        row.Set(QStringLiteral("CATALOG_ID"), listed.folder ? QStringLiteral("0") : folderKeys.value(listed.parent));
        row.Insert(session, QStringLiteral("OV_DOC"));
        const QString document = LastInsertedKey(&session);
        if (listed.folder)
            folderKeys.insert(listed.stored, document);
        // Records who loaded the document and when; entries skipped above get no new event.
        RowWrite()
            .Set(QStringLiteral("OV_DOC"), document)
            .Set(QStringLiteral("OV_USER"), user)
            .Literal(QStringLiteral("EDATE"), DateLiteral(session, WorkflowToday()))
            .Literal(QStringLiteral("ETIME"), TimeLiteral(session, WorkflowTimeOfDay()))
            .Insert(session, QStringLiteral("OV_DOC_EVENT"));
    }
    return nullptr;
}

// The developers' "Import Res Files" on the server that holds the files.
CommandReply ServerImportResFiles(TActionCall& call)
{
    if (call.identity && !call.identity->isAdmin && !call.identity->isDeveloper)
        throw Exception(QStringLiteral("Only developers and administrators register the resource files"));
    // The number counts the files handled, whether their rows were added or updated.
    return replyOf({QStringLiteral("ok"), QString::number(ImportResourceDocuments(ActionSession(call)))});
}

// Registering and unregistering both use this table, so a new action needs just a row here.
const ServerAgentHandlerRow kStoreActions[] = {
    {"import_res_files", ServerImportResFiles},
    {"get_document", ServerGetDocument},
    {"relate_document", ServerRelateDocument},
    {"unrelate_document", ServerUnRelateDocument},
    {"insert_document", ServerInsertDocument},
    {"document_entry", ServerDocumentEntry},
    {"document_from_rec", ServerDocumentFromRec},
    {"document_edit_perm", ServerDocumentEditPerm},
    {"load_directory_to_documents", ServerLoadDirectoryToDocuments},
};

}  // namespace

// Adds or updates the row of one resource file and returns its key. With an empty key or 0 it
// looks the row up by stored name and adds one only when that finds nothing, so running it again
// updates the same row. It opens no transaction and grants no owner.
QString RegisterResourceDocument(const QString& fileName, const QString& documentKey, TZThread& session)
{
    if (!IsPlainFileName(fileName))
        throw Exception(QStringLiteral("\"%1\" is not a resource file").arg(fileName));
    // The lookup compares this exact text with STORED_FILE_NAME, so it must be built the same way
    // each time: x.fm is kept as [RESOURCE]\x.fm.
    const QString stored = QStringLiteral("[RESOURCE]\\") + fileName;
    QString document = documentKey.trimmed();
    if (document.isEmpty() || document == u"0")
        document =
            QueryValue(&session, QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE (STORED_FILE_NAME = :S)"), {stored});
    RowWrite row;
    row.Set(QStringLiteral("FILE_NAME"), fileName)
        .Set(QStringLiteral("STORED_FILE_NAME"), stored)
        .Set(QStringLiteral("DDIR"), QStringLiteral("[RESOURCE]"));
    if (document.isEmpty()) {
        // The description is set only for a new row, so one changed later survives the next
        // import.
        row.Set(QStringLiteral("DESCR"), fileName.left(kDescriptionLength)).Insert(session, QStringLiteral("OV_DOC"));
        return LastInsertedKey(&session);
    }
    document = StoreKeyOf(document, "document");
    row.Update(session, QStringLiteral("OV_DOC"), QStringLiteral("OV_DOC"), document);
    return document;
}

int ImportResourceDocuments(TZThread& session)
{
    if (!session.Application || session.Application->ResourceFolder.isEmpty())
        throw Exception(QStringLiteral("The application has no resource folder"));
    // Files only, hidden ones too: a folder or its "." entries are no document.
    const QStringList files = QDir(ResolvePath(session.Application->ResourceFolder))
                                  .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    // One transaction covers the whole folder, and a name that RegisterResourceDocument refuses
    // ends the import. Files are passed without a key and found by their stored name.
    InSessionTransaction(session, [&] {
        for (const QString& file : files)
            RegisterResourceDocument(file, QString(), session);
    });
    return static_cast<int>(files.size());
}

// Rewrites PROCESS_POS from the process's steps that have both ISTEP and FINISHED at 0; with no
// such steps the text becomes empty. CLOSE_FLAG is not looked at, so a call after
// CloseProcessDocument can fill the text again.
void UpdateDocProcessPositions(const QString& documentKey, const QString& processKey, TZThread& session)
{
    const QString document = StoreKeyOf(documentKey, "document");
    // Each row adds RNAME, then UNAME, each followed by a space, and empty names are skipped. A
    // row with Clerk and u1, then a row with only Head, give "Clerk u1 Head ".
    QString positions;
    // In the order the steps were made, whatever order the grouping leaves them in.
    for (const ServiceRow& row :
         QueryRows(&session,
                   QStringLiteral("SELECT OV_STEP.UNAME AS UNAME, OV_STEP.RNAME AS RNAME FROM OV_STEP WHERE "
                                  "(((OV_STEP.OV_PROCESS) = :P) AND ((OV_STEP.ISTEP) = 0) AND ((OV_STEP.FINISHED) = "
                                  "0)) GROUP BY OV_STEP.UNAME, OV_STEP.RNAME ORDER BY Min(OV_STEP.OV_STEP)"),
                   {StoreKeyOf(processKey, "process")}))
        for (const char* column : {"RNAME", "UNAME"})
            if (const QString name = row.value(QString::fromLatin1(column)); !name.isEmpty())
                positions += name + u' ';
    // The cut counts characters, so a long list may end in the middle of a name.
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_DOC SET PROCESS_POS = :P WHERE (OV_DOC = :D)"),
                     {positions.left(kProcessPositionsLength), document});
}

// Sets the flag and clears the text UpdateDocProcessPositions wrote in one statement, so both
// change together.
void CloseProcessDocument(const QString& documentKey, TZThread& session)
{
    ExecuteStatement(&session,
                     QStringLiteral("UPDATE OV_DOC SET CLOSE_FLAG = '1', PROCESS_POS = '' WHERE (OV_DOC = :D)"),
                     {StoreKeyOf(documentKey, "document")});
}

void RegisterDocumentStore()
{
    RegisterServerAgentHandlers(kStoreActions);
    RegisterDocumentPermissionActions();
    RegisterDocumentSearch();
}

// Mirrors RegisterDocumentStore: a group of actions added there must be taken out here too.
void UnregisterDocumentStore()
{
    UnregisterServerAgentHandlers(kStoreActions);
    UnregisterDocumentPermissionActions();
    UnregisterDocumentSearch();
}

}  // namespace zentra
