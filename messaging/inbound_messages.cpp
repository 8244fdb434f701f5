#include "messaging/inbound_messages.h"

#include "agents/action_table.h"
#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/workflow_sql.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/server_accounts.h"
#include "messaging/inbound_folder.h"
#include "messaging/inbound_sources.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/ini_file.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "remote/request_identity.h"
#include "storage/query/service_queries.h"
#include "storage/resources/project_folders.h"
#include "storage/sql/session_transaction.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace zentra {

namespace {

const QString kSmsAction = QStringLiteral("get_inbound_smses");
const QString kMailsAction = QStringLiteral("get_inbound_mails");

void wakeStep(TZThread& session, const QString& caller, const TSmsSenderID& sender)
{
    const QStringList parameters{QStringLiteral("userstependded"), sender.StepKey, sender.StepId, sender.ProcessKey,
                                 sender.User};
    if (session.Application && session.Application->HostedHere) {
        const AgentLease agent = LeaseAgent(GetAgentNamePart(sender.Agent), GetAgentIdPart(sender.Agent), session);
        if (!agent) {
            LogTrace(QStringLiteral("get_inbound_smses: the agent %1 of step %2 is not there")
                         .arg(sender.Agent, sender.StepKey));
            return;
        }
        AgentExecute(*agent, caller, QStringLiteral("agent_rerun"), parameters, nullptr, &session);
        return;
    }
    SendAgentMessage(sender.Agent, QStringLiteral("agent_rerun"), parameters, QString(), caller, false, false, session);
}

// --- Response files ---

void contactEvent(TZThread& session, const QString& mail, const QString& type, const QString& comment)
{
    const QString contact =
        QueryValue(&session, QStringLiteral("SELECT OV_CONTACT FROM OV_CONTACT WHERE (MAIL = :M)"), {mail});
    RowWrite()
        .Set(QStringLiteral("OV_CONTACT"), contact)
        .Literal(QStringLiteral("EDATE"), DateLiteral(session, WorkflowToday()))
        .Literal(QStringLiteral("ETIME"), TimeLiteral(session, WorkflowTimeOfDay()))
        .Set(QStringLiteral("ETYPE"), type)
        .Set(QStringLiteral("ECOMM"), comment)
        .Insert(session, QStringLiteral("OV_CONT_EVENT"));
}

// A contact's chat line, submitted through the chat service as the server's own call: the
// line is the contact's whoever asked for the poll, and only a contact the chat invited
// writes in it.
QString submitChatLine(TZThread& session, const InboundResponse& r)
{
    if (QueryValue(&session,
                   QStringLiteral("SELECT COUNT(*) FROM OV_CHAT_USER WHERE (OV_CHAT = :C) AND (OV_CONTACT = :K)"),
                   {r.recid, r.contact})
        == u"0")
        return QStringLiteral("contact %1 takes no part in chat %2").arg(r.contact, r.recid);
    TAgent* server = session.Application ? session.Application->State<AgentDirectory>().ServerAgent : nullptr;
    if (!server)
        throw Exception(QStringLiteral("There is no server agent to take the chat line"));
    const RequestIdentityScope ownCall(nullptr);
    AgentExecute(*server, QString(), QStringLiteral("submit_chatting"),
                 {r.recid, QString(), r.contact, r.text, r.urgent}, nullptr, &session);
    return {};
}

// Applies the response; the reason when it cannot be, which sets the file aside.
QString apply(TZThread& session, const InboundResponse& r)
{
    switch (r.kind) {
    case InboundResponse::Kind::MailLink:
        contactEvent(session, r.mail, QStringLiteral("MAIL_LINK_CLICKED"), r.href);
        break;
    case InboundResponse::Kind::ConfirmInvitation:
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_CAL_USER SET CONFIRMED = :C, PROPOSE = :P WHERE (OV_CAL_USER = :K)"),
                         {r.accept == u"accepted" ? QStringLiteral("1") : QStringLiteral("0"), r.propose, r.recid});
        break;
    case InboundResponse::Kind::ContactInfo:
        for (int n = r.secondContactEvent ? 2 : 1; n > 0; --n)
            contactEvent(session, r.recid, QStringLiteral("GOT_CONTACT_INFO"),
                         r.name + QStringLiteral(", ") + r.telephone);
        break;
    case InboundResponse::Kind::Chatting: return submitChatLine(session, r);
    }
    return {};
}

void setAside(ResponseFileStore& store, const QString& name, const QString& why)
{
    LogTrace(QStringLiteral("get_inbound_mails: the response file %1 is set aside: %2").arg(name, why));
    if (!store.SetAside(name))
        LogTrace(QStringLiteral("get_inbound_mails: the response file %1 could not be set aside").arg(name));
}

