/*
 * Answers a user's login and logout on the server, and holds the client's half that sends the
 * login and keeps the returned token. A login passes the throttle, checks the password against
 * OV_USER, records the status and a log row in one transaction, and then issues a session token
 * with the user's settings. A logout revokes the caller's token first and marks the user logged
 * out once no other session of his remains; a shutdown logs out everyone. RegisterLoginServices
 * binds both handlers to one TSessionTokens object, the state shared between login and logout. The
 * client half reads the reply by fixed string positions, so the layout built here and the
 * positions read there must change together.
 */
#include "services/login_services.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/local_ip.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "remote/appl_remote.h"
#include "remote/session_tokens.h"
#include "storage/query/zquery.h"
#include "storage/sql/db_connection.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_literal.h"
#include "workflow/job_tracking.h"

#include <QDateTime>

#include <mutex>

namespace zentra {

namespace {

// These two texts are stored in OV_USER.USTATUS and compared again by later statements. With a
// changed text, rows already marked with the old one would no longer be found by a logout or a
// shutdown. They go into the SQL text between quotes, so they must hold no quote themselves.
const QString kLoggedIn = QStringLiteral("Logged In");
const QString kLoggedOut = QStringLiteral("Logged Out");

// A statement with its values bound (":NAME" in the text, one value per distinct name in
// the order they first appear); raises on failure.
void execute(TZThread* session, const QStringList& lines, const QStringList& values)
{
    // Values are matched by position to the distinct names, so a name used twice in the text takes
    // one entry in the list.
    TZQuery query(session);
    query.SQL = lines;
    query.ParamValues = values;
    query.Execute();
}

// The rows of a query as named texts; raises when it does not open.
QList<QHash<QString, QString>> select(TZThread* session, const QStringList& lines, const QStringList& values)
{
    TZQuery query(session);
    query.SQL = lines;
    query.ParamValues = values;
    query.Activate(true);
    // A failed open is read from LastError and raised here, so the callers' catch blocks see it
    // like a failed update, and an empty result can only mean that no row matched.
    if (!query.LastError.isEmpty())
        throw Exception(query.LastError);
    QList<QHash<QString, QString>> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        QHash<QString, QString> row;
        // Column names are stored in upper case, so callers must look them up that way, as in
        // "UPASSWORD". A name that is not in the row reads as an empty string, not as an error.
        for (int i = 0; i < query.FieldCount(); ++i)
            row.insert(query.Field(i).fieldName().toUpper(), query.Field(i).asString());
        rows << row;
    }
    return rows;
}

QString quotedLiteral(const QString& literal)
{
    // Only wraps the text in quotes and escapes nothing, so it is for literals that hold no quote,
    // such as the date and time texts used here. Values that come from a request are bound as
    // parameters instead.
    return u'\'' + literal + u'\'';
}

QString nowLiteral(const TZThread* session)
{
    // The time is the local clock of this process, not that of the database, written in the form
    // the session's SQL flavour expects.
    return quotedLiteral(
        sql::SqlDateTimeLiteral(session->SqlFlavour, daynum::fromDateTime(QDateTime::currentDateTime())));
}

void writeLogRow(TZThread* session, const QString& userKey, const QString& mode, const QString& host)
{
    // The clock is read once for both columns; two readings around midnight could pair the new
    // date with the old time.
    const QDateTime now = QDateTime::currentDateTime();
    // The names first appear in the order REC_ID, UMODE, OV_USER, HOST, and the four values follow
    // that order. The user's key is passed twice because it is both the record the row is about
    // and the user who acted.
    execute(session,
            {QStringLiteral("INSERT INTO OV_DATAUPDATE_LOG (REC_ID, REC_NAME, UTIME, UDATE, UMODE, OV_USER, HOST)"),
             QStringLiteral("VALUES (:REC_ID, 'OV_USER', %1, %2, :UMODE, :OV_USER, :HOST)")
                 .arg(quotedLiteral(sql::SqlTimeLiteral(session->SqlFlavour, daynum::fromTime(now.time()))),
                      quotedLiteral(sql::SqlDateLiteral(session->SqlFlavour, daynum::fromDate(now.date()))))},
            {userKey, mode, userKey, host});
}

// Marks one user logged out (only while logged in).
void markLoggedOut(TZThread* session, const QString& userName)
{
    // Matches UNAME, the name kept in the token, whereas the login finds its row by NUNAME.
    // Because of the status condition a second call changes nothing, so LASTLOGOUT keeps the time
    // of the first.
    execute(session,
            {QStringLiteral("UPDATE OV_USER SET USTATUS = '%1', LASTLOGOUT = %2").arg(kLoggedOut, nowLiteral(session)),
             QStringLiteral("WHERE (USTATUS = '%1') AND (UNAME = :UNAME)").arg(kLoggedIn)},
            {userName});
}

// What checking a password against a hash costs, spent for an unknown login name too so
// the time of a refusal does not tell which names exist.
void spendHashTime(const QString& given)
{
    // Built once, on the first call; later calls pay only for the verification, which is the cost
    // a known name has as well.
    static const QString dummy = HashPassword(QStringLiteral("no such user"));
    // The result is dropped on purpose: only the time spent matters.
    VerifyPassword(dummy, given);
}

// Each variable takes exactly four strings, and the client's reader steps through the reply in
// these blocks. Leaving one out, even for an empty value, would shift everything after it.
void addVariable(TCommand& reply, const QString& name, const QString& value)
{
    AddCommandString(reply, QStringLiteral("1"));
    AddCommandString(reply, name);
    AddCommandString(reply, QStringLiteral("0"));
    AddCommandString(reply, value);
}

// Begins each reply of both handlers with the same four strings. Adding or removing one moves the
// place where the variables start, which SendLoginRequest passes as a fixed number.
std::shared_ptr<TCommand> startReply(const QString& caller, const QString& action)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("return_info"));
    AddCommandString(*reply, caller);
    AddCommandString(*reply, action);
    AddCommandString(*reply, QStringLiteral("1000"));
    return reply;
}

