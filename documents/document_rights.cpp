/*
 * Decides who may own, edit or read a document, and keeps two tables in step for it: the granted
 * rows in OV_DOC_PERM, given to a user or to a position, and the flattened rows in
 * OV_DOC_PERM_USER, one per document and user. The access checks read the granted rows directly.
 * The code here that changes granted rows rebuilds the document's flattened rows inside the same
 * transaction block, and a change made elsewhere needs the same call to
 * RecreateDocumentPermissions. The set, drop and catalogue actions ask for ownership before they
 * write, and the two record checks answer whether a save or a deletion may go on.
 */
#include "documents/document_rights.h"

#include "agents/agent_messages.h"
#include "core/context/zthread.h"
#include "documents/store_queries.h"
#include "messaging/client_messages.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "remote/request_identity.h"
#include "storage/query/service_queries.h"
#include "storage/resources/path_macros.h"
#include "storage/resources/project_folders.h"
#include "storage/sql/db_connection.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace zentra {

namespace {

// A stronger right includes the weaker ones: a row with only ISEDITOR set passes Edit and Read but
// not Own. The columns carry their table's name because the condition is placed in a query that
// joins OV_ORGAN.
QString grantedFlags(DocumentAccess access)
{
    switch (access) {
    case DocumentAccess::Own: return QStringLiteral("(OV_DOC_PERM.ISOWNER = '1')");
    case DocumentAccess::Edit: return QStringLiteral("(OV_DOC_PERM.ISOWNER = '1' OR OV_DOC_PERM.ISEDITOR = '1')");
    case DocumentAccess::Read: break;
    }
    return QStringLiteral("(OV_DOC_PERM.ISOWNER = '1' OR OV_DOC_PERM.ISEDITOR = '1' OR OV_DOC_PERM.ISVIEWER = '1')");
}

// Counts rows whatever their flags or grantee, so a row that reaches nobody still makes the
// document one with permissions.
bool hasGrantedRows(TZThread& session, const QString& document)
{
    return QueryValue(&session, QStringLiteral("SELECT COUNT(*) FROM OV_DOC_PERM WHERE (OV_DOC = :D)"), {document})
               .toInt()
           > 0;
}

// A granted row of the document reaches the user, directly or through a position he
// holds, with the flags of `access`. A user the table does not know is reached by nothing
// (an empty key would match rows whose grantee is empty).
bool reaches(TZThread& session, const QString& document, const QString& userKey, DocumentAccess access)
{
    if (userKey.trimmed().isEmpty())
        return false;
    // The left join keeps rows given directly to a user, which have no position to match. The same
    // key is bound twice, once for the direct grantee and once for the holder of the position.
    // Each row is judged alone, and one with a fitting flag is enough.
    return QueryValue(&session,
                      QStringLiteral("SELECT COUNT(*) FROM OV_DOC_PERM LEFT JOIN OV_ORGAN ON OV_DOC_PERM.OV_POS = "
                                     "OV_ORGAN.OV_POS WHERE (OV_DOC_PERM.OV_DOC = :D) AND ((OV_DOC_PERM.OV_USER = :U) "
                                     "OR (OV_ORGAN.KUSER = :K)) AND %1")
                          .arg(grantedFlags(access)),
                      {document, userKey, userKey})
               .toInt()
           > 0;
}

// The rights gathered under one key. The key is a user when one document is rebuilt, and a
// document when one user is rebuilt, although the field is called grantee in both cases.
struct Flags {
    QString grantee;
    bool owner = false;
    bool editor = false;
    bool viewer = false;
};

// Merges granted rows by `keyColumn` (a grantee or a document) in order of appearance.
std::vector<Flags> merged(const QList<ServiceRow>& rows, const std::function<QString(const ServiceRow&)>& keyOf)
{
    std::vector<Flags> list;
    for (const ServiceRow& row : rows) {
        const QString key = keyOf(row);
        if (key.isEmpty())
            continue;
        // Flags add up and are never taken away by a later row: user 7 as editor directly and as
        // viewer through a position becomes one entry with both flags set and owner unset.
        auto it = std::find_if(list.begin(), list.end(), [&](const Flags& f) { return f.grantee == key; });
        if (it == list.end()) {
            list.push_back({key});
            // Adding to the vector may move its elements, so the iterator is taken anew before the
            // flags are written through it.
            it = list.end() - 1;
        }
        it->owner = it->owner || row.value(QStringLiteral("ISOWNER")) == u"1";
        it->editor = it->editor || row.value(QStringLiteral("ISEDITOR")) == u"1";
        it->viewer = it->viewer || row.value(QStringLiteral("ISVIEWER")) == u"1";
    }
    return list;
}

// Gives a key in one plain spelling, so that keys can be compared as text: " 007 " becomes "7".
// Zero, negative numbers, empty text and text that is no number all give an empty string, which
// callers take as no key.
QString positive(const QString& text)
{
    return text.trimmed().toLongLong() > 0 ? QString::number(text.trimmed().toLongLong()) : QString();
}

QString flag(bool set)
{
    return set ? QStringLiteral("1") : QStringLiteral("0");
}

// Only adds a row. Both rebuilds delete the old rows first and pass merged entries, which keeps it
// to one row for a document and user.
void insertFlattened(TZThread& session, const QString& document, const QString& user, const Flags& flags)
{
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO OV_DOC_PERM_USER (OV_DOC, OV_USER, ISOWNER, ISEDITOR, ISVIEWER) "
                                    "VALUES (:D, :U, :O, :E, :V)"),
                     {document, user, flag(flags.owner), flag(flags.editor), flag(flags.viewer)});
}