// Keeps the copy of a read response file in the resource folder's "INBOUND/read", each
// folder of the way opened as a folder of its own: when the response files are dropped in
// "INBOUND" too, whoever drops them cannot make the copy land elsewhere through a link.
bool keepReadCopy(TZThread& session, const QString& name, const QByteArray& bytes)
{
    return TInboundFolder::Open(ResolvePath(ResourceFolderOf(session)))
        .Sub(QStringLiteral("INBOUND"), true)
        .Sub(QStringLiteral("read"), true)
        .Write(name, bytes);
}

// Runs an action's work under the server agent's lock of that action, as the dispatcher does.
void underActionLock(TZThread& session, const QString& action, const std::function<void()>& work)
{
    RunUnderActionLock(session.Application ? session.Application->State<AgentDirectory>().ServerAgent : nullptr,
                       FindServerAgentAction(action), work);
}

// One pass over the application's SMS gateway file / response files, when it has them.
void takeInboundSmses(TZThread& session, const QString& caller)
{
    if (auto source = ApplicationSmsSource(session))
        GetInboundSmses(session, caller, *source);
}

void takeInboundMails(TZThread& session, const QString& caller)
{
    if (auto store = ApplicationResponseFiles(session))
        GetInboundMails(session, caller, *store);
}

CommandReply inboundSmses(TActionCall& call)
{
    takeInboundSmses(ActionSession(call), call.caller);
    return nullptr;
}

CommandReply inboundMails(TActionCall& call)
{
    takeInboundMails(ActionSession(call), call.caller);
    return nullptr;
}

const ServerAgentHandlerRow kInboundActions[] = {
    {"get_inbound_smses", inboundSmses},
    {"get_inbound_mails", inboundMails},
};

}  // namespace

std::optional<InboundResponse> ReadResponseFile(const QString& path, const QString& name, QString& why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("it cannot be read");
        return std::nullopt;
    }
    return ReadResponse(file.read(kMaxInboundFileBytes), name, why);
}

std::optional<InboundResponse> ReadResponse(const QByteArray& bytes, const QString& name, QString& why)
{
    const auto value = [&bytes](const char* section, const char* key) {
        return IniTextValue(bytes, QString::fromLatin1(section), QString::fromLatin1(key));
    };
    why.clear();
    InboundResponse r{};
    if (name.contains(QLatin1String("mail."))) {
        r.kind = InboundResponse::Kind::MailLink;
        r.mail = value("MAILVALUES", "MAIL");
        r.href = value("MAILVALUES", "HREF");
        if (r.mail.isEmpty())
            why = QStringLiteral("it names no mail address");
        return why.isEmpty() ? std::optional<InboundResponse>(r) : std::nullopt;
    }
    const QString kind = value("VALUES", "recname");
    r.recid = value("VALUES", "recid");
    if (kind == u"confirminvitation") {
        r.kind = InboundResponse::Kind::ConfirmInvitation;
        r.accept = value("VALUES", "accept");
        r.propose = value("VALUES", "propose");
        bool ok = false;
        const qint64 key = r.recid.trimmed().toLongLong(&ok);
        if (!ok || key <= 0)
            why = QStringLiteral("its invitation key \"%1\" is no number").arg(r.recid.left(40));
        r.recid = QString::number(key);
    } else if (kind == u"setcontactinfo") {
        r.kind = InboundResponse::Kind::ContactInfo;
        r.name = value("VALUES", "name");
        r.telephone = value("VALUES", "telephone");
        r.secondContactEvent = value("VALUES", "?recname") == u"setcontactinfo";
        if (r.recid.isEmpty())
            why = QStringLiteral("it names no contact");
    } else if (kind == u"chatting") {
        r.kind = InboundResponse::Kind::Chatting;
        r.contact = value("VALUES", "contactid").trimmed();
        r.urgent = value("VALUES", "urgent") == u"1" ? QStringLiteral("1") : QStringLiteral("0");
        r.text = value("VALUES", "subtext");
        bool chatOk = false, contactOk = false;
        const qint64 chat = r.recid.trimmed().toLongLong(&chatOk);
        const qint64 contact = r.contact.toLongLong(&contactOk);
        if (!chatOk || chat <= 0)
            why = QStringLiteral("its chat key \"%1\" is no number").arg(r.recid.left(40));
        else if (!contactOk || contact <= 0)
            why = QStringLiteral("its contact key \"%1\" is no number").arg(r.contact.left(40));
        r.recid = QString::number(chat);
        r.contact = QString::number(contact);
    } else {
        why = kind.isEmpty() ? QStringLiteral("it has no kind (recname)")
                             : QStringLiteral("its kind \"%1\" is unknown").arg(kind.left(40));
    }
    return why.isEmpty() ? std::optional<InboundResponse>(r) : std::nullopt;
}

