/*
 * Takes an outgoing-mail file, sends it over SMTP or only stores it, and records the result in the
 * mail tables. ServerSendMail reads the account from the file's name and the mail from its keys,
 * builds the message, then stores, sends and records it in one transaction, and removes the file
 * after the commit. If that fails, the rows are rolled back and a file from the outbox moves to
 * the retry folder, where an Outbox row shows it to the user. RetryMailOutbox puts the waiting
 * files through ServerSendMail again, so both ways share the same steps.
 */
#include "mail/mail_send.h"

#include "agents/workflow_sql.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/mail_account_secrets.h"
#include "mail/imap_session.h"
#include "mail/mail_rows.h"
#include "mail/mail_settings.h"
#include "mail/mime_builder.h"
#include "mail/smtp_transport.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/ini_file.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "services/file_transfer.h"
#include "storage/query/service_queries.h"
#include "storage/resources/path_macros.h"
#include "storage/sql/session_transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace zentra {

namespace {

// Applies to the To and the Cc list separately, as each goes through recipients on its own.
constexpr int kMaxRecipients = 100;

QString option(const QString& path, const char* key)
{
    return ReadIniValue(path, QStringLiteral("OPTIONS"), QString::fromLatin1(key));
}

QStringList recipients(const QString& text)
{
    QStringList out;
    const QStringList items = text.split(u';');
    // The limit counts the pieces between semicolons, blank ones included: "a;;b" uses up three of
    // the hundred but yields two recipients.
    for (int i = 0; i < items.size() && i < kMaxRecipients; ++i)
        if (!items[i].trimmed().isEmpty())
            out << items[i].trimmed();
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // The message names the file without its folder.
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The file %1 of the mail cannot be read").arg(QFileInfo(path).fileName()));
    return file.readAll();
}

// The file of a document, by its row.
MimeFilePart documentFile(TZThread& session, const QString& key)
{
    const QString stored =
        QueryValue(&session, QStringLiteral("SELECT STORED_FILE_NAME FROM OV_DOC WHERE (OV_DOC=:D)"), {key});
    // Reached both when the document has no row and when its row names no file.
    if (stored.isEmpty())
        throw Exception(QStringLiteral("The document %1 of the mail does not exist").arg(key));
    // The stored name may contain path macros, so they are expanded before the path is resolved.
    const QString path = ResolvePath(ExpandPathMacros(stored, session));
    return {QFileInfo(path).fileName(), fileBytes(path), QString()};
}

// Pictures of the body that are documents become inline parts: "src=\"doc://<key>\"", or the
// content id `mail_addrelatedfile` gives ("src=\"cid:zentra-doc-<key>\"").
QString embedDocumentPictures(TZThread& session, const QString& html, QList<MimeFilePart>& parts)
{
    static const QRegularExpression source(QStringLiteral("src=\"(?:doc://|cid:zentra-doc-)(\\d+)[^\"]*\""));
    QString out;
    qsizetype at = 0;
    // Copies the text between the matches unchanged and replaces only each src attribute; what
    // stands after the digits up to the closing quote is dropped with it.
    for (auto it = source.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        MimeFilePart picture = documentFile(session, m.captured(1));
        // The part's number keeps the ids distinct when one document appears twice: with no parts
        // yet, two pictures of document 12 become "doc12.1@zentra" and "doc12.2@zentra", each with
        // its own inline part.
        picture.contentId = QStringLiteral("doc%1.%2@zentra").arg(m.captured(1)).arg(parts.size() + 1);
        out += html.mid(at, m.capturedStart() - at) + QStringLiteral("src=\"cid:%1\"").arg(picture.contentId);
        at = m.capturedEnd();
        parts << picture;
    }
    return out + html.mid(at);
}

void relateAttachments(TZThread& session, const QString& document, const QStringList& attachments,
                       const QString& contact, const QString& business)
{
    // A mail with several recipients comes through here once for each of them. Clearing the ties
    // to the mail's document first keeps the attachments from being tied to it again each time,
    // while the ties to each recipient's contact add up.
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_DOC_REL WHERE (REL_REC_ID=:D)"), {document});
    for (const QString& attachment : attachments) {
        RelateMailDocument(session, attachment, QStringLiteral("OV_DOC"), document, QStringLiteral("Att File"));
        if (IsMailKey(contact)) {
            RelateMailDocument(session, attachment, QStringLiteral("OV_CONTACT"), contact, QStringLiteral("Att File"));
            // A business is tied only together with a contact, never alone.
            if (IsMailKey(business))
                RelateMailDocument(session, attachment, QStringLiteral("OV_BUSINESS"), business,
                                   QStringLiteral("Att File"));
        }
    }
}

QString retryFolder(const TZThread& session)
{
    // Callers must test for the empty answer, because an empty path given to QDir means the
    // current directory.
    if (!session.Application || session.Application->ResourceFolder.isEmpty())
        return {};
    return ResolvePath(JoinPath(session.Application->ResourceFolder, QStringLiteral("MAILOUTBOX/RETRY")));
}

bool inRetryFolder(const TZThread& session, const QString& path)
{
    const QString folder = retryFolder(session);
    // True only for a file directly in the folder, not for one in a folder below it.
    return !folder.isEmpty() && QFileInfo(path).absolutePath() == QFileInfo(folder).absoluteFilePath();
}

// The user a waiting file is sent for, written there by the server ("USERID").
const QString kWaitingUser = QStringLiteral("USERID");

// A file that failed waits in the retry folder, which only the server writes (an upload
// names a plain file of MAILOUTBOX), so a pass retries only what the server took over, for
// the user the server wrote into it. Answers the waiting file's name (the same file when a
// retry failed again), or empty.
QString keepForRetry(const TZThread& session, const QString& path, const QString& userKey)
{
    // A file that already waits keeps its name, so its Outbox row can still be found by it, and
    // the user written into it stays the same.
    if (inRetryFolder(session, path))
        return QFileInfo(path).fileName();
    // Only what came through the outbox: a scheduled mail keeps its schedule instead.
    const QString folder = retryFolder(session);
    // absolutePath of the retry folder is the folder that holds it, MAILOUTBOX, so this asks
    // whether the file lies directly in the outbox.
    if (folder.isEmpty() || QFileInfo(path).absolutePath() != QFileInfo(folder).absolutePath())
        return {};
    QDir().mkpath(folder);
    const QFileInfo file(path);
    // The time in milliseconds keeps apart several failed mails of one account, whose files would
    // otherwise share a name. At clock value 5000 "MailOut_12.INI" becomes "MailOut_12.5000.INI",
    // from which MailOutAccount still reads "12", since it stops at the first dot after the
    // underscore.
    const QString target = QDir(folder).filePath(
        QStringLiteral("%1.%2.INI").arg(file.completeBaseName()).arg(QDateTime::currentMSecsSinceEpoch()));
    // QFile::rename does not overwrite, so an existing target also ends here, and the file then
    // does not wait for a retry.
    if (!QFile::rename(path, target)) {
        LogTrace(QStringLiteral("The outgoing mail %1 stays where it was").arg(file.fileName()));
        return {};
    }
    // Written after the move, over a USERID the uploaded file may have carried.
    WriteIniValue(target, QStringLiteral("OPTIONS"), kWaitingUser, userKey);
    return QFileInfo(target).fileName();
}

// The mail row of a waiting file ("Outbox"), which the user sees until a pass sends it.
QString waitingMailId(const QString& fileName)
{
    // The prefix sets these rows apart from those of stored mail, whose MSGID is a document key.
    return QStringLiteral("outbox:") + fileName;
}

// Runs in a transaction of its own, after that of the failed send was rolled back, or the row
// would vanish with it. A failure here is only traced, so that the caller can still raise the
// error that stopped the send.
void recordWaitingMail(TZThread& session, const QString& fileName, const OutgoingMessage& message, const QString& owner,
                       const QString& position)
{
    try {
        TSessionTransaction transaction(&session);
        // A file that fails again keeps its name, so removing its earlier row leaves one Outbox
        // row for it however many passes fail.
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_MAIL WHERE (MSGID=:M)"), {waitingMailId(fileName)});
        RowWrite()
            .Set(QStringLiteral("MSGID"), waitingMailId(fileName))
            .Set(QStringLiteral("IN_FLAG"), QStringLiteral("0"))
            .Set(QStringLiteral("OUT_FLAG"), QStringLiteral("0"))
            .Set(QStringLiteral("READ_FLAG"), QStringLiteral("1"))
            .Set(QStringLiteral("DRAFT_FLAG"), QStringLiteral("0"))
            .Set(QStringLiteral("MFOLDER"), QStringLiteral("Outbox"))
            .Set(QStringLiteral("SENDER_FLAG"), QStringLiteral("FAILED"))
            .Set(QStringLiteral("OV_USER"), owner)
            .Set(QStringLiteral("OV_POS"), position)
            .Literal(QStringLiteral("MDATE"), DateLiteral(session, WorkflowToday()))
            .Literal(QStringLiteral("MTIME"), TimeLiteral(session, WorkflowTimeOfDay()))
            .Set(QStringLiteral("MAIL_FROM"), message.from)
            .Set(QStringLiteral("SUBJECT"), message.subject.left(99))
            .Insert(session, QStringLiteral("OV_MAIL"));
        transaction.Commit();
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("The waiting mail %1 has no Outbox row: %2").arg(fileName, ExceptionMessage(e)));
    }
}

}  // namespace