// A position held by several users yields one row for each holder, so a grant to a position with
// three holders comes back as three rows with the same flags. The text ends in a space because
// each caller appends its own WHERE.
const QString kGrantedSelect =
    QStringLiteral("SELECT OV_DOC_PERM.OV_DOC AS DOC, OV_DOC_PERM.OV_USER AS PUSER, OV_ORGAN.KUSER AS KUSER, "
                   "OV_DOC_PERM.ISEDITOR AS ISEDITOR, OV_DOC_PERM.ISOWNER AS ISOWNER, OV_DOC_PERM.ISVIEWER AS "
                   "ISVIEWER FROM OV_DOC_PERM LEFT JOIN OV_ORGAN ON OV_DOC_PERM.OV_POS = OV_ORGAN.OV_POS ");

// The user named in the row comes before the holder of its position. A row with neither, such as a
// grant to a position nobody holds, gives an empty key, and merged leaves it out.
QString granteeOf(const ServiceRow& row)
{
    const QString user = positive(row.value(QStringLiteral("PUSER")));
    return !user.isEmpty() ? user : positive(row.value(QStringLiteral("KUSER")));
}

// Returns true when the record may be saved or deleted. On refusal documentKey names the document
// that stopped it and message says why; on success documentKey is the record's first document, or
// empty when it has none.
bool checkDocuments(const QString& userText, const QString& table, const QString& recordKey, TZThread& session,
                    QString& documentKey, QString& message, bool deleting)
{
    documentKey.clear();
    message.clear();
    const QList<ServiceRow> documents = QueryRows(
        &session, QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE (TBLNAME = :T) AND (RID = :R) ORDER BY OV_DOC"),
        {table, recordKey});
    if (documents.isEmpty())
        return true;
    // Only the part before the first ";" is the login name: "anna;x" is looked up as "anna". A
    // login that yields an empty key is refused by reaches for every document that has granted
    // rows.
    const QString user = userText.section(u';', 0, 0);
    const QString userKey =
        QueryValue(&session, QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (NUNAME = :U)"), {user});
    documentKey = documents.first().value(QStringLiteral("OV_DOC"));
    // Every document of the record counts: one the user may not touch stops the save,
    // whichever place it holds among them.
    for (const ServiceRow& row : documents) {
        const QString document = row.value(QStringLiteral("OV_DOC"));
        // A document without granted rows does not hold up the record, and its CLOSE_FLAG is not
        // asked for either.
        if (!hasGrantedRows(session, document))
            continue;
        // Deleting takes an owner, while saving is also open to an editor.
        if (!reaches(session, document, userKey, deleting ? DocumentAccess::Own : DocumentAccess::Edit)) {
            documentKey = document;
            message = deleting ? QStringLiteral(" The User (%1) is not the Owner of the Document!").arg(user)
                               : QStringLiteral(" The User (%1) is not Owner or Editor for the Document!").arg(user);
            return false;
        }
        // Asked after the rights, so a closed document stops its owner too.
        if (QueryValue(&session, QStringLiteral("SELECT CLOSE_FLAG FROM OV_DOC WHERE (OV_DOC = :D)"), {document})
            == u"1") {
            documentKey = document;
            message = deleting ? QStringLiteral(" This Document has been Closed for Deletion!")
                               : QStringLiteral(" This Document has been Closed for Modifications!");
            return false;
        }
    }
    return true;
}

// Anything other than "1" grants nothing: "true", "yes" and empty text all become "0".
QString grantFlag(const QString& text)
{
    return text.trimmed() == u"1" ? QStringLiteral("1") : QStringLiteral("0");
}

// The grantee of a set or drop: a user by UNAME, else a position by POS_D. An unknown
// name gives an empty key.
struct Grantee {
    QString column;  // OV_USER, OV_POS, or empty when neither is named
    QString key;
};

// A user name wins over a position name. When the user name is given but unknown, the position is
// not tried: the key stays empty and the caller decides what that means.
Grantee granteeNamed(TZThread& session, const QString& userName, const QString& positionName)
{
    if (!userName.isEmpty())
        return {QStringLiteral("OV_USER"), UserKeyByName(session, userName)};
    if (!positionName.isEmpty())
        return {QStringLiteral("OV_POS"),
                QueryValue(&session, QStringLiteral("SELECT OV_POS FROM OV_POS WHERE (POS_D = :P)"), {positionName})};
    return {};
}

// Parameters are the document, the user name, the position name, then the owner, editor and viewer
// flags. A grant is added beside those already there, and since merged only adds flags up, setting
// lower flags does not reduce an earlier grant; that takes a drop first.
CommandReply ServerSetDocumentPerm(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString document = StoreKeyOf(call.parameters[0], "document");
    RequireDocumentAccess(call, document, DocumentAccess::Own);
    InSessionTransaction(session, [&] {
        const Grantee grantee = granteeNamed(session, call.parameters[1], call.parameters[2]);
        // The order must stay owner, editor, viewer, as in the column lists of both inserts below,
        // because the values are handed over as a plain list.
        const QStringList flags{grantFlag(call.parameters[3]), grantFlag(call.parameters[4]),
                                grantFlag(call.parameters[5])};
        // An unknown grantee leaves its column empty: the row reaches nobody.
        if (grantee.column.isEmpty() || grantee.key.isEmpty())
            ExecuteStatement(&session,
                             QStringLiteral("INSERT INTO OV_DOC_PERM (OV_DOC, ISOWNER, ISEDITOR, ISVIEWER) VALUES "
                                            "(:D, :O, :E, :V)"),
                             QStringList{document} + flags);
        else
            ExecuteStatement(&session,
                             QStringLiteral("INSERT INTO OV_DOC_PERM (OV_DOC, %1, ISOWNER, ISEDITOR, ISVIEWER) VALUES "
                                            "(:D, :G, :O, :E, :V)")
                                 .arg(grantee.column),
                             QStringList{document, grantee.key} + flags);
        // Runs after the insert, since it reads the granted rows back to build the flattened ones.
        RecreateDocumentPermissions(document, session);
    });
    return nullptr;
}

// The flattened rows are rebuilt at once: a dropped grant must not go on opening the
// document through lists that join them.
CommandReply ServerDropDocumentPerm(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString document = StoreKeyOf(call.parameters[0], "document");
    RequireDocumentAccess(call, document, DocumentAccess::Own);
    const Grantee grantee = granteeNamed(session, call.parameters[1], call.parameters[2]);
    // With no known grantee there is nothing to drop, and the call ends without an error.
    if (grantee.column.isEmpty() || grantee.key.isEmpty())
        return nullptr;
    InSessionTransaction(session, [&] {
        // The column name comes from granteeNamed, which gives only OV_USER or OV_POS, so no text
        // of the call enters the statement; the keys are bound. All rows of the grantee for this
        // document go, including those of repeated sets.
        ExecuteStatement(
            &session, QStringLiteral("DELETE FROM OV_DOC_PERM WHERE (OV_DOC = :D) AND (%1 = :G)").arg(grantee.column),
            {document, grantee.key});
        RecreateDocumentPermissions(document, session);
    });
    return nullptr;
}

// The documents of a catalogue's folder take the catalogue's granted rows, level by level.
// Entries are found by the path as the store writes it (collapsed) or as built; links are
// not followed, so a link inside the folder never carries rights to what lies outside.
void passCataloguePermissions(TZThread& session, const QString& catalogue, int depth)
{
    // The catalogue itself is depth 0, so folders down to depth 64 are handled and the next one
    // raises. The exception leaves through the transaction block that ServerCatalogPermissions
    // opened.
    if (depth > 64)
        throw Exception(QStringLiteral("The catalogue's folders nest too deep"));
    const QString folder = ExpandPathMacros(
        QueryValue(&session, QStringLiteral("SELECT STORED_FILE_NAME FROM OV_DOC WHERE (OV_DOC = :D)"), {catalogue}),
        session);
    // A catalogue without a stored path has no folder to walk, and an empty path must not be
    // resolved and listed in its place.
    if (folder.isEmpty())
        return;
    // Read once before the loop, so each entry gets the same rows, in the order of their keys.
    const QList<ServiceRow> granted = QueryRows(
        &session,
        QStringLiteral("SELECT ISEDITOR, ISOWNER, ISVIEWER, OV_USER, OV_POS FROM OV_DOC_PERM WHERE (OV_DOC = :D) "
                       "ORDER BY OV_DOC_PERM"),
        {catalogue});
    const QDir dir(ResolvePath(folder));
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry.isSymLink())
            continue;
        const QString built = JoinStoredPath(folder, entry.fileName());
        const QString document = QueryValue(
            &session,
            QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE (STORED_FILE_NAME = :B) OR (STORED_FILE_NAME = :C)"),
            {built, CollapsePathMacros(built, session)});
        // An entry no document row names is passed over, and if it is a folder its contents are
        // not visited. The catalogue itself is skipped as well: its own grants would be deleted
        // below and the walk would enter it again.
        if (document.isEmpty() || document == catalogue)
            continue;
        // The entry's own grants are replaced, not merged. When the catalogue has no granted rows
        // the entry ends with none, and DocumentAccessRefusal then leaves it to administrators.
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_DOC_PERM WHERE (OV_DOC = :D)"), {document});
        for (const ServiceRow& row : granted) {
            // Columns and values are built side by side and must stay in the same order. A grantee
            // column is named only when it holds a key, so the other one is left out of the insert
            // instead of receiving empty text.
            QStringList columns{QStringLiteral("OV_DOC"), QStringLiteral("ISEDITOR"), QStringLiteral("ISOWNER"),
                                QStringLiteral("ISVIEWER")};
            QStringList values{document, row.value(QStringLiteral("ISEDITOR")), row.value(QStringLiteral("ISOWNER")),
                               row.value(QStringLiteral("ISVIEWER"))};
            for (const char* grantee : {"OV_USER", "OV_POS"})
                if (!positive(row.value(QString::fromLatin1(grantee))).isEmpty()) {
                    columns << QString::fromLatin1(grantee);
                    values << positive(row.value(QString::fromLatin1(grantee)));
                }
            // One mark for each column: a row given to a user has five columns and the marks :V0
            // to :V4.
            QStringList marks;
            for (qsizetype i = 0; i < columns.size(); ++i)
                marks << QStringLiteral(":V%1").arg(i);
            ExecuteStatement(&session,
                             QStringLiteral("INSERT INTO OV_DOC_PERM (%1) VALUES (%2)")
                                 .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                             values);
        }
        RecreateDocumentPermissions(document, session);
        // The subfolder's document must have its new granted rows by now, because the next level
        // reads them as the rows to pass on.
        if (entry.isDir())
            passCataloguePermissions(session, document, depth + 1);
    }
}

