/*
 * Maintains a catalogue of actions, each a description with a command, and the links that offer an
 * action to positions. The public functions send a request to the server agent, whose handlers
 * check the caller's rights, find the entry by its description and change the tables. The handlers
 * answer with a status and the entry's key; the sending side reduces that to a text that is empty
 * on success and holds the error otherwise.
 */
#include "devtools/action_catalogue.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "remote/request_identity.h"
#include "storage/query/service_queries.h"

namespace zentra {

namespace {

// The description identifies an entry. Both handlers trim it before the lookup, and publishing
// stores it trimmed, so " Print " and "Print" reach the same row.
const QString kFindKey = QStringLiteral("SELECT OV_ACTMAP FROM OV_ACTMAP WHERE (ADESCR = :D)");

// A request from another computer changes the catalogue for a developer or an
// administrator; the server's own calls have no identity and pass.
bool mayChangeCatalogue(const TActionCall& call)
{
    return !call.identity || call.identity->isAdmin || call.identity->isDeveloper;
}

CommandReply okReply(const QString& value)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("ok"));
    AddCommandString(*reply, value);
    return reply;
}

// The user the links are made for: the request's own, else the host session's.
QString requestUserKey(TActionCall& call, TZThread& session)
{
    return call.identity ? call.identity->userKey : session.UserKey;
}

// [description, command, links ("1": offered to the positions the user holds)] -> "ok",
// the entry's key.
CommandReply serverPublishToActionMap(TActionCall& call)
{
    // Checked before any table is touched, so a refused request leaves the catalogue as it was.
    if (!mayChangeCatalogue(call))
        return ActionErrorReply(QStringLiteral("Only developers and administrators publish to the action catalogue"));
    const QString description = call.parameters[0].trimmed();
    const QString command = call.parameters[1];
    // The command is trimmed for this test alone; it is stored with its blanks as sent.
    if (description.isEmpty() || command.trimmed().isEmpty())
        return ActionErrorReply(QStringLiteral("An entry of the action catalogue needs a description and a command"));
    TZThread* session = &ActionSession(call);
    const QString& findKey = kFindKey;
    QString key = QueryValue(session, findKey, {description});
    // Either an empty text or "0" from the lookup counts as no entry, and a new one is inserted.
    if (key.isEmpty() || key == u"0") {
        ExecuteStatement(session, QStringLiteral("INSERT INTO OV_ACTMAP (ADESCR, ACOMMAND) VALUES (:D, :C)"),
                         {description, command});
        // The insert names no key, so the new row's key is read back by description; the links and
        // the reply below need it.
        key = QueryValue(session, findKey, {description});
    } else {
        // Publishing a known description again replaces its command but keeps its key, so links
        // made earlier still point to the entry.
        ExecuteStatement(session,
                         QStringLiteral("UPDATE OV_ACTMAP SET ADESCR = :D, ACOMMAND = :C WHERE (OV_ACTMAP = :K)"),
                         {description, command, key});
    }
    // Every publication with links offers the entry again to each position the user
    // holds, marked new: a package installed twice shows its actions as new twice.
    if (call.parameters[2] == u"1")
        for (const ServiceRow& row :
             QueryRows(session, QStringLiteral("SELECT OV_ORGAN.OV_POS FROM OV_ORGAN WHERE (OV_ORGAN.KUSER = :U)"),
                       {requestUserKey(call, *session)}))
            ExecuteStatement(session,
                             QStringLiteral("INSERT INTO OV_POS_ACTMAP (NEWACT_FLAG, OV_ACTMAP, OV_POS) "
                                            "VALUES ('1', :A, :P)"),
                             {key, row.value(QStringLiteral("OV_POS"))});
    // A user who holds no position gets no links, and the publication still succeeds with the
    // entry's key.
    return okReply(key);
}

// [description] -> "ok", the removed entry's key ("" when there was none).
CommandReply serverDeleteFromActionMap(TActionCall& call)
{
    if (!mayChangeCatalogue(call))
        return ActionErrorReply(QStringLiteral("Only developers and administrators remove from the action catalogue"));
    TZThread* session = &ActionSession(call);
    const QString key = QueryValue(session, kFindKey, {call.parameters[0].trimmed()});
    // Removing an entry that does not exist counts as success, so a caller can repeat a removal
    // without getting an error.
    if (key.isEmpty())
        return okReply({});
    ExecuteStatement(session, QStringLiteral("DELETE FROM OV_ACTMAP WHERE (OV_ACTMAP = :K)"), {key});
    // The links refer to the entry by key and would otherwise point to a row that is gone. The key
    // was read before the first delete, since the description can no longer find it now.
    ExecuteStatement(session, QStringLiteral("DELETE FROM OV_POS_ACTMAP WHERE (OV_ACTMAP = :K)"), {key});
    return okReply(key);
}

// Returns an empty text on success, otherwise a message to show. The key in an "ok" reply is not
// passed on to the caller.
QString sendToCatalogue(TZThread& session, const QString& action, const QStringList& parameters)
{
    const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), action, parameters, QString(),
                                                session.SessionKey, true, false, session);
    if (!reply)
        return QStringLiteral("The server did not answer");
    // The count is tested first because the status is read at position 2 and the message at
    // position 3. A reply with another status, or a shorter one, is taken as success.
    if (reply->count >= 3 && GetCommandString(*reply, 2) == u"error")
        return GetCommandString(*reply, 3);
    return {};
}

}  // namespace

QString AgentStartCommand(const QString& agentName)
{
    return QStringLiteral("call bpm_startagent(\"%1\")").arg(agentName);
}

// The link choice travels as text, and the handler makes links for exactly "1". The result is
// empty when the entry was published.
QString PublishToActionMap(TZThread& session, const QString& description, const QString& command, bool linkPositions)
{
    return sendToCatalogue(session, QStringLiteral("publish_to_action_map"),
                           {description, command, linkPositions ? QStringLiteral("1") : QStringLiteral("0")});
}

QString DeleteFromActionMap(TZThread& session, const QString& description)
{
    return sendToCatalogue(session, QStringLiteral("delete_from_action_map"), {description});
}

// The names here must equal those the two functions above send; changing one side alone would
// leave its requests without their handler.
void RegisterActionCatalogueActions()
{
    RegisterServerAgentHandler(QStringLiteral("publish_to_action_map"), serverPublishToActionMap);
    RegisterServerAgentHandler(QStringLiteral("delete_from_action_map"), serverDeleteFromActionMap);
}

}  // namespace zentra