// Takes what stands between the first underscore and the next dot, and accepts digits only. In
// "MailOut_12.INI" the underscore is at 7 and the dot at 10, so two characters from position 8
// give "12"; "MailOut_ab.INI" gives an empty text. Without a dot the rest of the name is taken.
QString MailOutAccount(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore < 0)
        return {};
    const qsizetype dot = name.indexOf(u'.', underscore + 1);
    const QString account = name.mid(underscore + 1, dot < 0 ? -1 : dot - underscore - 1).trimmed();
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return digits.match(account).hasMatch() ? account : QString();
}

// Answers the key of the mail's document. With a `documentKey` the mail stored under it is written
// anew and its row updated; without one, document and row are new. `userKey` is saved as
// SCHED_USER and goes into the file if it has to wait for a retry.
QString ServerSendMail(const QString& path, const QString& documentKey, TZThread& session, const QString& userKey)
{
    const QString account = MailOutAccount(path);
    if (account.isEmpty())
        throw Exception(QStringLiteral("The outgoing mail %1 names no account").arg(QFileInfo(path).fileName()));
    const ServiceRow row =
        QueryRows(&session, QStringLiteral("SELECT * FROM OV_MAIL_POP3 WHERE (OV_MAIL_POP3=:A)"), {account}).value(0);
    const QString owner = row.value(QStringLiteral("OV_USER"));

    OutgoingMessage message;
    message.subject = option(path, "SUBJECT");
    message.from = option(path, "FROM");
    message.to = recipients(option(path, "TO"));
    message.cc = recipients(option(path, "CC"));
    const QString process = option(path, "PROCESS");
    const QString draftFlag = option(path, "DRAFT_FLAG");
    const QString scheduleFlag = option(path, "SCHED_FLAG");
    const QString campaign = option(path, "CAMPAIGN_ID");
    const double scheduleDay = option(path, "SCHED_DATE").toDouble();
    // "1" is a draft, an empty flag or "0" is a mail to send. With another value both are false:
    // the mail is stored and filed, but neither sent nor treated as a draft.
    const bool draft = draftFlag == u"1";
    const bool send = draftFlag.isEmpty() || draftFlag == u"0";
    QStringList lines;
    // Reads back what WriteMailOutValue split up. The count decides, so BODY<i> keys beyond it are
    // ignored, and a missing count gives an empty body.
    const int bodyLines = option(path, "BODYLINES").toInt();
    for (int i = 0; i < bodyLines; ++i)
        lines << ReadIniValue(path, QStringLiteral("OPTIONS"), QStringLiteral("BODY%1").arg(i));
    QStringList attachmentIds;
    const int attachments = option(path, "NUMATT").toInt();
    for (int i = 0; i < attachments; ++i) {
        const QString id = ReadIniValue(path, QStringLiteral("OPTIONS"), QStringLiteral("ATT_ID%1").arg(i)).trimmed();
        // An empty or "0" entry is passed over without ending the list, so ATT_ID0 "0" and ATT_ID1
        // "7" still attach document 7.
        if (!IsMailKey(id))
            continue;
        attachmentIds << id;
        message.attachments << documentFile(session, id);
    }
    message.html = lines.join(QStringLiteral("\r\n"));
    // A draft keeps its references to document pictures as they were written and gets no inline
    // parts.
    if (!draft)
        message.html = embedDocumentPictures(session, message.html, message.inlineParts);
    QString messageId;
    // Built once: the bytes stored as the document are the ones sent, and `messageId` is the id
    // recorded for them in SENT_MSGID.
    const QByteArray bytes = BuildMimeMessage(message, &messageId);
    // Before the transaction: a failed send must not put a password moved out back in the clear.
    const QString password = send ? AccountLoginPassword(session, account, QStringLiteral("SMTP_PASS"), MailLogin::Smtp,
                                                         row.value(QStringLiteral("SMTP_PASS")))
                                  : QString();

    TSessionTransaction transaction(&session);
    const QString document =
        StoreDocumentFile(session, QStringLiteral("Mail%1.eml").arg(account), documentKey, bytes, owner);
    // Only a failure from here on can move the file to the retry folder; what is raised earlier
    // leaves it where it was.
    try {
        if (draft) {
            const QString folder = ResolvePath(
                JoinPath(session.Application->DocumentsFolder, QStringLiteral("OrvoDocuments/DOC") + document));
            // QFile::copy does not overwrite, so the copy from an earlier save of the draft has to
            // go first.
            QFile::remove(JoinPath(folder, QStringLiteral("MAIL.INI")));
            if (!QFile::copy(path, JoinPath(folder, QStringLiteral("MAIL.INI"))))
                throw Exception(QStringLiteral("The draft's copy could not be kept"));
        }
        // Mail that is not sent ties its attachments to its own document and to no contact. For a
        // sent mail this waits until the recipients' contacts are known.
        if (!send) {
            relateAttachments(session, document, attachmentIds, QString(), QString());
        } else {
            SmtpServer server;
            const MailSettings settings = ReadMailSettings(session);
            server.host = row.value(QStringLiteral("SMTP_HOST"));
            server.port = row.value(QStringLiteral("SMTP_PORT")).toInt();
            server.user = row.value(QStringLiteral("SMTP_USER"));
            server.password = password;
            server.implicitTls = row.value(QStringLiteral("SMTP_SSL_FLAG")) == u"1";
            // Encryption is required unless the settings allow this account clear text.
            server.requireTls = !settings.AllowsClearText(account);
            if (!server.implicitTls && !server.requireTls)
                TraceClearTextMail(account, QStringLiteral("may send through"), server.host);
            server.caFile = settings.tls.caFile;
            // To and Cc recipients both go into the envelope, as it is the envelope and not the
            // headers that decides on delivery.
            QStringList envelope;
            for (const QString& r : message.to + message.cc)
                envelope << AngleAddress(r);
            const SmtpOutcome outcome = SmtpSendMessage(server, AngleAddress(message.from), envelope, bytes);
            if (!outcome.accepted) {
                // The server's reason goes to the log only; the caller gets the fixed text raised
                // next.
                LogTrace(outcome.error);
                throw MailError(QStringLiteral("mail does not send!"));
            }
        }

        const QString sender = MailAddressKey(session, AngleAddress(message.from));
        // A stored document without a mail row leaves this empty, and the mail is then inserted
        // like a new one.
        QString mail =
            IsMailKey(documentKey)
                ? QueryValue(&session, QStringLiteral("SELECT OV_MAIL FROM OV_MAIL WHERE (OV_DOC=:D)"), {document})
                : QString();
        // MSGID holds the document's key here. The Message-ID that went out is in SENT_MSGID,
        // which SentMailToAddress compares with the ids a bounce or reply names; it stays empty
        // for a mail that was not sent.
        RowWrite write;
        write.Set(QStringLiteral("MSGID"), document)
            .Set(QStringLiteral("OV_MAIL_POP3_MBOX"), QString())
            .Set(QStringLiteral("READ_FLAG"), QStringLiteral("0"))
            .Set(QStringLiteral("OUT_FLAG"), draft ? QStringLiteral("0") : QStringLiteral("1"))
            .Set(QStringLiteral("MFOLDER"), draft ? QStringLiteral("Drafts") : QStringLiteral("Send Items"))
            .Set(QStringLiteral("DRAFT_FLAG"), draft ? QStringLiteral("1") : QStringLiteral("0"))
            .Set(QStringLiteral("OV_MAILCAMP"), campaign)
            .Set(QStringLiteral("OV_PROCESS"), process)
            .Set(QStringLiteral("OV_USER"), owner)
            .Set(QStringLiteral("OV_POS"), row.value(QStringLiteral("OV_POS")))
            .Set(QStringLiteral("OV_DOC"), document)
            .Literal(QStringLiteral("MDATE"), DateLiteral(session, WorkflowToday()))
            .Literal(QStringLiteral("MTIME"), TimeLiteral(session, WorkflowTimeOfDay()))
            .Set(QStringLiteral("MAIL_FROM"), message.from)
            .Set(QStringLiteral("SUBJECT"), message.subject.left(99))
            .Set(QStringLiteral("ATT_FLAG"), attachmentIds.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"))
            .Set(QStringLiteral("SCHEDULED_FLAG"), scheduleFlag)
            .Set(QStringLiteral("SENT_MSGID"), send ? messageId : QString())
            .Set(QStringLiteral("SCHED_USER"), userKey);
        // SCHED_DATE is a day number whose fraction is cut off: 45000.75 gives day 45000. A
        // missing, unreadable or zero value gives today. Without the flag SDATE is not written.
        if (scheduleFlag == u"1")
            write.Literal(QStringLiteral("SDATE"),
                          DateLiteral(session, scheduleDay > 0 ? std::floor(scheduleDay) : WorkflowToday()));
        if (IsMailKey(mail)) {
            write.Update(session, QStringLiteral("OV_MAIL"), QStringLiteral("OV_MAIL"), mail);
        } else {
            write.Insert(session, QStringLiteral("OV_MAIL"));
            // Has to follow the insert directly, before another row is written; the address rows
            // below need this key.
            mail = LastInsertedKey(&session);
        }
        // Written anew each time, so an updated mail does not keep recipients that were since
        // taken out.
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_MAIL_ADDR WHERE (OV_MAIL=:M)"), {mail});
        // `address` is a key of OV_MAILADDRESS, not the address text. `own` is set for the
        // sender's row alone.
        const auto addressRow = [&](const QString& address, const char* type, bool own) {
            RowWrite()
                .Set(QStringLiteral("OV_MAIL"), mail)
                .Set(QStringLiteral("OV_MAILADDRESS"), address)
                .Set(QStringLiteral("MTYPE"), QString::fromLatin1(type))
                .Set(QStringLiteral("MBOX_FLAG"), own ? QStringLiteral("1") : QStringLiteral("0"))
                .Insert(session, QStringLiteral("OV_MAIL_ADDR"));
        };
        addressRow(sender, "FROM", true);
        // Becomes true once the loop has tied the attachments, so that they are not left without
        // ties when there is no To recipient.
        bool tied = false;
        for (const QString& r : message.to) {
            const QString key = MailAddressKey(session, AngleAddress(r));
            addressRow(key, "TO", false);
            const QList<ServiceRow> ties = QueryRows(
                &session,
                QStringLiteral("SELECT OV_CONTACT_MAILADDR, OV_CONTACT, OV_BUSINESS FROM OV_CONTACT_MAILADDR WHERE "
                               "(OV_MAILADDRESS=:A)"),
                {key});
            for (const ServiceRow& tie : ties)
                RowWrite()
                    .Literal(QStringLiteral("SMDATE"), DateLiteral(session, WorkflowToday()))
                    .Update(session, QStringLiteral("OV_CONTACT_MAILADDR"), QStringLiteral("OV_CONTACT_MAILADDR"),
                            tie.value(QStringLiteral("OV_CONTACT_MAILADDR")));
            // A mail that was not sent gets its address rows but no "Outbound Mail" tie; its
            // attachments were tied further up.
            if (!send)
                continue;
            // An address without a tie gives two empty keys, and its attachments are then tied to
            // the mail's document only.
            const QString contact = ties.isEmpty() ? QString() : ties.last().value(QStringLiteral("OV_CONTACT"));
            const QString business = ties.isEmpty() ? QString() : ties.last().value(QStringLiteral("OV_BUSINESS"));
            if (IsMailKey(contact)) {
                RelateMailDocument(session, document, QStringLiteral("OV_CONTACT"), contact,
                                   QStringLiteral("Outbound Mail"), true);
                if (IsMailKey(business))
                    RelateMailDocument(session, document, QStringLiteral("OV_BUSINESS"), business,
                                       QStringLiteral("Outbound Mail"));
            }
            relateAttachments(session, document, attachmentIds, contact, business);
            tied = true;
        }
        // The case of a mail sent to Cc recipients only: the loop above did not run, so the
        // attachments are tied here.
        if (send && !tied)
            relateAttachments(session, document, attachmentIds, QString(), QString());
        // Cc recipients get an address row, but neither their contact nor their business is tied
        // to the mail.
        for (const QString& r : message.cc)
            addressRow(MailAddressKey(session, AngleAddress(r)), "CC", false);
        // A retry that succeeds removes its Outbox row in the same transaction that files the sent
        // mail, so the two change places together.
        if (inRetryFolder(session, path))
            ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_MAIL WHERE (MSGID=:M)"),
                             {waitingMailId(QFileInfo(path).fileName())});
        transaction.Commit();
    } catch (...) {
        transaction.Rollback();
        // The rollback covers the rows, not the files. A document made by this call loses its
        // folder, while that of an existing document stays, because the mail was there before.
        if (!IsMailKey(documentKey))
            QDir(ResolvePath(
                     JoinPath(session.Application->DocumentsFolder, QStringLiteral("OrvoDocuments/DOC") + document)))
                .removeRecursively();
        LogTrace(QStringLiteral("MAIL FAILED TO BE SENDED!"));
        // The file is moved whether or not the mail was to be sent, because keepForRetry runs
        // before `send` is tested; only a mail to send gets an Outbox row.
        if (const QString waiting = keepForRetry(session, path, userKey); !waiting.isEmpty() && send)
            recordWaitingMail(session, waiting, message, owner, row.value(QStringLiteral("OV_POS")));
        // Passed on so that the caller learns of the failure and RetryMailOutbox does not count
        // the file as sent.
        throw;
    }
    // Handed over: the outgoing file has done its work.
    QFile::remove(path);
    return document;
}