// The whole tree is handled in one transaction block, with ownership of the top catalogue asked
// for before it starts.
CommandReply ServerCatalogPermissions(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString catalogue = StoreKeyOf(call.parameters[0], "document");
    RequireDocumentAccess(call, catalogue, DocumentAccess::Own);
    InSessionTransaction(session, [&] { passCataloguePermissions(session, catalogue, 0); });
    return nullptr;
}

// The user whose rows are rebuilt is the third parameter. The first one names the requester and is
// used only when the call carries no identity.
CommandReply ServerSetDocPermUserFromUser(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString user = StoreKeyOf(call.parameters[2], "user");
    RecreateUserDocumentPermissions(user, session);
    // The rebuild of a user with many documents takes a while: the requester, the request's
    // own user, learns on his screen when it has finished.
    const QString requester = call.identity ? call.identity->userName : call.parameters[0];
    const QList<ServiceRow> rows =
        QueryRows(&session, QStringLiteral("SELECT NUNAME, HOST FROM OV_USER WHERE (UNAME = :U)"), {requester});
    // A requester who is unknown or has no HOST entry gets no message; the rebuild is already done
    // by then.
    if (!rows.isEmpty() && !rows.first().value("HOST").isEmpty()) {
        const QString name =
            QueryValue(&session, QStringLiteral("SELECT UNAME FROM OV_USER WHERE (OV_USER = :K)"), {user});
        // The message is queued under the login name, NUNAME, while the lookup above went by
        // UNAME, which also stands in when no login name is stored.
        const QString login = rows.first().value("NUNAME").isEmpty() ? requester : rows.first().value("NUNAME");
        QueueForUser(session, login, QStringLiteral("show_popup"),
                     {TranslateText(&session, QStringLiteral("Setting Document Permissions to user : ")) + name
                      + TranslateText(&session, QStringLiteral(" has finished!"))},
                     call.caller);
    }
    return nullptr;
}

