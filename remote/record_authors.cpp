/*
 * Decides, on a SQLite connection, whether the user behind a request may write a row that carries
 * an author, and aborts the statement when he may not. The request's author sits in thread-local
 * state, which scope objects swap in and put back. SQL functions registered on the connection read
 * that state at the moment a trigger fires, and the temporary triggers compare it with the row. A
 * null from these functions switches the triggers off. A row is thus judged only when both halves
 * are there: the triggers on the connection, and an active author on the thread that runs the
 * statement.
 */
#include "remote/record_authors.h"

#include "remote/request_identity.h"
#include "remote/server_object_names.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

#include <sqlite3.h>

namespace zentra {

namespace {

// The author as the SQL functions see him. `active` decides whether there is one: a key and a name
// may be stored while it is false, as for an administrator, and the functions then answer null.
struct CurrentAuthor {
    QString key, name;
    bool active = false, sent = false;
};

// Held per thread, not per connection: a pooled connection keeps its triggers and functions from
// request to request, and each statement is judged by the author of the thread that runs it.
thread_local CurrentAuthor t_author;
// Whether the rows written now are the ones a form the user saves names.
thread_local bool t_savedRows = false;

// Hands the key "42" to SQLite as the integer 42, the type the note triggers get by casting
// OV_USER; a key that is no whole number goes as text.
void resultKey(sqlite3_context* context, const QString& key)
{
    bool number = false;
    const qint64 value = key.toLongLong(&number);
    if (number)
        sqlite3_result_int64(context, value);
    else {
        const QByteArray text = key.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since `text` is gone once this function
        // returns.
        sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
}

// zentra_author(): the key of the request's author; null outside such a request.
void authorKey(sqlite3_context* context, int, sqlite3_value**)
{
    if (t_author.active)
        resultKey(context, t_author.key);
    else
        sqlite3_result_null(context);
}

// zentra_author_name(): his name (UNAME); null outside such a request.
void authorName(sqlite3_context* context, int, sqlite3_value**)
{
    if (!t_author.active) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray text = t_author.name.toUtf8();
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// zentra_sender(): his key while the statements are the ones he sent or the rows the ones
// his form save names; null otherwise.
void senderKey(sqlite3_context* context, int, sqlite3_value**)
{
    // The performance sheet triggers ask this function instead of zentra_author(): while neither
    // flag is set, as in code the request started, they let the row pass, though the note, contact
    // and chat triggers still judge it.
    if (t_author.active && (t_author.sent || t_savedRows))
        resultKey(context, t_author.key);
    else
        sqlite3_result_null(context);
}

// One check of one table. Update triggers test both OLD and NEW, so a row can neither be taken
// from another nor handed to him. Blank owners differ by table: for the author "Anna", a contact
// with RESP_USER " anna " or "" passes and "Bob" aborts, while a chat with a blank COWNER aborts,
// as does a note whose OV_USER is null, because IS NOT counts null as different. The "main."
// prefix ties the trigger to the real table even where a temporary view of the same name shadows
// it.
struct AuthorTrigger {
    const char* purpose;  // its name, after the server's part (ServerCheckName)
    const char* sql;      // after its name
    // Written in capitals, because it is looked up as it stands among the upper-cased names that
    // triggerStateSql() returns.
    const char* table;    // the table it guards
};

// The same for the whole life of the process, so a name found on a connection can be matched with
// the trigger that made it.
QString triggerName(const AuthorTrigger& trigger)
{
    return ServerCheckName(QLatin1String(trigger.purpose));
}

// BEFORE triggers: a refused row stops its statement before anything is written.
const AuthorTrigger kTriggers[] = {
    {"author_note_insert",
     "BEFORE INSERT ON main.OV_NOTE WHEN zentra_author() IS NOT NULL "
     "AND CAST(NEW.OV_USER AS INTEGER) IS NOT zentra_author() BEGIN SELECT RAISE(ABORT, 'A note is written in its "
     "author''s name: yours'); END",
     "OV_NOTE"},
    {"author_note_update",
     "BEFORE UPDATE ON main.OV_NOTE WHEN zentra_author() IS NOT NULL "
     "AND (CAST(OLD.OV_USER AS INTEGER) IS NOT zentra_author() OR CAST(NEW.OV_USER AS INTEGER) IS NOT "
     "zentra_author()) BEGIN SELECT RAISE(ABORT, 'Only its author changes a note'); END",
     "OV_NOTE"},
    {"author_note_delete",
     "BEFORE DELETE ON main.OV_NOTE WHEN zentra_author() IS NOT NULL "
     "AND CAST(OLD.OV_USER AS INTEGER) IS NOT zentra_author() BEGIN SELECT RAISE(ABORT, 'Only its author removes a "
     "note'); END",
     "OV_NOTE"},
    {"author_contact_insert",
     "BEFORE INSERT ON main.OV_CONTACT WHEN zentra_author_name() IS "
     "NOT NULL AND COALESCE(TRIM(NEW.RESP_USER), '') <> '' AND TRIM(NEW.RESP_USER) <> zentra_author_name() COLLATE "
     "NOCASE BEGIN SELECT RAISE(ABORT, 'A contact is made with yourself as its responsible user'); END",
     "OV_CONTACT"},
    {"author_contact_update",
     "BEFORE UPDATE ON main.OV_CONTACT WHEN zentra_author_name() IS "
     "NOT NULL AND ((COALESCE(TRIM(OLD.RESP_USER), '') <> '' AND TRIM(OLD.RESP_USER) <> zentra_author_name() COLLATE "
     "NOCASE) OR (COALESCE(TRIM(NEW.RESP_USER), '') <> '' AND TRIM(NEW.RESP_USER) <> zentra_author_name() COLLATE "
     "NOCASE)) BEGIN SELECT RAISE(ABORT, 'Only its responsible user changes a contact'); END",
     "OV_CONTACT"},
    {"author_contact_delete",
     "BEFORE DELETE ON main.OV_CONTACT WHEN zentra_author_name() IS "
     "NOT NULL AND COALESCE(TRIM(OLD.RESP_USER), '') <> '' AND TRIM(OLD.RESP_USER) <> zentra_author_name() COLLATE "
     "NOCASE BEGIN SELECT RAISE(ABORT, 'Only its responsible user removes a contact'); END",
     "OV_CONTACT"},
    {"author_perf_insert",
     "BEFORE INSERT ON main.OV_STEP_SCHED_PERF WHEN zentra_sender() IS "
     "NOT NULL AND (NEW.OV_POS IS NULL OR NEW.OV_POS NOT IN (SELECT OV_POS FROM main.OV_ORGAN WHERE KUSER = "
     "zentra_sender())) BEGIN SELECT RAISE(ABORT, 'A performance sheet is written for a position of yours'); END",
     "OV_STEP_SCHED_PERF"},
    {"author_perf_update",
     "BEFORE UPDATE ON main.OV_STEP_SCHED_PERF WHEN zentra_sender() IS "
     "NOT NULL AND (OLD.OV_POS IS NULL OR NEW.OV_POS IS NULL OR OLD.OV_POS NOT IN (SELECT OV_POS FROM main.OV_ORGAN "
     "WHERE KUSER = zentra_sender()) OR NEW.OV_POS NOT IN (SELECT OV_POS FROM main.OV_ORGAN WHERE KUSER = "
     "zentra_sender())) BEGIN SELECT RAISE(ABORT, 'A performance sheet is changed for a position of yours'); END",
     "OV_STEP_SCHED_PERF"},
    {"author_perf_delete",
     "BEFORE DELETE ON main.OV_STEP_SCHED_PERF WHEN zentra_sender() IS "
     "NOT NULL AND (OLD.OV_POS IS NULL OR OLD.OV_POS NOT IN (SELECT OV_POS FROM main.OV_ORGAN WHERE KUSER = "
     "zentra_sender())) BEGIN SELECT RAISE(ABORT, 'A performance sheet is removed for a position of yours'); END",
     "OV_STEP_SCHED_PERF"},
    // A chat is started by its owner, and only its owner changes it or its participants.
    {"author_chat_insert",
     "BEFORE INSERT ON main.OV_CHAT WHEN zentra_author_name() IS NOT "
     "NULL AND COALESCE(TRIM(NEW.COWNER), '') <> zentra_author_name() COLLATE NOCASE BEGIN SELECT RAISE(ABORT, 'A "
     "chat is started with yourself as its owner'); END",
     "OV_CHAT"},
    {"author_chat_update",
     "BEFORE UPDATE ON main.OV_CHAT WHEN zentra_author_name() IS NOT "
     "NULL AND (COALESCE(TRIM(OLD.COWNER), '') <> zentra_author_name() COLLATE NOCASE OR COALESCE(TRIM(NEW.COWNER), "
     "'') <> zentra_author_name() COLLATE NOCASE) BEGIN SELECT RAISE(ABORT, 'Only its owner changes a chat'); END",
     "OV_CHAT"},
    {"author_chat_delete",
     "BEFORE DELETE ON main.OV_CHAT WHEN zentra_author_name() IS NOT "
     "NULL AND COALESCE(TRIM(OLD.COWNER), '') <> zentra_author_name() COLLATE NOCASE BEGIN SELECT RAISE(ABORT, "
     "'Only its owner removes a chat'); END",
     "OV_CHAT"},
    {"author_chat_user_insert",
     "BEFORE INSERT ON main.OV_CHAT_USER WHEN zentra_author_name() "
     "IS NOT NULL AND COALESCE((SELECT TRIM(C.COWNER) FROM main.OV_CHAT C WHERE C.OV_CHAT = NEW.OV_CHAT), '') <> "
     "zentra_author_name() COLLATE NOCASE BEGIN SELECT RAISE(ABORT, 'Participants are added to a chat by its "
     "owner'); END",
     "OV_CHAT_USER"},
    {"author_chat_user_update",
     "BEFORE UPDATE ON main.OV_CHAT_USER WHEN zentra_author_name() "
     "IS NOT NULL AND (COALESCE((SELECT TRIM(C.COWNER) FROM main.OV_CHAT C WHERE C.OV_CHAT = OLD.OV_CHAT), '') <> "
     "zentra_author_name() COLLATE NOCASE OR COALESCE((SELECT TRIM(C.COWNER) FROM main.OV_CHAT C WHERE C.OV_CHAT = "
     "NEW.OV_CHAT), '') <> zentra_author_name() COLLATE NOCASE) BEGIN SELECT RAISE(ABORT, 'Only its owner changes a "
     "chat''s participants'); END",
     "OV_CHAT_USER"},
    {"author_chat_user_delete",
     "BEFORE DELETE ON main.OV_CHAT_USER WHEN zentra_author_name() "
     "IS NOT NULL AND COALESCE((SELECT TRIM(C.COWNER) FROM main.OV_CHAT C WHERE C.OV_CHAT = OLD.OV_CHAT), '') <> "
     "zentra_author_name() COLLATE NOCASE BEGIN SELECT RAISE(ABORT, 'Only its owner removes a chat''s "
     "participants'); END",
     "OV_CHAT_USER"},
};

// Preparing is enough to learn this: SQLite resolves function names while it compiles the
// statement, so an unregistered function fails here and nothing is run. On failure `probe` stays
// null, which sqlite3_finalize accepts.
bool hasAuthorFunction(sqlite3* db)
{
    sqlite3_stmt* probe = nullptr;
    const bool found = sqlite3_prepare_v2(db, "SELECT zentra_author()", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    return found;
}

// The triggers installed on the connection, and the guarded tables the database has: a
// trigger of a table it lacks is not tried (its statement would fail) until the table comes.
struct TriggerState {
    // Full names, process prefix included, as triggerName() builds them.
    QSet<QString> installed;
    QSet<QString> tables;  // in capitals
};

// The statement reading both, the guarded tables named as the triggers name them.
const QByteArray& triggerStateSql()
{
    // Built once from kTriggers, so a trigger added for a new table extends the query by itself.
    // Each table is listed once although several triggers share it. The first result column tells
    // the two kinds apart: 0 for a temporary trigger, 1 for a table.
    static const QByteArray sql = [] {
        QStringList tables;
        for (const AuthorTrigger& trigger : kTriggers)
            if (!tables.contains(QLatin1String(trigger.table)))
                tables << QLatin1String(trigger.table);
        return QStringLiteral("SELECT 0, name FROM sqlite_temp_master WHERE type = 'trigger' UNION ALL "
                              " SELECT 1, upper(name) FROM main.sqlite_master WHERE "
                              "type = 'table' AND upper(name) IN ('%1')")
            .arg(tables.join(QStringLiteral("', '")))
            .toUtf8();
    }();
    return sql;
}

// Reads both sets in one pass, so a connection that already has its triggers costs a single query
// per call.
TriggerState triggerState(sqlite3* db)
{
    TriggerState state;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, triggerStateSql().constData(), -1, &query, nullptr) != SQLITE_OK)
        return state;
    while (sqlite3_step(query) == SQLITE_ROW) {
        // The text belongs to SQLite and lasts only until the next step, so it is copied into a
        // QString at once.
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
        (sqlite3_column_int(query, 0) == 0 ? state.installed : state.tables).insert(name);
    }
    sqlite3_finalize(query);
    return state;
}

}  // namespace

// The bridge between RequestAuthorScope::Author, which is private to its class, and t_author,
// which is visible only in this source; the header names it as a friend for this.
struct RequestAuthorAccess {
    static void swap(RequestAuthorScope::Author& held)
    {
        std::swap(held.key, t_author.key);
        std::swap(held.name, t_author.name);
        std::swap(held.active, t_author.active);
        std::swap(held.sent, t_author.sent);
    }
};

// Fills m_before with the new author and then swaps: t_author now holds the new one and m_before
// the one it replaced.
RequestAuthorScope::RequestAuthorScope(const TSessionIdentity& user, bool sent)
{
    // An administrator, or a user whose key is blank after trimming, gives an inactive author, for
    // whom the triggers stand aside. The values follow the order of Author's fields: key, name,
    // active, sent.
    m_before = {user.userKey.trimmed(), user.userName.trimmed(), !user.isAdmin && !user.userKey.trimmed().isEmpty(),
                sent};
    RequestAuthorAccess::swap(m_before);
}

// The second swap brings the earlier author back. Scopes may nest, but must end in reverse order
// and on the thread that made them, or a wrong author is left behind.
RequestAuthorScope::~RequestAuthorScope()
{
    RequestAuthorAccess::swap(m_before);
}

// The exchange stores the old mark and sets the new one in one step. A scope made with false
// inside one made with true suspends the mark, and the outer value returns when the inner scope
// ends.
SavedRowsScope::SavedRowsScope(bool saved) : m_before(std::exchange(t_savedRows, saved)) {}

SavedRowsScope::~SavedRowsScope()
{
    t_savedRows = m_before;
}

// May be called again at any time: it adds only what is missing, so a table created since the last
// call gets its triggers now. It has to run before the user's authorizer is in place, whose rules
// let no user make temporary objects.
void InstallRecordAuthorChecks(sqlite3* db)
{
    if (!db)
        return;
    const TriggerState state = triggerState(db);
    // Judged trigger by trigger, so a connection that has some of a table's triggers receives just
    // the others.
    const auto wanted = [&](const AuthorTrigger& trigger) {
        return !state.installed.contains(triggerName(trigger)) && state.tables.contains(QLatin1String(trigger.table));
    };
    // The usual way out on a reused connection: everything is installed already, and neither the
    // function probe nor a CREATE is needed.
    if (std::none_of(std::begin(kTriggers), std::end(kTriggers), wanted))
        return;
    // The three functions are registered together, so finding one stands for all. Without them a
    // firing trigger would fail its statement with an unknown function.
    if (!hasAuthorFunction(db)) {
        // Not marked deterministic: the same call answers differently from one request to the next
        // on the same connection.
        const int flags = SQLITE_UTF8;  // the triggers call them
        sqlite3_create_function(db, "zentra_author", 0, flags, nullptr, authorKey, nullptr, nullptr);
        sqlite3_create_function(db, "zentra_author_name", 0, flags, nullptr, authorName, nullptr, nullptr);
        sqlite3_create_function(db, "zentra_sender", 0, flags, nullptr, senderKey, nullptr, nullptr);
    }
    // A table this database does not have takes no trigger: its statement fails, and is
    // tried again on the connection's next request.
    for (const AuthorTrigger& trigger : kTriggers)
        if (wanted(trigger))
            sqlite3_exec(
                db,
                (QStringLiteral("CREATE TEMP TRIGGER ") + triggerName(trigger) + u' ' + QLatin1String(trigger.sql))
                    .toUtf8()
                    .constData(),
                nullptr, nullptr, nullptr);
}

}  // namespace zentra