// Puts each waiting file through one more attempt and answers how many went through. One that
// fails stays in the folder for a later pass.
int RetryMailOutbox(TZThread& session)
{
    if (!session.Application || session.Application->ResourceFolder.isEmpty())
        return 0;
    const QDir outbox(retryFolder(session));
    int sent = 0;
    // QDir::Time sorts the newest first, so Reversed starts with the file that has waited longest.
    // The list is read once before the loop, so a file that fails is not tried twice in one pass.
    for (const QFileInfo& file : outbox.entryInfoList({QStringLiteral("*.INI"), QStringLiteral("*.ini")},
                                                      QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed)) {
        try {
            // The empty document key makes a retry store its mail as a new document. The user is
            // the one keepForRetry wrote into the file.
            ServerSendMail(file.absoluteFilePath(), QString(), session,
                           ReadIniValue(file.absoluteFilePath(), QStringLiteral("OPTIONS"), kWaitingUser).trimmed());
            ++sent;
        } catch (const std::exception& e) {
            // Caught for each file by itself, so one bad mail does not hold up those behind it.
            LogTrace(QStringLiteral("The outgoing mail %1 waits for the next pass: %2")
                         .arg(file.fileName(), ExceptionMessage(e)));
        }
    }
    return sent;
}

}  // namespace zentra