// Registration and removal are both given this one table, so an action added here is covered by
// both.
const ServerAgentHandlerRow kPermissionActions[] = {
    {"set_document_perm", ServerSetDocumentPerm},
    {"drop_document_perm", ServerDropDocumentPerm},
    {"catalog_permissions", ServerCatalogPermissions},
    {"recreate_document_permissions_for_user", ServerSetDocPermUserFromUser},
};

}  // namespace

// Gives an empty string when access is allowed, otherwise the reason to show. Administrators pass
// before the document key is even read, and everyone else needs a granted row with the right
// flags.
QString DocumentAccessRefusal(TZThread& session, const QString& documentKey, const TSessionIdentity& user,
                              DocumentAccess access)
{
    if (user.isAdmin)
        return {};
    const QString document = StoreKeyOf(documentKey, "document");
    // A document without granted rows has no owner left: it is the administrators' until
    // one of them gives it permissions. A user who could reach it would make himself its
    // owner with his first grant.
    if (!hasGrantedRows(session, document))
        return access == DocumentAccess::Own
                   ? QStringLiteral("Only an administrator gives a document its first permissions")
                   : QStringLiteral("Only an administrator reaches a document without permissions");
    // The key in the identity is used when there is one; the lookup by name is for identities that
    // carry only a name.
    const QString userKey =
        !user.userKey.trimmed().isEmpty() ? user.userKey.trimmed() : UserKeyByName(session, user.userName);
    if (reaches(session, document, userKey, access))
        return {};
    switch (access) {
    case DocumentAccess::Own: return QStringLiteral("The user is not the owner of the document");
    case DocumentAccess::Edit: return QStringLiteral("The user is not owner or editor of the document");
    case DocumentAccess::Read: break;
    }
    return QStringLiteral("The user may not read the document");
}

