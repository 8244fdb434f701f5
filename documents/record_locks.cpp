#include "documents/record_locks.h"

#include "platform/db/connection.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "documents/store_queries.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "messaging/client_messages.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/ui/application.h"
#include "remote/appl_remote.h"
#include "remote/system_tables.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/db_connection.h"

#include <QHash>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace zentra {

namespace {

// The leases of this run, by form file and record: who took each lock. A lock is as alive
// as the session that took it. Kept with the application the locks belong to.
struct RecordLockLeases {
    std::mutex lock;
    QHash<QString, RecordLockLease> leases;  // "FNAME\nRECID" -> lease
};

QString leaseKey(const QString& formFile, const QString& recordKey)
{
    return formFile + u'\n' + recordKey;
}

RecordLockLeases& leasesOf(TZThread& session)
{
    if (!session.Application)
        throw Exception(QStringLiteral("Record locks need an application"));
    return session.Application->State<RecordLockLeases>();
}

bool loggedIn(TZThread& session, const QString& userKey)
{
    return QueryValue(&session, QStringLiteral("SELECT USTATUS FROM OV_USER WHERE (OV_USER = :K)"), {userKey})
           == u"Logged In";
}

std::optional<RecordLockLease> leaseOf(TZThread& session, const QString& formFile, const QString& recordKey)
{
    RecordLockLeases& leases = leasesOf(session);
    std::lock_guard<std::mutex> guard(leases.lock);
    const auto it = leases.leases.constFind(leaseKey(formFile, recordKey));
    if (it == leases.leases.cend())
        return std::nullopt;
    return *it;
}

bool leaseAlive(TZThread& session, const std::optional<RecordLockLease>& lease, const QString& holderKey)
{
    TApplRemote* remote = TApplRemote::Current();
    // The host's own: its holder's status is asked only for such a lease.
    const bool holderLoggedIn = lease && lease->token.isEmpty() && loggedIn(session, holderKey);
    return RecordLockLeaseAlive(lease, remote ? &remote->Tokens() : nullptr, holderLoggedIn);
}

// Whether the lock `lease` names belongs to the session that asks now.
bool sameSession(const std::optional<RecordLockLease>& lease, const TActionCall& call, const QString& requesterKey,
                 const QString& holderKey)
{
    return lease && holderKey == requesterKey && lease->token == (call.identity ? call.identity->token : QString());
}

void keepLease(TZThread& session, const TActionCall& call, const QString& formFile, const QString& recordKey)
{
    RecordLockLeases& leases = leasesOf(session);
    std::lock_guard<std::mutex> guard(leases.lock);
    leases.leases.insert(leaseKey(formFile, recordKey), {call.identity ? call.identity->token : QString()});
}

void dropLease(TZThread& session, const QString& formFile, const QString& recordKey)
{
    RecordLockLeases& leases = leasesOf(session);
    std::lock_guard<std::mutex> guard(leases.lock);
    leases.leases.remove(leaseKey(formFile, recordKey));
}

bool callerIsAdministrator(const TActionCall& call)
{
    if (call.identity)
        return call.identity->isAdmin;
    return QueryValue(&ActionSession(call), QStringLiteral("SELECT ISADMIN FROM OV_USER WHERE (UNAME = :U)"),
                      {CallerUserName(call)})
               .trimmed()
           == u"1";
}

// Whether the caller may lock rows of `table`: only the rows of tables he may write, so that
// no lock bars others from what is not his to change.
bool mayLockRowsOf(const TActionCall& call, const QString& table)
{
    if (callerIsAdministrator(call))
        return true;
    return MayClientWrite(table) || (call.identity && call.identity->isDeveloper && MayDeveloperWrite(table));
}

// The live locks `requesterKey` holds; his lapsed ones go, so that they neither count nor
// stay behind.
int liveLocksOf(TZThread& session, const QString& requesterKey)
{
    int live = 0;
    const QList<ServiceRow> rows =
        QueryRows(&session, QStringLiteral("SELECT OV_RECLOCK, FNAME, RECID FROM OV_RECLOCK WHERE (OV_USER = :U)"),
                  {requesterKey});
    for (const ServiceRow& row : rows) {
        const QString formFile = row.value(QStringLiteral("FNAME")).trimmed();
        const QString recordKey = row.value(QStringLiteral("RECID")).trimmed();
        if (leaseAlive(session, leaseOf(session, formFile, recordKey), requesterKey))
            ++live;
        else
            ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_RECLOCK WHERE (OV_RECLOCK = :K)"),
                             {row.value(QStringLiteral("OV_RECLOCK"))});
    }
    return live;
}