int GetInboundSmses(TZThread& session, const QString& caller, InboundSmsSource& source)
{
    if (!session.Application)
        return 0;
    ServerAccounts& accounts = session.Application->State<ServerAccounts>();
    const QStringList lines = source.Receive();
    int woken = 0;
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 5) {
            LogTrace(QStringLiteral("get_inbound_smses: a line without a sender id is skipped: %1").arg(line.left(80)));
            continue;
        }
        const QString id = fields[4].trimmed();
        if (id.isEmpty())
            continue;
        for (TSmsSenderID& sender : accounts.Sms.SenderIds) {
            if (sender.SenderId != id)
                continue;
            // An identity no job waits on (never bound, or answered already) wakes nobody.
            if (sender.InUse && !sender.StepKey.isEmpty()) {
                wakeStep(session, caller, sender);
                ++woken;
            }
            sender.InUse = false;
            break;
        }
    }
    source.Acknowledge();
    return woken;
}

int GetInboundMails(TZThread& session, const QString& caller, ResponseFileStore& store)
{
    Q_UNUSED(caller);
    int applied = 0;
    for (const QString& name : store.List(kMaxResponseFilesPerPoll)) {
        bool tooLarge = false;
        const std::optional<QByteArray> bytes = store.Read(name, kMaxInboundFileBytes, tooLarge);
        if (tooLarge) {
            setAside(store, name, QStringLiteral("it is longer than %1 bytes").arg(kMaxInboundFileBytes));
            continue;
        }
        if (!bytes) {
            // The rest waits for the next poll.
            LogTrace(QStringLiteral("get_inbound_mails: FtpOpenFile error: the response file %1 could not be opened; "
                                    "the poll ends")
                         .arg(name));
            return applied;
        }
        if (bytes->contains('\0')) {
            setAside(store, name, QStringLiteral("it is not a text"));
            continue;
        }
        if (!keepReadCopy(session, name, *bytes)) {
            LogTrace(QStringLiteral("get_inbound_mails: no local copy of %1 could be made; the poll ends").arg(name));
            return applied;
        }
        QString why;
        const std::optional<InboundResponse> response = ReadResponse(*bytes, name, why);
        if (!response) {
            setAside(store, name, why);
            continue;
        }
        {
            TSessionTransaction transaction(&session);
            why = apply(session, *response);  // a database error leaves the file for the next poll
            if (!why.isEmpty()) {
                transaction.Rollback();
                setAside(store, name, why);
                continue;
            }
            transaction.Commit();
        }
        ++applied;
        if (!store.Remove(name))
            LogTrace(QStringLiteral("FtpDeleteFile failed on file ") + name);
    }
    return applied;
}

std::unique_ptr<InboundSmsSource> ApplicationSmsSource(TZThread& session)
{
    return std::make_unique<SmsDropFile>(ResourceFolderOf(session));
}

std::unique_ptr<ResponseFileStore> ApplicationResponseFiles(TZThread& session)
{
    const FtpAccount ftp = session.Application ? session.Application->State<ServerAccounts>().Ftp : FtpAccount{};
    if (!ftp.Host.trimmed().isEmpty()) {
        LogTrace(QStringLiteral("get_inbound_mails: the FTP server %1 cannot be reached from this server; leave "
                                "SERVER_FTP_HOST empty to read the response files from a local folder")
                     .arg(ftp.Host));
        return nullptr;
    }
    const QString resources = ResourceFolderOf(session);
    QString folder = ftp.Folder.trimmed();
    if (folder.isEmpty())
        folder = JoinPath(resources, QStringLiteral("INBOUND"));
    else if (!QDir::isAbsolutePath(ResolvePath(folder)) && !folder.startsWith(u'\\'))
        folder = JoinPath(resources, folder);
    return std::make_unique<LocalResponseFolder>(folder);
}

void PollInboundSmses(TZThread& session, const QString& caller)
{
    underActionLock(session, kSmsAction, [&] { takeInboundSmses(session, caller); });
}

void PollResponseFiles(TZThread& session, const QString& caller)
{
    underActionLock(session, kMailsAction, [&] { takeInboundMails(session, caller); });
}

void RegisterInboundMessages()
{
    RegisterServerAgentHandlers(kInboundActions);
}

void UnregisterInboundMessages()
{
    UnregisterServerAgentHandlers(kInboundActions);
}

}  // namespace zentra