// Turns a refusal into an exception, so it belongs before the first write of an action. A call
// that carries no identity is not checked.
void RequireDocumentAccess(const TActionCall& call, const QString& documentKey, DocumentAccess access)
{
    if (!call.identity)
        return;
    if (const QString refusal = DocumentAccessRefusal(ActionSession(call), documentKey, *call.identity, access);
        !refusal.isEmpty())
        throw Exception(refusal);
}

// Adds an owner row without asking who is calling, so any check of rights is up to the caller. An
// empty user key adds nothing. Only the owner flag is set, since grantedFlags lets an owner pass
// for editing and reading too.
void GrantDocumentOwner(TZThread& session, const QString& documentKey, const QString& userKey)
{
    const QString document = StoreKeyOf(documentKey, "document");
    if (userKey.trimmed().isEmpty())
        return;
    const QString user = StoreKeyOf(userKey, "user");
    InSessionTransaction(session, [&] {
        ExecuteStatement(&session,
                         QStringLiteral("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER, ISEDITOR, ISVIEWER) VALUES "
                                        "(:D, :U, '1', '0', '0')"),
                         {document, user});
        RecreateDocumentPermissions(document, session);
    });
}

// Rebuilds one document's flattened rows from its granted ones by deleting and inserting again. If
// user 7 is editor directly and a position held by 7 and 9 is viewer, the result is two rows: 7 as
// editor and viewer, 9 as viewer only.
void RecreateDocumentPermissions(const QString& documentKey, TZThread& session)
{
    const QString document = StoreKeyOf(documentKey, "document");
    InSessionTransaction(session, [&] {
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_DOC_PERM_USER WHERE (OV_DOC = :D)"), {document});
        const QList<ServiceRow> rows = QueryRows(&session,
                                                 kGrantedSelect
                                                     + QStringLiteral("WHERE (OV_DOC_PERM.OV_DOC = :D) ORDER BY "
                                                                      "OV_DOC_PERM.OV_DOC_PERM"),
                                                 {document});
        for (const Flags& user : merged(rows, granteeOf))
            insertFlattened(session, document, user.grantee, user);
    });
}