// ["ok", holder] where an error reply has ["error", reason].
CommandReply lockReplyOf(const QString& holder)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("ok"));
    AddCommandString(*reply, holder);
    return reply;
}

// "lock_data": 0 (ignored: the request's user asks), 1 table, 2 record key, 3 form file,
// 4 "1" when no form of the requester's program holds the record (its own lock, if the
// session has one, was left by a form that is gone). The reply is ["ok", holder]: the
// holder empty when the requester got the lock. A record has one holder, whatever form
// file another lock of the same table and key names; a lock of the same session under
// another form is his own. A lock of a table the requester may not write, and one beyond
// kMaxRecordLocksPerUser, is refused; one of a table he may not write is answered without a
// lock.
CommandReply ServerLockData(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString table = call.parameters[1];
    const QString recordKey = call.parameters[2].trimmed();
    const QString formFile = call.parameters[3].trimmed();
    const bool noFormHoldsIt = call.parameters.value(4) == u"1";
    if (recordKey.isEmpty() || formFile.isEmpty())
        throw Exception(QStringLiteral("A record lock needs a form file and a record key"));
    const QString requester = CallerUserName(call);
    const QString requesterKey = CallerUserKey(call);
    if (requesterKey.isEmpty())
        throw Exception(QStringLiteral("There is no user \"%1\"").arg(requester));
    // A form on a table its user may not write (a pop-up shown to him) saves nothing there:
    // it gets no lock, which would bar those who may change the record, and is told nothing.
    if (!mayLockRowsOf(call, table)) {
        LogTrace(QStringLiteral("lock_data: %1 may not write %2; record %3 is not locked for him")
                     .arg(requester, table, recordKey));
        return lockReplyOf({});
    }
    QString holder;
    // The check and the insert run under the action's lock and in one transaction, so two
    // requests for one record are served one after the other and only the first inserts.
    InSessionTransaction(session, [&] {
        const QList<ServiceRow> rows =
            QueryRows(&session,
                      QStringLiteral("SELECT OV_RECLOCK, OV_USER, FNAME FROM OV_RECLOCK WHERE (RECID = :R) AND ((FNAME "
                                     "= :F) OR (UPPER(TRIM(TNAME)) = UPPER(TRIM(:T))))"),
                      {recordKey, formFile, table});
        for (const ServiceRow& row : rows) {
            const QString holderKey = row.value(QStringLiteral("OV_USER")).trimmed();
            const QString heldForm = row.value(QStringLiteral("FNAME")).trimmed();
            const std::optional<RecordLockLease> lease = leaseOf(session, heldForm, recordKey);
            const bool alive = leaseAlive(session, lease, holderKey);
            const bool ownSession = sameSession(lease, call, requesterKey, holderKey);
            // The session's own lock of the record under another form stays, and bars it not.
            if (alive && ownSession && heldForm != formFile)
                continue;
            // The session's own lock, whose form is gone, never bars it.
            const bool ownLeftOver = alive && noFormHoldsIt && ownSession;
            if (alive && !ownLeftOver) {
                holder =
                    QueryValue(&session, QStringLiteral("SELECT UNAME FROM OV_USER WHERE (OV_USER = :K)"), {holderKey});
                if (holder.isEmpty())
                    holder = holderKey;
                return;
            }
            LogTrace((ownLeftOver
                          ? QStringLiteral("lock_data: %1's own lock on record %2 of %3, left by a form that is "
                                           "gone, is taken again")
                          : QStringLiteral("lock_data: the lock of %1 on record %2 of %3 lapsed"))
                         .arg(holderKey, recordKey, heldForm));
            ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_RECLOCK WHERE (OV_RECLOCK = :K)"),
                             {row.value(QStringLiteral("OV_RECLOCK"))});
        }
        if (liveLocksOf(session, requesterKey) >= kMaxRecordLocksPerUser)
            throw Exception(QStringLiteral("You hold %1 record locks, as many as one user may hold at once: close "
                                           "some of your forms first")
                                .arg(kMaxRecordLocksPerUser));
        ExecuteStatement(
            &session, QStringLiteral("INSERT INTO OV_RECLOCK (OV_USER, TNAME, RECID, FNAME) VALUES (:U, :T, :R, :F)"),
            {requesterKey, table, recordKey, formFile});
        keepLease(session, call, formFile, recordKey);
    });
    if (!holder.isEmpty()) {
        // The requester's terminal is told as well, by the name its client polls with.
        const QString login =
            call.identity
                ? call.identity->loginName
                : QueryValue(&session, QStringLiteral("SELECT NUNAME FROM OV_USER WHERE (UNAME = :U)"), {requester});
        if (!login.isEmpty())
            QueueForUser(session, login, QStringLiteral("unlock_edit_form"), {formFile, recordKey, holder},
                         call.caller);
    }
    return lockReplyOf(holder);
}

