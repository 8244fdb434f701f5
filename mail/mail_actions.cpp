#include "mail/mail_actions.h"

#include "agents/agent_execute.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "documents/document_rights.h"
#include "mail/mail_client_requests.h"
#include "mail/mail_fetch.h"
#include "mail/mail_reading_requests.h"
#include "mail/mail_rows.h"
#include "mail/mail_send.h"
#include "mail/outgoing_mail_rights.h"
#include "mail/stored_mail.h"
#include "platform/base/exception.h"
#include "platform/base/ini_file.h"
#include "platform/base/path_resolver.h"
#include "services/file_transfer.h"
#include "storage/query/service_queries.h"

#include <QFileInfo>

namespace zentra {

namespace {

CommandReply getMail(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString account = call.parameters[2].trimmed();
    RequireMailAccountRight(session, account, call.identity);
    ServerGetMail(account, call.parameters[3], session);
    return nullptr;
}

// Argument 0 names an outgoing-mail file of the MAILOUTBOX folder (a plain name, never a
// path of the server), argument 1 the mail's document.
CommandReply sendMail(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString name = call.parameters[0].trimmed();
    if (const QString refusal = FileNameRefusal(name); !refusal.isEmpty())
        throw Exception(refusal);
    if (!session.Application || session.Application->ResourceFolder.isEmpty())
        throw Exception(QStringLiteral("The application has no resource folder"));
    const QString path =
        ResolvePath(JoinPath(JoinPath(session.Application->ResourceFolder, QStringLiteral("MAILOUTBOX")), name));
    SendUploadedMail(session, path, call.parameters[1].trimmed(), call.identity);
    return nullptr;
}

void requireOwnMail(TActionCall& call, TZThread& session, const QString& mail)
{
    if (const QString refusal = StoredMailRefusal(session, mail, call.identity); !refusal.isEmpty())
        throw Exception(refusal);
}

CommandReply deleteMail(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    requireOwnMail(call, session, call.parameters[0]);
    ServerDeleteMail(session, call.parameters[0]);
    return nullptr;
}

CommandReply userViewedMsg(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    requireOwnMail(call, session, call.parameters[0]);
    ServerUserViewedMsg(session, call.parameters[0]);
    return nullptr;
}

// The server reloads nothing: a mail is fetched once, by its Message-ID.
CommandReply reloadOneMail(TActionCall&)
{
    return nullptr;
}

// Arguments: 0 address key, 1 folder ("Junk" or "Inbox"), 2 the block expression.
CommandReply changeMailFolder(TActionCall& call)
{
    ServerChangeMailFolder(ActionSession(call), call.parameters[0], call.parameters[1].trimmed(), call.parameters[2],
                           call.identity);
    return nullptr;
}

// A reply whose texts follow its message number, as the caller reads them.
CommandReply textsReply(const QStringList& texts)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    for (const QString& text : texts)
        AddCommandString(*reply, text);
    return reply;
}

// Answers the sent mail's document.
CommandReply sendStoredDraft(TActionCall& call)
{
    return textsReply({ServerSendStoredDraft(ActionSession(call), call.parameters[0], call.identity)});
}

// Answers three texts an account: its key, its sender, "1" when it fetches.
CommandReply mailAccounts(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    QStringList texts;
    for (const MailAccountOfUser& account : MailAccountsOfUser(session, RequestUserKey(session, call.identity)))
        texts << account.key << account.sender << (account.fetches ? QStringLiteral("1") : QStringLiteral("0"));
    return textsReply(texts);
}

// Argument 0 the folder; answers six texts a mail: key, document, read flag, date, sender, subject.
CommandReply mailFolder(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    QStringList texts;
    for (const MailFolderRow& row :
         MailFolderRows(session, RequestUserKey(session, call.identity), call.parameters[0].trimmed()))
        texts << row.mail << row.document << row.readFlag << row.date << row.from << row.subject;
    return textsReply(texts);
}

// Argument 0 an address; answers its key, contact, business and the user's default position.
CommandReply senderRecords(TActionCall& call)
{
    const MailSenderRecords records = SenderRecordsOfUser(ActionSession(call), call.parameters[0], call.identity);
    return textsReply({records.address, records.contact, records.business, records.role});
}

// Argument 0 a document; answers its stored and its own file name.
CommandReply documentNames(TActionCall& call)
{
    const MailDocumentNames names = ReadableDocumentNames(ActionSession(call), call.parameters[0], call.identity);
    return textsReply({names.stored, names.file});
}

CommandReply prototypeTitles(TActionCall& call)
{
    return textsReply(MailPrototypeTitles(ActionSession(call)));
}

// Argument 0 the title; answers key, page document, subject, then a document and its file
// name for each document sent with it (nothing for a title no prototype has).
CommandReply prototypeOfTitle(TActionCall& call)
{
    const MailPrototype prototype = MailPrototypeOfTitle(ActionSession(call), call.parameters[0]);
    if (prototype.key.isEmpty())
        return textsReply({});
    QStringList texts{prototype.key, prototype.document, prototype.subject};
    for (const MailPrototypeDocument& document : prototype.attachments)
        texts << document.document << document.fileName;
    return textsReply(texts);
}

// The request's own user's signature, whatever the parameters name: its page template and picture.
CommandReply signature(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const MailSignature own = MailSignatureOfUser(session, RequestUserKey(session, call.identity));
    return textsReply({own.page, own.picture});
}

// Argument 0 a contact; answers "1" when it asked for no mail.
CommandReply contactRefuses(TActionCall& call)
{
    return textsReply(
        {ContactRefusesMail(ActionSession(call), call.parameters[0]) ? QStringLiteral("1") : QStringLiteral("0")});
}

// Arguments: 0 the contact, 1 the address mailed, 2 the prototype's document.
CommandReply contactSending(TActionCall& call)
{
    LogContactMailing(ActionSession(call), call.parameters[0], call.parameters[1], call.parameters[2], call.identity);
    return textsReply({});
}

const ServerAgentHandlerRow kMailActions[] = {
    {"get_mail", getMail},
    {"send_mail", sendMail},
    {"delete_mail", deleteMail},
    {"user_viewed_msg", userViewedMsg},
    {"reload_one_mail", reloadOneMail},
    {"mail_change_folder", changeMailFolder},
    {"mail_send_draft", sendStoredDraft},
    {"mail_accounts", mailAccounts},
    {"mail_folder", mailFolder},
    {"mail_sender_records", senderRecords},
    {"mail_document_names", documentNames},
    {"mail_prototypes", prototypeTitles},
    {"mail_prototype", prototypeOfTitle},
    {"mail_signature", signature},
    {"mail_contact_refuses", contactRefuses},
    {"mail_contact_sending", contactSending},
};

}  // namespace