// The variables the client reads, in the order the reply carries them.
const QStringList& loginVariableNames()
{
    // The client copies only the names listed here, so a variable added to the reply of
    // UserLoggedIn_Ov does not reach its caller until it is listed too.
    static const QStringList names = {
        QStringLiteral("username"),
        QStringLiteral("userid"),
        QStringLiteral("login1_flag"),
        QStringLiteral("GroupCount"),
        QStringLiteral("error_message"),
        QStringLiteral("sqlflavor"),
        QStringLiteral("umenu"),
        QStringLiteral("gen_cal"),
        QStringLiteral("gen_cal_viewer"),
        QStringLiteral("is_librarian"),
        QStringLiteral("isadmin"),
        QStringLiteral("isdeveloper"),
        QStringLiteral("isdephead"),
        QStringLiteral("ClientDownloadURL"),
        QStringLiteral("ClientDownloadPath"),
        QStringLiteral("ServerDownloadURL"),
        QStringLiteral("version1"),
        QStringLiteral("version2"),
        QStringLiteral("CEO_DASHBOARD"),
        QStringLiteral("B2B_INTERFACE"),
        QStringLiteral("COMPANY_BSC"),
        QStringLiteral("ServerProjectName"),
        QStringLiteral("IsDemoApplication"),
        kSessionTokenVariable,
    };
    return names;
}

}  // namespace

// Answers no unless the setting can be read and says so: without a process context or a registry
// key name, a password stays required.
bool PasswordlessLoginAllowed(const TZServer& application)
{
    ProcessContext* appl = ProcessContext::Instance();
    if (!appl || application.RegistryKeyName.isEmpty())
        return false;
    // Only the word counts, in upper or lower case: "yes" and "YES" allow it, while "1" or "true"
    // do not.
    return appl->ReadRegistryConfig(application.RegistryKeyName, QStringLiteral("PASSWORDLESS_LOGIN"), false, nullptr)
               .compare(QStringLiteral("YES"), Qt::CaseInsensitive)
           == 0;
}

