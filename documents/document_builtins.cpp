/*
 * Registers the script commands and functions that view, enter, relate and protect documents.
 * Callbacks that talk to the server take their session through sessionOf and then mostly pass
 * their arguments to SendDocumentAction; those with a mode argument go through runAction, which
 * can execute the action in this process. DocView is handled by viewDocument, which opens a form,
 * a mail viewer or the desktop's program. The callbacks keep a pointer to the ports and test each
 * port when it is needed, so a port filled in after registration is still found.
 */
#include "documents/document_builtins.h"

#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "builtins/forms/form_access.h"
#include "comm/command.h"
#include "core/context/local_ip.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "documents/attach_commands.h"
#include "documents/document_client.h"
#include "documents/document_open_command.h"
#include "documents/document_sharing.h"
#include "documents/file_utilities.h"
#include "forms/dform.h"
#include "platform/base/log_sink.h"
#include "script/builtin_signature.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/resources/project_folders.h"

namespace zentra {

namespace {

// The application is checked along with the session because runAction and viewDocument dereference
// it without a further test. The built-in's name goes into the message so that a script's author
// can see which call failed.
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
    // Three things must hold for a run in this process: the script asked for it, the application
    // is hosted here and a server agent exists. Mode "1" in a client process therefore still goes
    // to the server.
    TAgent* agent = session.Application->State<AgentDirectory>().ServerAgent;
    if (!here || !session.Application->HostedHere || !agent)
        return SendDocumentAction(session, action, parameters);
    const CommandReply reply = AgentExecute(*agent, session.SessionKey, action, parameters, nullptr, &session);
    // Reply texts are counted from 1. A refusal has "error" as its second text and the reason as
    // its third, the form SendDocumentAction also checks; here it becomes a script error.
    if (reply && reply->count >= 3 && GetCommandString(*reply, 2) == u"error")
        throw EScriptError(GetCommandString(*reply, 3));
    QStringList texts;
    // The null test sits in the loop condition, so a missing reply gives an empty list. Callers
    // that want one text read it with value(0), which is then an empty string.
    for (qint32 i = 1; reply && i <= reply->count; ++i)
        texts << GetCommandString(*reply, i);
    return texts;
}

// A document with an open command is a record or a form: that form opens. The command
// is read as data (it may come from a row a user wrote) and only the line built from its
// checked parts runs. Any other document is fetched into My Edits and opened with the
// user's own program, or, for a stored mail, in the mail viewer (the read right checked by
// that fetch).
void viewDocument(CommandCall& c, TZThread& session, const DocumentPorts& ports)
{
    // A command of blanks only counts as none, and the document is then treated as a file.
    if (!c.args.at(2).trimmed().isEmpty()) {
        // Reading the command and checking it against the schema are separate steps; a failure in
        // either leaves the target empty and ends in the one error below.
        const std::optional<DocumentOpenTarget> target = [&]() -> std::optional<DocumentOpenTarget> {
            const std::optional<DocumentOpenTarget> read = ReadOpenCommand(c.args.at(2));
            return read ? CheckedOpenTarget(*read, session.Application->Schema.get()) : std::nullopt;
        }();
        if (!target)
            throw EScriptError(
                QStringLiteral("%1: the document %2 names no form that can be opened").arg(c.name, c.args.at(0)));
        // The command runs against the topmost running form when there is one, otherwise against
        // the form the script was called from.
        TDForm* form = TopRunForm();
        c.engine.RunCommandText(OpenTargetCommand(*target), form ? ControlRef(form) : c.form, &session);
        return;
    }
    BusyCursorScope busy;
    // The question is asked only when My Edits already holds a file of that name. Cancel does not
    // stop the view: the fetch is skipped and the existing local copy is opened as it stands.
    const ViewedDocument viewed = FetchDocumentForView(c.args.at(0), c.args.at(1), session, [](const QString&) {
        return UserAtScreen().Ask(QStringLiteral("Warning"),
                                  QStringLiteral("Are you sure?\nThe file exists localy! Do you want to override?"), {},
                                  QStringLiteral("OK"), QStringLiteral("Cancel"));
    });
    // The stored name decides, not the local one. The viewer is given the document's key rather
    // than the path of the copy.
    if (viewed.IsMail()) {
        if (!ports.OpenStoredMail)
            throw EScriptError(
                QStringLiteral("%1: no mail viewer shows %2 in this program").arg(c.name, BareFileName(viewed.Stored)));
        ports.OpenStoredMail(session, c.args.at(0).trimmed());
        return;
    }
    // Unlike a missing mail viewer, a missing desktop port raises nothing: the file has been
    // fetched and only a trace line is logged.
    if (ports.OpenWithShell)
        ports.OpenWithShell(viewed.Local);
    else
        LogTrace(QStringLiteral("DocView: the desktop's open action is not available"));
}

}  // namespace