QString SendUploadedMail(TZThread& session, const QString& path, const QString& documentKey,
                         const TSessionIdentity* uploader)
{
    AdmitOutgoingMail(session, path, uploader);
    // An upload into the drafts' folder is a draft whatever its file says: it is never sent.
    if (session.Application
        && QFileInfo(path).absolutePath()
               == QFileInfo(ResolvePath(JoinPath(session.Application->ResourceFolder, QStringLiteral("MAILDRAFT"))))
                      .absoluteFilePath()) {
        const QString flag = ReadIniValue(path, QStringLiteral("OPTIONS"), QStringLiteral("DRAFT_FLAG")).trimmed();
        if (flag.isEmpty() || flag == u"0")
            WriteIniValue(path, QStringLiteral("OPTIONS"), QStringLiteral("DRAFT_FLAG"), QStringLiteral("1"));
    }
    if (uploader && IsMailKey(documentKey))
        if (const QString refusal = DocumentAccessRefusal(session, documentKey, *uploader, DocumentAccess::Edit);
            !refusal.isEmpty())
            throw Exception(refusal);
    return ServerSendMail(path, documentKey, session, uploader ? uploader->userKey.trimmed() : QString());
}

void RegisterMailActions()
{
    RegisterServerAgentHandlers(kMailActions);
}

void UnregisterMailActions()
{
    UnregisterServerAgentHandlers(kMailActions);
}

}  // namespace zentra