// Refusals and database failures come back as a reply with login1_flag "0"; an exception leaves
// only when the session or its application is missing. The flag decides everything after the
// transaction: what the throttle records, whether a token is issued and how much the reply tells.
CommandReply UserLoggedIn_Ov(TActionCall& call, TSessionTokens* tokens)
{
    TZThread* session = call.session;
    if (!session || !session->Application)
        throw Exception(QStringLiteral("UserLoggedIn needs a session of the application"));
    TZServer& application = *session->Application;
    const QStringList& p = call.parameters;
    // Read by index without a length check, so the list must hold at least seven entries.
    const QString login = p[3], password = p[4], host = p[5], mode = p[6];
    // A login that came through the network always brings a password to check: only the
    // hosting instance's own, in process, may go without where the installation allows.
    const bool fromNetwork = !call.peerAddress.isEmpty();
    // Stays null for a login made in process or without a token store, and each throttle step
    // below is then skipped.
    TLoginThrottle* throttle = fromNetwork && tokens ? &tokens->Throttle() : nullptr;
    if (throttle) {
        // Asked before any query or hash is spent. An attempt turned away here returns before
        // RecordFailure, so it is not counted as one more failure.
        if (const qint64 wait = throttle->SecondsToWait(login, call.peerAddress); wait > 0) {
            throttle->LogRefusal(QStringLiteral("Login of \"%1\" from %2 refused: %3 s to wait after failed logins")
                                     .arg(ShownLoginName(login), call.peerAddress)
                                     .arg(wait));
            auto reply = startReply(call.caller, QStringLiteral("UserLoggedIn"));
            addVariable(*reply, QStringLiteral("login1_flag"), QStringLiteral("0"));
            addVariable(*reply, QStringLiteral("error_message"),
                        QStringLiteral("Too many failed logins: try again in %1 seconds").arg(wait));
            return reply;
        }
    }

    // Starts as refused, so a path that does not reach the success branch needs no code of its own
    // to refuse.
    QString flag = QStringLiteral("0");
    QString message;
    QString departmentHead;
    QHash<QString, QString> row;
    try {
        TSessionTransaction transaction(session);
        const auto rows = select(session,
                                 {QStringLiteral("SELECT UMENU, GEN_CAL, GEN_CAL_VIEWER, GLIBRARIAN, ISDEVELOPER,"),
                                  QStringLiteral("ACTPLANOWNER, UPASSWORD, USTATUS, HOST, UNAME, ISADMIN, OV_USER,"),
                                  QStringLiteral("CEO_DASHBOARD, B2B_INTERFACE, COMPANY_BSC"),
                                  QStringLiteral("FROM OV_USER"), QStringLiteral("WHERE (NUNAME = :NUNAME)")},
                                 {login});
        if (rows.isEmpty()) {
            if (fromNetwork || mode == u"1")
                spendHashTime(password);
            // The network is not told which names exist.
            message = fromNetwork ? QStringLiteral("Invalid user name or password")
                                  : QStringLiteral("Undefined user name or password!");
        } else {
            row = rows.first();
            // Stays No unless a branch below sets it. For example, an in-process login with mode
            // "0" is refused when the installation does not allow it, and one with mode "2"
            // matches neither branch and is refused as well.
            StoredPasswordMatch match = StoredPasswordMatch::No;
            if ((mode == u"1" || fromNetwork) && !login.isEmpty())
                match = MatchStoredPassword(row.value(QStringLiteral("UPASSWORD")), password);
            else if (mode == u"0" && PasswordlessLoginAllowed(application))
                match = StoredPasswordMatch::Hashed;  // nothing to check or to store
            if (match == StoredPasswordMatch::No) {
                message = QStringLiteral("Invalid user name or password");
            } else {
                message = QStringLiteral("successful login");
                flag = QStringLiteral("1");
            }
            // A password still stored as clear text has just matched, so it is replaced by its
            // hash while the given text is at hand. The next login of this user then takes the
            // hashed path. If the update fails, the catch below takes the login back.
            if (match == StoredPasswordMatch::ClearText)
                execute(session,
                        {QStringLiteral("UPDATE OV_USER SET UPASSWORD = :UPASSWORD"),
                         QStringLiteral("WHERE (OV_USER = :OV_USER)")},
                        {HashPassword(password), row.value(QStringLiteral("OV_USER"))});
        }
        if (flag == u"1") {
            execute(session,
                    {QStringLiteral("UPDATE OV_USER SET HOST = :HOST, USTATUS = '%1', LASTLOGIN = %2")
                         .arg(kLoggedIn, nowLiteral(session)),
                     QStringLiteral("WHERE (NUNAME = :NUNAME)")},
                    {host, login});
            // One position flagged IS_DEP is enough to make the user a department head; how many
            // rows come back does not matter.
            const auto heads =
                select(session,
                       {QStringLiteral("SELECT OV_POS.OV_POS"),
                        QStringLiteral("FROM (OV_USER INNER JOIN OV_ORGAN ON OV_USER.OV_USER = OV_ORGAN.KUSER)"),
                        QStringLiteral("INNER JOIN OV_POS ON OV_ORGAN.OV_POS = OV_POS.OV_POS"),
                        QStringLiteral("WHERE (((OV_POS.IS_DEP)='1') AND ((OV_USER.NUNAME)=:NUNAME))")},
                       {login});
            departmentHead = heads.isEmpty() ? QStringLiteral("0") : QStringLiteral("1");
            // A login whose host is this machine's own address is logged as "startup", one from
            // elsewhere as "logged in".
            writeLogRow(session, row.value(QStringLiteral("OV_USER")),
                        host == LocalIPText() ? QStringLiteral("startup") : QStringLiteral("logged in"), host);
        }
        // Reached by refused logins too, which have written nothing by then. The commit stays
        // inside the try, so its failure also turns the flag back to "0".
        transaction.Commit();
    } catch (const std::exception& e) {
        LogError(e);
        message = ExceptionMessage(e);
        if (flag == u"1")  // the login was not recorded: it does not count
            flag = QStringLiteral("0");
    }

    // Recorded only after the transaction, when the flag is final; recorded earlier, a login that
    // then failed to commit would count as a success.
    if (throttle) {
        if (flag == u"1") {
            throttle->RecordSuccess(login, call.peerAddress);
        } else {
            throttle->RecordFailure(login, call.peerAddress);
            throttle->LogRefusal(QStringLiteral("Login of \"%1\" from %2 refused: %3")
                                     .arg(ShownLoginName(login), call.peerAddress, message));
        }
    }
    auto reply = startReply(call.caller, QStringLiteral("UserLoggedIn"));
    if (flag != u"1") {
        // A refused login tells nothing about the user.
        addVariable(*reply, QStringLiteral("login1_flag"), flag);
        addVariable(*reply, QStringLiteral("error_message"), message);
        return reply;
    }
    // Reads the row as it was selected, before the updates above, so HOST and USTATUS in it are
    // still the old values; neither is sent.
    const auto column = [&row](const char* name) { return row.value(QString::fromLatin1(name)); };
    const auto parameter = [&application](const char* code) {
        return GetAppParam(&application, QString::fromLatin1(code));
    };
    ProcessContext* appl = ProcessContext::Instance();
    QString token;
    // The token carries UNAME as the user's name, and the logout later finds the user by that
    // name. Without a token store it stays empty, and the client then keeps none.
    if (tokens)
        token = tokens->Issue({QString(), application.Name, column("UNAME"), login, column("ISADMIN") == u"1",
                               column("ISDEVELOPER") == u"1", column("OV_USER")});
    // On success error_message holds "successful login", so a client must judge by login1_flag and
    // not by whether the message is empty.
    const QList<QPair<QString, QString>> variables = {
        {QStringLiteral("username"), column("UNAME")},
        {QStringLiteral("userid"), column("OV_USER")},
        {QStringLiteral("login1_flag"), flag},
        {QStringLiteral("GroupCount"), QStringLiteral("0")},
        {QStringLiteral("error_message"), message},
        {QStringLiteral("sqlflavor"), session->SqlFlavour},
        {QStringLiteral("umenu"), column("UMENU")},
        {QStringLiteral("gen_cal"), column("GEN_CAL")},
        {QStringLiteral("gen_cal_viewer"), column("GEN_CAL_VIEWER")},
        {QStringLiteral("is_librarian"), column("GLIBRARIAN")},
        {QStringLiteral("isadmin"), column("ISADMIN")},
        {QStringLiteral("isdeveloper"), column("ISDEVELOPER")},
        {QStringLiteral("isdephead"), departmentHead},
        {QStringLiteral("ClientDownloadURL"), parameter("OV_CLIENTDOWNLOADURL")},
        {QStringLiteral("ClientDownloadPath"), parameter("OV_CLIENTDOWNLOADPATH")},
        {QStringLiteral("ServerDownloadURL"), parameter("OV_SERVERDOWNLOADURL")},
        {QStringLiteral("version1"), parameter("OV_CLIENTLOWERVERSION")},
        {QStringLiteral("version2"), parameter("OV_CLIENTHIGHERVERSION")},
        {QStringLiteral("CEO_DASHBOARD"), column("CEO_DASHBOARD")},
        {QStringLiteral("B2B_INTERFACE"), column("B2B_INTERFACE")},
        {QStringLiteral("COMPANY_BSC"), column("COMPANY_BSC")},
        {QStringLiteral("ServerProjectName"), application.RegistryKeyName},
        {QStringLiteral("IsDemoApplication"),
         appl && appl->DemoApplication ? QStringLiteral("1") : QStringLiteral("0")},
        {kSessionTokenVariable, token},
    };
    for (const auto& [name, value] : variables)
        addVariable(*reply, name, value);
    return reply;
}

