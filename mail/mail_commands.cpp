/*
 * Registers the mail built-ins with the script engine as small lambdas that fetch the call's
 * session, pass its arguments on and turn failures into script errors. Outgoing mail follows one
 * path: a file is opened, filled key by key, closed and handed to the server, with a shared table
 * of open files linking those separate calls. Campaign mail takes its own route to the same
 * hand-over, or is queued instead. Commands that change stored mail do no work here; they send a
 * named action to the server and check its reply.
 */
#include "mail/mail_commands.h"

#include "agents/agent_messages.h"
#include "core/context/gui_mode.h"
#include "core/context/process_context.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "mail/contact_mail_sender.h"
#include "mail/data_collection_commands.h"
#include "mail/mail_campaigns.h"
#include "mail/mail_client_requests.h"
#include "mail/mail_out_file.h"
#include "mail/mail_rows.h"
#include "mail/web_service.h"
#include "platform/base/exception_message.h"
#include "platform/base/ini_file.h"
#include "platform/base/log_sink.h"
#include "script/builtin_signature.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "services/file_transfer.h"
#include "storage/query/service_queries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace zentra {

namespace {

// An action of the server; its refusal or failure reaches the script as its error.
void askServer(TZThread& session, const QString& action, const QStringList& parameters)
{
    const QStringList reply = ServerAgentReplyTexts(session, action, parameters);
    // The value() lookups tolerate a short list, so an empty reply counts as success and an
    // "error" reply without a text raises an empty message.
    if (reply.value(0) == u"error")
        throw EScriptError(reply.value(1));
}

// Raised texts of the lower layers become the script's error.
template <class Work>
auto scriptError(Work&& work)
{
    try {
        // Returning the call directly also works when the work yields nothing, so one wrapper
        // serves mail_create, which has a result, and mail_setparam, which has none.
        return work();
    } catch (const EScriptError&) {
        // A script error passes through unchanged; only other exceptions are rewrapped with their
        // text.
        throw;
    } catch (const std::exception& e) {
        throw EScriptError(ExceptionMessage(e));
    }
}

}  // namespace

void RegisterMailCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    // The handlers run long after this function returns, so each one that needs the table holds a
    // share of it. It must be the same table for all, or a handle from mail_create would be
    // unknown to the later calls.
    auto files = std::make_shared<MailOutFiles>();
    auto& f = engine.functions();
    f.add(QStringLiteral("mail_create"), Takes(Text).Returns(Text), [files](FunctionCall& call) {
        const TZThread& session = CallSession(call);
        call.result = scriptError([&] { return files->Create(session, call.args.at(0)); });
    });
    // A file of the body's pictures: uploaded as a document, answered as the content id the
    // body names it by ("<img src=\"cid:" + id + "\">"); empty when the file cannot be sent.
    f.add(QStringLiteral("mail_addrelatedfile"), Takes(Text, Text).Returns(Text), [files](FunctionCall& call) {
        TZThread& session = CallSession(call);
        // The path itself is not needed; the lookup runs first so that an exception it raises
        // stops the script before anything is uploaded.
        scriptError([&] { files->Path(call.args.at(0)); });
        const QString path = call.args.at(1);
        if (!QFileInfo(path).isFile()) {
            call.result = QString();
            return;
        }
        // Unlike the other handlers, a failed upload is only traced and answered with an empty id,
        // so the script carries on.
        try {
            call.result = QStringLiteral("zentra-doc-")
                          + SendFileToServer(session, QStringLiteral("Documents"), path, QFileInfo(path).fileName());
        } catch (const std::exception& e) {
            LogTrace(QStringLiteral("mail_addrelatedfile: ") + ExceptionMessage(e));
            call.result = QString();
        }
    });
    auto& c = engine.commands();
    c.add(QStringLiteral("mail_setparam"), Takes(Text, Text, Text), [files](CommandCall& call) {
        scriptError([&] { WriteMailOutValue(files->Path(call.args.at(0)), call.args.at(1), call.args.at(2)); });
    });
    c.add(QStringLiteral("mail_send"), Takes().Optional({Text, Text, Text}), [files](CommandCall& call) {
        TZThread& session = CallSession(call);
        scriptError([&] {
            // The file is closed before it is handed over, so a failed hand-over comes after the
            // handle has already been given up.
            const QString path = files->Close(call.args.at(1));
            HandMailOutToServer(session, path, call.args.at(2).trimmed() == u"1");
        });
    });
    c.add(QStringLiteral("mail_senddraft"), Takes(Text), [](CommandCall& call) {
        TZThread& session = CallSession(call);
        // The server reads the draft and the accounts: a client of another computer reads neither.
        scriptError([&] { AskSendStoredDraft(session, call.args.at(0)); });
    });
    c.add(QStringLiteral("mail_createandsend"),
          Takes(Text, Text, Text).Optional({Text, Text, Text, Text, Text, Text, Text}), [](CommandCall& call) {
              TZThread& session = CallSession(call);
              QStringList values;
              // Collects only the values really passed: a call with five arguments yields two,
              // from positions 3 and 4, and ten arguments yield the full seven.
              for (int i = 3; i < call.count && values.size() < 7; ++i)
                  values << call.args.at(i);
              scriptError([&] {
                  const QString mode = call.args.at(0).trimmed();
                  const CampaignMail mail =
                      ReadCampaignMail(session, call.args.at(1).trimmed(), call.args.at(2), values);
                  // Queued mail leaves here before any file is written; every other mode, an empty
                  // one included, goes out at once.
                  if (mode == u"after_receiving") {
                      QueueCampaignMail(session, mode, mail);
                      return;
                  }
                  const QString path = WriteCampaignMail(session, &call.engine, call.procedure, mail);
                  HandMailOutToServer(session, path, mail.draftFlag.trimmed() == u"1");
              });
          });
    c.add(QStringLiteral("mail_changefolder"), Takes().Optional({Text, Text, Text}), [](CommandCall& call) {
        askServer(CallSession(call), QStringLiteral("mail_change_folder"),
                  {call.args.at(0), call.args.at(1), call.args.at(2)});
    });
    c.add(QStringLiteral("DeleteMail"), Takes(Text).Optional({Text}), [](CommandCall& call) {
        TZThread& session = CallSession(call);
        // The question appears only if the script asks for it and a GUI user is present; otherwise
        // the deletion goes ahead unasked. Answering no ends the command quietly, without an error
        // and without reaching the server.
        if (call.args.at(1).trimmed() == u"1") {
            ProcessContext* process = ProcessContext::Instance();
            if (IsGuiMode() && process && process->User
                && !process->User->Ask(QStringLiteral("DLG_CONFIRM"), QStringLiteral("A_USERS_MESSAGE"),
                                       {QStringLiteral("Are you sure? Mail will be deleted!")},
                                       QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO")))
                return;
        }
        askServer(session, QStringLiteral("delete_mail"), {call.args.at(0)});
    });
    c.add(QStringLiteral("ReloadOneMail"), Takes().Optional({Text, Text, Text, Text, Text}), [](CommandCall& call) {
        QStringList values;
        // All five positions are sent whatever the script passed, so the server gets a list of
        // fixed length; this relies on args having an entry for omitted ones too.
        for (int i = 0; i < 5; ++i)
            values << call.args.at(i);
        askServer(CallSession(call), QStringLiteral("reload_one_mail"), values);
    });
    RegisterContactMailSender(engine);
    RegisterDataCollectionCommands(engine);
    RegisterWebServiceCall(engine);
}

}  // namespace zentra