// The same rebuild seen from the user, over all documents that reach him. The flattened rows hold
// a position's holders as they were at the last rebuild, so a change in OV_ORGAN shows in them
// only after a rebuild like this one.
void RecreateUserDocumentPermissions(const QString& userKey, TZThread& session)
{
    const QString user = StoreKeyOf(userKey, "user");
    InSessionTransaction(session, [&] {
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_DOC_PERM_USER WHERE (OV_USER = :U)"), {user});
        const QList<ServiceRow> rows =
            QueryRows(&session,
                      kGrantedSelect
                          + QStringLiteral("WHERE (OV_DOC_PERM.OV_USER = :U) OR (OV_ORGAN.KUSER = :K) ORDER BY "
                                           "OV_DOC_PERM.OV_DOC_PERM"),
                      {user, user});
        // Here the rows are merged by document, so the entry's grantee field holds the document
        // key and goes in as the first of the two keys.
        for (const Flags& document :
             merged(rows, [](const ServiceRow& row) { return positive(row.value(QStringLiteral("DOC"))); }))
            insertFlattened(session, document.grantee, user, document);
    });
}

bool CheckDocumentEditPerm(const QString& userText, const QString& table, const QString& recordKey, TZThread& session,
                           QString& documentKey, QString& message)
{
    bool ok = false;
    const qlonglong key = recordKey.trimmed().toLongLong(&ok);
    // A key that is no number, or is -1, is taken as having no documents: the save goes on and
    // both outputs are emptied.
    if (!ok || key == -1) {
        documentKey.clear();
        message.clear();
        return true;
    }
    // The number is written out again, so that " 012 " is compared with RID as "12".
    return checkDocuments(userText, table, QString::number(key), session, documentKey, message, false);
}

// Unlike the edit check, this one passes the key on as trimmed text, without asking for a number
// or treating -1 apart.
bool CheckDocumentDeletePerm(const QString& userText, const QString& table, const QString& recordKey, TZThread& session,
                             QString& documentKey, QString& message)
{
    return checkDocuments(userText, table, recordKey.trimmed(), session, documentKey, message, true);
}

void RegisterDocumentPermissionActions()
{
    RegisterServerAgentHandlers(kPermissionActions);
}

// Takes the same table as the registration, so both calls cover the same four actions.
void UnregisterDocumentPermissionActions()
{
    UnregisterServerAgentHandlers(kPermissionActions);
}

}  // namespace zentra