// Tokens and database rows change in a set order. The caller's own token is revoked before the
// transaction and stays revoked even if the database fails, while the tokens of users logged off
// by a shutdown go only after the commit.
CommandReply UserLoggedOut_Ov(TActionCall& call, TSessionTokens* tokens)
{
    TZThread* session = call.session;
    if (!session || !session->Application)
        throw Exception(QStringLiteral("UserLoggedOut needs a session of the application"));
    const QStringList& p = call.parameters;
    // A request from another instance logs out the user of its token, whatever it names;
    // only the hosting instance's own logout may end every session.
    const QString userName = call.identity ? call.identity->userName : p[3];
    const QString host = p[4];
    // Needs both a call without a token identity and this machine's own address as host; a request
    // with a token gets an ordinary logout even when it names that address.
    const bool serverShutdown = !call.identity && host == LocalIPText();
    const QString application = session->Application->Name;

    // A logout ends the session of its token, never the user's others: a second client of
    // the same user keeps working, and the user stays logged in (with his time record
    // running) until his last session ends.
    if (tokens && call.identity)
        tokens->Revoke(call.identity->token);
    // Must follow the Revoke above, or the caller's own token would still count as a session of
    // the user. With two clients open, the first logout finds the other token and gives false, and
    // the second finds none and gives true.
    const bool lastSession = !tokens || !call.identity || !tokens->HoldsUser(application, userName);

    // Collected during the loop and used after the commit, so a shutdown that fails leaves these
    // users' tokens in place.
    QStringList loggedOff;
    try {
        TSessionTransaction transaction(session);
        if (lastSession)
            CloseUserJobTracking(call.caller, userName, session);
        if (!serverShutdown) {
            if (lastSession)
                markLoggedOut(session, userName);
            const auto keys =
                select(session, {QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :UNAME)")}, {userName});
            // Written for every ordinary logout, also when other sessions keep the user logged in.
            // A name without a row in OV_USER is logged with an empty key.
            writeLogRow(session, keys.isEmpty() ? QString() : keys.first().value(QStringLiteral("OV_USER")),
                        QStringLiteral("logged out"), host);
        } else {
            const auto users =
                select(session, {QStringLiteral("SELECT * FROM OV_USER WHERE (USTATUS = '%1')").arg(kLoggedIn)}, {});
            for (const auto& user : users) {
                const QString name = user.value(QStringLiteral("UNAME"));
                // Only users on other machines get the message; those whose host is this machine
                // are logged out without one.
                if (user.value(QStringLiteral("HOST")) != LocalIPText())
                    SendPopupMessage(name, QStringLiteral("You are logged off\r\nExit the application now!"), session);
                markLoggedOut(session, name);
                writeLogRow(session, session->UserKey, QStringLiteral("shutdown"), host);
                loggedOff << name;
            }
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        // Unlike the login, a failure here reaches the caller as an exception, and the revoking
        // below is skipped.
        throw Exception(ExceptionMessage(e));
    }
    // The server's shutdown ends every session it logged off.
    if (tokens)
        for (const QString& name : loggedOff)
            tokens->RevokeUser(application, name);
    return startReply(call.caller, QStringLiteral("UserLoggedOut"));
}

// The handlers keep the bare pointer, so the token store must outlive them. Call this again with
// null before destroying it, which replaces both handlers with null.
void RegisterLoginServices(TSessionTokens* tokens)
{
    if (!tokens) {
        RegisterServerAgentHandler(QStringLiteral("UserLoggedIn"), nullptr);
        RegisterServerAgentHandler(QStringLiteral("UserLoggedOut"), nullptr);
        return;
    }
    RegisterServerAgentHandler(QStringLiteral("UserLoggedIn"),
                               [tokens](TActionCall& call) { return UserLoggedIn_Ov(call, tokens); });
    RegisterServerAgentHandler(QStringLiteral("UserLoggedOut"),
                               [tokens](TActionCall& call) { return UserLoggedOut_Ov(call, tokens); });
}

// --- The client's side ---

QHash<QString, QString> SendLoginRequest(TZThread& context, const QStringList& arguments)
{
    TZServer* application = context.Application;
    ScriptEngine* engine = AgentEngine();
    // An empty result means that nothing was sent. A refusal by the server differs from it, as it
    // holds login1_flag "0" and a message.
    if (!application || !engine)
        return {};
    const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("UserLoggedIn"), arguments,
                                                application->ServerAddress, arguments.value(0), true, false, context);
    if (!reply)
        throw Exception(QStringLiteral("No answer from the server at %1").arg(application->ServerAddress));
    // String 2 is the kind of the answer, and for an "error" string 3 is its text. A refused login
    // is still a "return_info", so it does not raise here.
    if (const QString kind = GetCommandString(*reply, 2); kind != u"return_info")
        throw Exception(kind == u"error" ? GetCommandString(*reply, 3)
                                         : QStringLiteral("An answer of kind \"%1\" to the login").arg(kind));
    // A temporary agent reads the variables as every variable block is read.
    TAgent holder(*engine);
    holder.Name = QStringLiteral("LOGIN_REPLY");
    // The four strings of startReply sit at 2 to 5, so the first variable block fills 6 to 9 and
    // the second begins at 10.
    holder.LoadVarsFromCommand(*reply, 6, nullptr);
    QHash<QString, QString> variables;
    for (const QString& name : loginVariableNames()) {
        const QString value = holder.GetVar(name, 0);
        // Empty values are left out, so callers cannot tell a variable sent empty from one not
        // sent at all.
        if (!value.isEmpty())
            variables.insert(name, value);
    }
    // Taken out of the result, so the token goes to the remote layer alone and callers do not
    // receive it among the settings.
    const QString token = variables.take(kSessionTokenVariable);
    if (variables.value(QStringLiteral("login1_flag")) == u"1" && !token.isEmpty())
        if (TApplRemote* remote = TApplRemote::Current())
            remote->SetClientToken(application->Name, token);
    return variables;
}

// Clears only the token kept on the client, by storing an empty one for the application; it sends
// nothing, so ending the session on the server takes a UserLoggedOut request.
void ForgetLoginToken(TZThread& context)
{
    if (TApplRemote* remote = TApplRemote::Current(); remote && context.Application)
        remote->SetClientToken(context.Application->Name, QString());
}

}  // namespace zentra
