#include "documents/document_builtins.h"

#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "comm/command.h"
#include "core/local_ip.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "documents/document_client.h"
#include "script/builtin_signature.h"
#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

namespace {

TZThread& sessionOf(TZThread* session, QStringView name)
{
    if (!session || !session->Application)
        throw EScriptError(QStringLiteral("%1: no session to ask the server through").arg(name));
    return *session;
}

// Mode "1" runs the action through this process's own server agent when the application
// is hosted here (a script of the server itself); otherwise it goes to the server.
QStringList runAction(TZThread& session, bool here, const QString& action, const QStringList& parameters)
{
    TAgent* agent = session.Application->State<AgentDirectory>().ServerAgent;
    if (!here || !session.Application->HostedHere || !agent)
        return SendDocumentAction(session, action, parameters);
    const CommandReply reply = AgentExecute(*agent, session.SessionKey, action, parameters, nullptr, &session);
    if (reply && reply->count >= 3 && GetCommandString(*reply, 2) == u"error")
        throw EScriptError(GetCommandString(*reply, 3));
    QStringList texts;
    for (qint32 i = 1; reply && i <= reply->count; ++i)
        texts << GetCommandString(*reply, i);
    return texts;
}

}  // namespace

void RegisterDocumentBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& commands = engine.commands();
    commands.add(QStringLiteral("DocRelate"), Takes(Text, Text, Text, Text), [](CommandCall& c) {
        SendDocumentAction(sessionOf(c.session, c.name), QStringLiteral("relate_document"), c.args.texts(0, 4));
    });
    commands.add(QStringLiteral("DocUnRelate"), Takes(Text), [](CommandCall& c) {
        SendDocumentAction(sessionOf(c.session, c.name), QStringLiteral("unrelate_document"), {c.args.at(0)});
    });
    commands.add(QStringLiteral("SetDocumentPerm"), Takes(Text, Text, Text, Text, Text, Text, Text),
                 [](CommandCall& c) {
                     runAction(sessionOf(c.session, c.name), c.args.at(0) == u"1", QStringLiteral("set_document_perm"),
                               c.args.texts(1, 6));
                 });
    commands.add(QStringLiteral("DropDocumentPerm"), Takes(Text, Text, Text, Text), [](CommandCall& c) {
        runAction(sessionOf(c.session, c.name), c.args.at(0) == u"1", QStringLiteral("drop_document_perm"),
                  c.args.texts(1, 3));
    });
    commands.add(QStringLiteral("CatalogPermissions"), Takes(Text), [](CommandCall& c) {
        TZThread& session = sessionOf(c.session, c.name);
        SendDocumentAction(session, QStringLiteral("catalog_permissions"),
                           {c.args.at(0), session.UserName, StationIP()});
    });
    auto& functions = engine.functions();
    functions.add(QStringLiteral("DocumentEditPerm"), Takes(Text).Returns(Text), [](FunctionCall& c) {
        TZThread& session = sessionOf(c.session, c.name);
        c.result = SendDocumentAction(session, QStringLiteral("document_edit_perm"), {c.args.at(0), session.UserName})
                       .value(0);
        c.typeCode = 1;
    });
    functions.add(QStringLiteral("DocCopyFromServer"), Takes(Text, Text).Returns(Text), [](FunctionCall& c) {
        c.result = DocCopyFromServer(c.args.at(0), c.args.at(1), sessionOf(c.session, c.name));
        c.typeCode = 1;
    });
    functions.add(QStringLiteral("DocumentFromRec"), Takes(Text, Text, Text, Text, Text, Text, Text).Returns(Text),
                  [](FunctionCall& c) {
                      // Only a run here answers the new key; a request to the server is
                      // not waited on for it.
                      const bool here = c.args.at(0) == u"1";
                      const QString key = runAction(sessionOf(c.session, c.name), here,
                                                    QStringLiteral("document_from_rec"), c.args.texts(1, 6))
                                              .value(0);
                      c.result = here ? key : QString();
                      c.typeCode = 1;
                  });
}

}  // namespace zentra