// "unlock_data": the same arguments. Only the holder or an administrator gives a lock
// back; anybody else's request leaves it, so a form that never held the lock cannot free
// the record under its holder's edit.
CommandReply ServerUnLockData(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString recordKey = call.parameters[2].trimmed();
    const QString formFile = call.parameters[3].trimmed();
    const QString holderKey =
        QueryValue(&session, QStringLiteral("SELECT OV_USER FROM OV_RECLOCK WHERE (FNAME = :F) AND (RECID = :R)"),
                   {formFile, recordKey});
    if (holderKey.trimmed().isEmpty())
        return lockReplyOf({});
    if (holderKey.trimmed() != CallerUserKey(call) && !callerIsAdministrator(call)) {
        LogTrace(QStringLiteral("unlock_data: %1 does not hold record %2 of %3; the lock stays")
                     .arg(CallerUserName(call), recordKey, formFile));
        return lockReplyOf(QueryValue(&session, QStringLiteral("SELECT UNAME FROM OV_USER WHERE (OV_USER = :K)"),
                                      {holderKey.trimmed()}));
    }
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_RECLOCK WHERE (FNAME = :F) AND (RECID = :R)"),
                     {formFile, recordKey});
    dropLease(session, formFile, recordKey);
    return lockReplyOf({});
}

constexpr std::array kRecordLockHandlers{
    ServerAgentHandlerRow{"lock_data", ServerLockData},
    ServerAgentHandlerRow{"unlock_data", ServerUnLockData},
};

QStringList lockParameters(TZThread& session, const FormRecord& record)
{
    return {session.UserName, record.Table, record.Key, record.Resource.toUpper()};
}

// Whether an open form of this program holds the record's lock already.
bool anOpenFormHolds(const FormRecord& record)
{
    TScreen* screen = Screen();
    for (int i = 0; screen && i < screen->FormCount(); ++i) {
        auto* form = dynamic_cast<TDForm*>(screen->Forms(i));
        if (!form || !form->HoldsRecordLock())
            continue;
        const FormRecord held = FormRecordOf(*form);
        if (held.Resource.toUpper() == record.Resource.toUpper() && held.Key == record.Key)
            return true;
    }
    return false;
}

QStringList sendLockAction(TZThread& session, const QString& action, const FormRecord& record)
{
    QStringList parameters = lockParameters(session, record);
    if (action == u"lock_data")
        parameters << (anOpenFormHolds(record) ? QStringLiteral("0") : QStringLiteral("1"));
    const QStringList texts = ServerAgentReplyTexts(session, action, parameters);
    if (texts.isEmpty())
        throw Exception(QStringLiteral("The server did not answer \"%1\"").arg(action));
    if (texts.value(0) == u"error")
        throw Exception(texts.value(1));
    return texts;
}

}  // namespace

bool RecordLockLeaseAlive(const std::optional<RecordLockLease>& lease, const TSessionTokens* tokens,
                          bool holderLoggedIn)
{
    // None: no session of this run took the lock. The server keeps leases in memory, so the
    // lock's holder, or this server, has stopped since: whoever took it is gone.
    if (!lease)
        return false;
    // The host's own desktop: its session lives as long as its user stays logged in here.
    if (lease->token.isEmpty())
        return holderLoggedIn;
    // A client's: its token still holds (no logout, no expiry) and was used lately (a
    // running client polls every few seconds, and each request renews the lease).
    return tokens && tokens->UsedWithin(lease->token, kRecordLockLeaseSeconds);
}