void RegisterDocumentBuiltins(ScriptEngine& engine, DocumentPorts& ports)
{
    // The callbacks outlive this call, so they capture a copy of this pointer.
    DocumentPorts* p = &ports;
    using namespace builtin_kinds;
    auto& commands = engine.commands();
    commands.add(QStringLiteral("DocView"), UpTo(Takes(Text), Text, 3),
                 [p](CommandCall& c) { viewDocument(c, sessionOf(c.session, c.name), *p); });
    // The six texts fill DocumentEntryRequest in the order of its fields: document key, table,
    // record key, relation type, then the two flags. A flag is set only by exactly "1"; any other
    // text, such as "true", leaves it off.
    commands.add(QStringLiteral("DocumentEntry"), Takes(Text, Text, Text, Text, Text, Text), [](CommandCall& c) {
        EnterDocumentFile(
            {c.args.at(0), c.args.at(1), c.args.at(2), c.args.at(3), c.args.at(4) == u"1", c.args.at(5) == u"1"},
            sessionOf(c.session, c.name));
    });
    // Loading a folder is for administrators; the server refuses anyone else and any
    // folder outside the application's own.
    commands.add(QStringLiteral("LoadDirectoryToDocuments"), Takes(Text), [p](CommandCall& c) {
        // The session is checked before the question, so nobody is asked to confirm a load that
        // could not be sent. Cancel ends the command without an error.
        TZThread& session = sessionOf(c.session, c.name);
        if (!UserAtScreen().Ask(QStringLiteral("Attention"),
                                QStringLiteral("All files of this directory (and his subdirectories)\nwill be stored "
                                               "in the Document Manager!"),
                                {}, QStringLiteral("OK"), QStringLiteral("Cancel")))
            return;
        {
            // The inner block ends the busy cursor's scope before the closing message is shown.
            BusyCursorScope busy;
            SendDocumentAction(session, QStringLiteral("load_directory_to_documents"),
                               {c.args.at(0), session.UserName, StationIP()});
        }
        if (p->ShowUserMessage)
            p->ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), TranslateText(&session, QStringLiteral("Done!")));
    });
    commands.add(QStringLiteral("DocRelate"), Takes(Text, Text, Text, Text), [](CommandCall& c) {
        SendDocumentAction(sessionOf(c.session, c.name), QStringLiteral("relate_document"), c.args.texts(0, 4));
    });
    commands.add(QStringLiteral("DocUnRelate"), Takes(Text), [](CommandCall& c) {
        SendDocumentAction(sessionOf(c.session, c.name), QStringLiteral("unrelate_document"), {c.args.at(0)});
    });
    commands.add(QStringLiteral("SetDocumentPerm"), Takes(Text, Text, Text, Text, Text, Text, Text),
                 [](CommandCall& c) {
                     // The first argument only selects where the action runs and is not sent on.
                     // The remaining six are the action's parameters.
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
        // value(0) turns a reply without texts into an empty result instead of an access past the
        // end of the list.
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
                      // Without mode "1" the script gets an empty text, even if the reply carried
                      // one.
                      c.result = here ? key : QString();
                      c.typeCode = 1;
                  });
    // The application's document browser, from a menu or a button.
    commands.add(QStringLiteral("OpenDocBrowser"), Takes(), [p](CommandCall&) {
        // Without this port the command does nothing and raises no error.
        if (p->OpenDocBrowser)
            p->OpenDocBrowser();
    });
    RegisterAttachCommands(engine);
    RegisterDocumentSharing(engine);
    RegisterFileUtilityBuiltins(engine);
}

}  // namespace zentra