namespace {

// The live locks of other sessions than `token`'s; with `table` and `key`, only that
// record's (a form save asks for one record, and reads only its rows). With `requesterKey`
// the host's desktop (no token) is one session for each of its users, as a lock's own
// left-over is: one user's lock there is another's to respect.
std::vector<LockedRow> lockedByOthers(TZThread& session, const QString& token, const QString& table = {},
                                      const QString& key = {}, const std::optional<QString>& requesterKey = {})
{
    // A database without the lock table (an application that keeps no record locks) bars
    // nothing.
    if (!session.Application || !session.Connection
        || !session.Connection->tableNames().contains(QStringLiteral("OV_RECLOCK"), Qt::CaseInsensitive))
        return {};
    const TRdb* schema = session.Application->Schema.get();
    std::vector<LockedRow> locked;
    // The holders' names in the same read: one statement however many locks there are.
    const QString select = QStringLiteral("SELECT L.OV_USER, L.TNAME, L.RECID, L.FNAME, U.UNAME FROM OV_RECLOCK L LEFT "
                                          "JOIN OV_USER U ON U.OV_USER = L.OV_USER");
    const QList<ServiceRow> rows =
        table.isEmpty()
            ? QueryRows(&session, select)
            : QueryRows(&session, select + QStringLiteral(" WHERE (L.TNAME = :T) AND (L.RECID = :R)"), {table, key});
    for (const ServiceRow& row : rows) {
        const QString holderKey = row.value(QStringLiteral("OV_USER")).trimmed();
        const QString key = row.value(QStringLiteral("RECID")).trimmed();
        const std::optional<RecordLockLease> lease =
            leaseOf(session, row.value(QStringLiteral("FNAME")).trimmed(), key);
        const bool own =
            lease && lease->token == token && (!token.isEmpty() || !requesterKey || holderKey == *requesterKey);
        if (key.isEmpty() || !lease || own || !leaseAlive(session, lease, holderKey))
            continue;
        const QString table = row.value(QStringLiteral("TNAME")).trimmed();
        const TSTable* entry = schema ? schema->FindTable(table) : nullptr;
        const QString holder = row.value(QStringLiteral("UNAME")).trimmed();
        locked.push_back({table, entry && entry->keyField ? entry->keyField->name : QString(), key,
                          holder.isEmpty() ? holderKey : holder});
    }
    return locked;
}

}  // namespace

std::vector<LockedRow> RecordsLockedByOthers(TZThread& session, const QString& token)
{
    return lockedByOthers(session, token);
}

QString RecordLockBarring(TActionCall& call, const QString& table, const QString& recordKey)
{
    const QString key = recordKey.trimmed();
    if (key.isEmpty())
        return {};
    const std::vector<LockedRow> locked = lockedByOthers(
        ActionSession(call), call.identity ? call.identity->token : QString(), table, key, CallerUserKey(call));
    return locked.empty() ? QString() : locked.front().holder;
}

QString RecordLockedText(const QString& holder)
{
    return QStringLiteral("Form is locked by user ") + holder;
}

QString TakeRecordLock(TZThread& session, const FormRecord& record)
{
    return sendLockAction(session, QStringLiteral("lock_data"), record).value(1);
}

void GiveBackRecordLock(TZThread& session, const FormRecord& record)
{
    sendLockAction(session, QStringLiteral("unlock_data"), record);
}

bool MarkRecordLockLost(const QString& formFile, const QString& recordKey, const QString& holder)
{
    for (int i = Screen()->FormCount() - 1; i >= 0; --i) {
        auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i));
        if (!form)
            continue;
        const FormRecord record = FormRecordOf(*form);
        if (record.Resource.toUpper() != formFile.toUpper() || record.Key != recordKey)
            continue;
        // The form learnt it when it asked: the user is not told twice.
        if (!form->HoldsRecordLock())
            return false;
        form->LoseRecordLock();
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), RecordLockedText(holder));
        return true;
    }
    return false;
}

void RegisterRecordLocks()
{
    RegisterServerAgentHandlers(kRecordLockHandlers);
}

void UnregisterRecordLocks()
{
    UnregisterServerAgentHandlers(kRecordLockHandlers);
}

void ConnectRecordLocks(FormRuntime& runtime)
{
    runtime.TakeRecordLock = [](TDForm& form) -> QString {
        TZThread* session = form.Session();
        const FormRecord record = FormRecordOf(form);
        if (!session || record.Key.isEmpty())
            return {};
        return TakeRecordLock(*session, record);
    };
    runtime.GiveBackRecordLock = [](TDForm& form) {
        if (TZThread* session = form.Session())
            GiveBackRecordLock(*session, FormRecordOf(form));
    };
}

}  // namespace zentra
