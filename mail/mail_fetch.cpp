#include "mail/mail_fetch.h"

#include "agents/workflow_sql.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/mail_account_secrets.h"
#include "mail/bounce_report.h"
#include "mail/data_collection_reply.h"
#include "mail/imap_session.h"
#include "mail/mail_names.h"
#include "mail/mail_rows.h"
#include "mail/mail_settings.h"
#include "mail/mime_message.h"
#include "mail/word_form_import.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "services/file_transfer.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMutex>
#include <QSet>
#include <QTime>
#include <QWaitCondition>

#include <thread>

namespace zentra {

namespace {

// The most messages, and bytes of them, one fetch command asks for: fewer round trips,
// while a mailbox of large attachments is never held in memory at once (a message larger
// than the bound comes alone).
constexpr int kMessagesPerFetch = 50;
constexpr qint64 kBytesPerFetch = 16LL * 1024 * 1024;

// The longest a user's "Get Mail" waits for the server's own pass over the same account.
constexpr int kWaitForRunningFetchMs = 120000;

// The accounts being fetched now: the scheduler's pass skips one being fetched, a user's fetch
// of one account waits for it to end (or the user would see nothing new until the next look).
QMutex& busyLock()
{
    static QMutex lock;
    return lock;
}
QWaitCondition& accountFreed()
{
    static QWaitCondition freed;
    return freed;
}
QSet<QString>& busyAccounts()
{
    static QSet<QString> accounts;
    return accounts;
}

class AccountClaim {
public:
    AccountClaim(QString key, bool waitIfBusy) : m_key(std::move(key))
    {
        QMutexLocker locker(&busyLock());
        const QDeadlineTimer deadline(waitIfBusy ? kWaitForRunningFetchMs : 0);
        while (busyAccounts().contains(m_key) && !deadline.hasExpired())
            accountFreed().wait(&busyLock(), deadline);
        m_claimed = !busyAccounts().contains(m_key);
        if (m_claimed)
            busyAccounts().insert(m_key);
    }
    ~AccountClaim()
    {
        if (!m_claimed)
            return;
        QMutexLocker locker(&busyLock());
        busyAccounts().remove(m_key);
        accountFreed().wakeAll();
    }
    bool Claimed() const { return m_claimed; }

private:
    QString m_key;
    bool m_claimed = false;
};

// Each batch's document files go to the disk while the next batch is fetched and filed:
// a sync waits on the disk, not on us. One sync runs at a time, and the pass ends only
// when the last has, so a crash during a pass loses at most two batches' files (their
// mail stays on the server).
class BatchSync {
public:
    explicit BatchSync(TZThread& session) : m_session(session) {}
    ~BatchSync() { Wait(); }
    BatchSync(const BatchSync&) = delete;
    BatchSync& operator=(const BatchSync&) = delete;
    void Start()
    {
        Wait();
        m_running = std::thread([this] { SyncDocumentFiles(m_session); });
    }
    void Wait()
    {
        if (m_running.joinable())
            m_running.join();
    }

private:
    TZThread& m_session;
    std::thread m_running;
};

QString trimmedSubject(const QString& subject)
{
    return subject.left(99);
}

QString storeDocument(TZThread& session, const QString& name, const QByteArray& bytes, const QString& owner,
                      QStringList& stored)
{
    // Synced a batch at a time (below) rather than one sync a message: the mail stays on its
    // server, so a crash loses at most what one batch stored.
    const QString key = StoreDocumentFile(session, name, QString(), bytes, owner, DocumentSync::Later);
    if (!IsMailKey(key))
        throw Exception(QStringLiteral("Document is not inserted in SendFileToServerEx"));
    stored << key;
    return key;
}

// Ties the mail document to the sender's contact and business, and stores each attachment
// as a document of its own, tied to the mail and to them. Answers the tie to the contact.
QString relateInboundMail(TZThread& session, const MimeMessage& message, const QString& document,
                          const QString& contact, const QString& business, const QString& owner, QStringList& stored)
{
    QString contactTie;
    if (IsMailKey(contact)) {
        contactTie = RelateMailDocument(session, document, QStringLiteral("OV_CONTACT"), contact,
                                        QStringLiteral("Inbound Mail"), true);
        if (IsMailKey(business))
            RelateMailDocument(session, document, QStringLiteral("OV_BUSINESS"), business,
                               QStringLiteral("Inbound Mail"), false);
    }
    for (const MailAttachment& attachment : message.Attachments()) {
        const QString key =
            storeDocument(session, SafeAttachmentName(attachment.fileName), attachment.bytes, owner, stored);
        RelateMailDocument(session, key, QStringLiteral("OV_DOC"), document, QStringLiteral("Att File"), false);
        if (IsMailKey(contact)) {
            RelateMailDocument(session, key, QStringLiteral("OV_CONTACT"), contact, QStringLiteral("Att File"), false);
            if (IsMailKey(business))
                ImportWordFormAttachment(session,
                                         RelateMailDocument(session, key, QStringLiteral("OV_BUSINESS"), business,
                                                            QStringLiteral("Att File"), false),
                                         SafeAttachmentName(attachment.fileName), key, contact, business);
        }
    }
    return contactTie;
}

// Removes the folders of documents whose rows a rollback took away.
void removeDocumentFiles(TZThread& session, const QStringList& documents)
{
    if (!session.Application || session.Application->DocumentsFolder.isEmpty())
        return;
    for (const QString& key : documents)
        QDir(ResolvePath(JoinPath(session.Application->DocumentsFolder, QStringLiteral("OrvoDocuments/DOC") + key)))
            .removeRecursively();
}

void fetchMailbox(ImapSession& imap, const QString& name, const MailboxOfAccount& box, const QString& filter,
                  TZThread& session, MailFetchCount& count)
{
    try {
        imap.Examine(name);
    } catch (const MailError& e) {
        LogTrace(QStringLiteral("get mail pos (5)"));
        LogTrace(QString::fromUtf8(e.what()));
        return;
    }
    const QString criterion = MailSearchCriterion(filter, QDate::currentDate());
    if (criterion.isEmpty())
        return;  // a filter of no known kind asks for nothing
    if (criterion.startsWith(u"SENTSINCE"))
        LogTrace(QStringLiteral("MAIL FILTER = ") + criterion);
    QList<qint64> uids;
    QHash<qint64, ImapMessageHead> heads;
    try {
        uids = imap.UidSearch(criterion);
        heads = imap.UidMessageHeads(uids);
    } catch (const MailError& e) {
        LogTrace(QStringLiteral("get mail pos (6)"));
        LogTrace(QString::fromUtf8(e.what()));
        return;
    }
    // Only what is not stored is fetched, several messages a command: one round trip each
    // would cost more than the filing.
    QList<QList<qint64>> batches;
    qint64 batchBytes = 0;
    QSet<QString> queued;  // a Message-ID twice in the mailbox is stored once
    for (const qint64 uid : uids) {
        const ImapMessageHead head = heads.value(uid);
        const QString messageId = head.messageId.trimmed();
        if (messageId.isEmpty() || queued.contains(messageId)
            || IsMailKey(
                QueryValue(&session, QStringLiteral("SELECT OV_MAIL FROM OV_MAIL WHERE (MSGID=:M)"), {messageId}))) {
            ++count.skipped;
            continue;
        }
        queued.insert(messageId);
        if (batches.isEmpty() || batches.last().size() >= kMessagesPerFetch
            || batchBytes + head.size > kBytesPerFetch) {
            batches.append(QList<qint64>());
            batchBytes = 0;
        }
        batches.last() << uid;
        batchBytes += head.size;
    }
    BatchSync sync(session);
    if (!batches.isEmpty())
        imap.AskUidFetch(batches.first());
    for (qsizetype b = 0; b < batches.size(); ++b) {
        const QList<qint64>& batch = batches[b];
        QHash<qint64, QByteArray> bodies;
        try {
            bodies = imap.ReceiveUidFetch();
            // The server reads and sends the next batch while this one is filed; one batch
            // waits in memory at a time, the next one in the connection.
            if (b + 1 < batches.size())
                imap.AskUidFetch(batches[b + 1]);
        } catch (const MailError& e) {
            LogTrace(QStringLiteral("get mail pos (7)"));
            LogTrace(QString::fromUtf8(e.what()));
            count.failed += int(batch.size());
            return;  // the connection is in no state for more; the next pass fetches the rest
        }
        for (const qint64 uid : batch) {
            const QString messageId = heads.value(uid).messageId.trimmed();
            QStringList stored;
            MimeMessage message;
            try {
                message = MimeMessage::Parse(bodies.take(uid));
                if (message.Header(QStringLiteral("Message-ID")).trimmed() != messageId)
                    throw Exception(QStringLiteral("the message changed between its header and its body"));
                TSessionTransaction transaction(&session);
                LogTrace(QStringLiteral("InsertMailToDatabase 1 : ") + messageId);
                InsertMailToDatabase(message, box, session, stored);
                LogTrace(QStringLiteral("InsertMailToDatabase 2 : ") + messageId);
                transaction.Commit();
                ++count.stored;
            } catch (const std::exception& e) {
                removeDocumentFiles(session, stored);
                LogTrace(QStringLiteral("InsertMailToDatabase : MAIL FAILED TO BE DOWNLOADED! ")
                         + message.From().address);
                LogError(e);
                ++count.failed;
            }
        }
        sync.Start();
    }
    sync.Wait();
    LogTrace(QStringLiteral("MAILS PROCESSED FOR (%1)").arg(name));
}

void fetchAccount(const ServiceRow& account, const QString& filter, const MailSettings& settings, TZThread& session,
                  MailFetchCount& count, bool waitIfBusy)
{
    const QString key = account.value(QStringLiteral("OV_MAIL_POP3"));
    const AccountClaim claim(key, waitIfBusy);
    if (!claim.Claimed()) {
        LogTrace(QStringLiteral("get mail: the account %1 is being fetched already").arg(key));
        return;
    }
    const bool ssl = account.value(QStringLiteral("SSL_FLAG")) == u"1";
    int port = account.value(QStringLiteral("POP3_PORT")).toInt();
    if (port <= 0)
        port = ssl ? 993 : 143;
    const MailSecurity security = ssl                             ? MailSecurity::Tls
                                  : settings.AllowsClearText(key) ? MailSecurity::StartTlsIfOffered
                                                                  : MailSecurity::StartTls;
    std::unique_ptr<ImapSession> imap = MakeImapClient(settings.tls);
    int step = 2;
    try {
        const QString host = account.value(QStringLiteral("POP3_HOST"));
        imap->Connect(host, port, security);
        if (!imap->Encrypted())
            TraceClearTextMail(key, QStringLiteral("logs in to"), host);
        step = 3;
        imap->Login(account.value(QStringLiteral("POP3_USER")),
                    AccountLoginPassword(session, key, QStringLiteral("POP3_PASS"), MailLogin::Imap,
                                         account.value(QStringLiteral("POP3_PASS"))));
        step = 4;
        const QStringList mailboxes = imap->List(QString(), QStringLiteral("*"));
        for (const QString& name : mailboxes) {
            const QList<ServiceRow> rows = QueryRows(
                &session,
                QStringLiteral("SELECT OV_MAIL_POP3_MBOX, SYNCH_FLAG, IN_FLAG, OUT_FLAG FROM OV_MAIL_POP3_MBOX "
                               "WHERE (MBNAME=:N) AND (OV_MAIL_POP3=:A)"),
                {name, key});
            const ServiceRow row = rows.value(0);
            if (!IsMailKey(row.value(QStringLiteral("OV_MAIL_POP3_MBOX")))) {
                RowWrite()
                    .Set(QStringLiteral("OV_MAIL_POP3"), key)
                    .Set(QStringLiteral("MBNAME"), name)
                    .Set(QStringLiteral("SYNCH_FLAG"), QStringLiteral("0"))
                    .Insert(session, QStringLiteral("OV_MAIL_POP3_MBOX"));
                continue;  // a new mailbox waits until somebody switches it on
            }
            if (row.value(QStringLiteral("SYNCH_FLAG")) != u"1")
                continue;
            const MailboxOfAccount box{
                row.value(QStringLiteral("OV_MAIL_POP3_MBOX")), key,
                account.value(QStringLiteral("OV_USER")),       account.value(QStringLiteral("OV_POS")),
                row.value(QStringLiteral("IN_FLAG")),           row.value(QStringLiteral("OUT_FLAG"))};
            fetchMailbox(*imap, name, box, filter, session, count);
        }
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("get mail pos (%1)").arg(step));
        LogTrace(ExceptionMessage(e));
    }
    imap->Logout();
}

}  // namespace

MailFetchCount ServerGetMail(const QString& accountKey, const QString& filter, TZThread& session)
{
    MailFetchCount count;
    LogTrace(QStringLiteral("GET MAIL 1 = ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    if (GetAppParam(session.Application, QStringLiteral("OV_USEMAILMANAGER")) == u"FALSE")
        return count;
    QList<ServiceRow> accounts;
    try {
        accounts = accountKey.trimmed().isEmpty()
                       ? QueryRows(&session, QStringLiteral("SELECT * FROM OV_MAIL_POP3"))
                       : QueryRows(&session, QStringLiteral("SELECT * FROM OV_MAIL_POP3 WHERE (OV_MAIL_POP3=:A)"),
                                   {accountKey.trimmed()});
    } catch (const std::exception&) {
        // A database without the mail tables has no mail to fetch.
        LogTrace(QStringLiteral("get mail: the mail accounts cannot be read"));
        return count;
    }
    const MailSettings settings = ReadMailSettings(session);
    for (const ServiceRow& account : accounts)
        fetchAccount(account, filter, settings, session, count, !accountKey.trimmed().isEmpty());
    LogTrace(QStringLiteral("GET MAIL 2 = ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    return count;
}

QString InsertMailToDatabase(const MimeMessage& message, const MailboxOfAccount& box, TZThread& session,
                             QStringList& storedDocuments)
{
    // 1. The sender, known or new, with his contact and business.
    const MailRecipient sender = message.From();
    const QList<ServiceRow> senderRows =
        QueryRows(&session, QStringLiteral("SELECT OV_MAILADDRESS, BLOCK_FLAG FROM OV_MAILADDRESS WHERE (MADDRESS=:A)"),
                  {sender.address});
    QString senderKey = senderRows.value(0).value(QStringLiteral("OV_MAILADDRESS"));
    // Blocked for everybody, or by the account's own user.
    const bool blocked = senderRows.value(0).value(QStringLiteral("BLOCK_FLAG")) == u"1"
                         || (IsMailKey(senderKey) && IsMailKey(box.user)
                             && IsMailKey(QueryValue(&session,
                                                     QStringLiteral("SELECT OV_MAILADDRESS_BLOCK FROM "
                                                                    "OV_MAILADDRESS_BLOCK WHERE (OV_MAILADDRESS = :A) "
                                                                    "AND (OV_USER = :U)"),
                                                     {senderKey, box.user})));
    QString contact, business;
    if (!IsMailKey(senderKey)) {
        senderKey = MailAddressKey(session, sender.address, sender.name);
    } else {
        const ServiceRow tie = QueryRows(&session,
                                         QStringLiteral("SELECT OV_CONTACT, OV_BUSINESS FROM OV_CONTACT_MAILADDR WHERE "
                                                        "((OV_CONTACT Is Not Null) AND (OV_MAILADDRESS=:A))"),
                                         {senderKey})
                                   .value(0);
        contact = tie.value(QStringLiteral("OV_CONTACT"));
        business = tie.value(QStringLiteral("OV_BUSINESS"));
    }
    // 2. The recipients, in the message's order.
    QStringList to, cc;
    for (const MailRecipient& r : message.To())
        to << MailAddressKey(session, r.address, r.name);
    for (const MailRecipient& r : message.Cc())
        cc << MailAddressKey(session, r.address, r.name);

    // 3., 4. The message and its attachments as documents, tied to the sender.
    const QString document =
        storeDocument(session, QStringLiteral("Mail.eml"), message.Raw(), box.user, storedDocuments);
    const QString contactTie =
        relateInboundMail(session, message, document, contact, business, box.user, storedDocuments);

    // 5. Bounces, in incoming mailboxes only.
    QString bouncedFlag, bounceType, bouncedAddress;
    if (box.inFlag == u"1") {
        const BounceReport bounce = ClassifyBounce(message);
        bouncedFlag = QStringLiteral("0");
        if (bounce.type != BounceType::None && !bounce.address.isEmpty()) {
            const QString address =
                QueryValue(&session, QStringLiteral("SELECT OV_MAILADDRESS FROM OV_MAILADDRESS WHERE (MADDRESS=:A)"),
                           {bounce.address});
            // Believed only about a mail the office sent to that address: anybody can write a
            // report-shaped mail, and it would end a contact's tie.
            if (IsMailKey(address) && SentMailToAddress(session, bounce.originalMessageId, address)) {
                bouncedFlag = QStringLiteral("1");
                bounceType = QString::number(static_cast<int>(bounce.type));
                bouncedAddress = address;
            } else {
                LogTrace(QStringLiteral("The bounce %1 names no mail sent to %2; filed as a mail")
                             .arg(message.Header(QStringLiteral("Message-ID")), bounce.address));
            }
        }
    }

    // 6. The mail's row.
    QString folder;
    if (box.inFlag == u"1")
        folder = blocked ? QStringLiteral("Junk") : QStringLiteral("Inbox");
    else if (box.outFlag == u"1")
        folder = QStringLiteral("Send Items");
    RowWrite()
        .Set(QStringLiteral("MSGID"), message.Header(QStringLiteral("Message-ID")).trimmed())
        .Set(QStringLiteral("OV_MAIL_POP3_MBOX"), box.mailbox)
        .Set(QStringLiteral("IN_FLAG"), box.inFlag)
        .Set(QStringLiteral("OUT_FLAG"), box.outFlag)
        .Set(QStringLiteral("READ_FLAG"), QStringLiteral("0"))
        .Literal(QStringLiteral("MDATE"), DateLiteral(session, WorkflowToday()))
        .Literal(QStringLiteral("MTIME"), TimeLiteral(session, WorkflowTimeOfDay()))
        .Set(QStringLiteral("MAIL_FROM"), message.FromText())
        .Set(QStringLiteral("SUBJECT"), trimmedSubject(message.Subject()))
        .Set(QStringLiteral("OV_USER"), box.user)
        .Set(QStringLiteral("OV_POS"), box.position)
        .Set(QStringLiteral("OV_DOC"), document)
        .Set(QStringLiteral("DRAFT_FLAG"), QStringLiteral("0"))
        .Set(QStringLiteral("ATT_FLAG"), message.Attachments().isEmpty() ? QStringLiteral("0") : QStringLiteral("1"))
        .Set(QStringLiteral("MFOLDER"), folder)
        .Set(QStringLiteral("SENDER_FLAG"), message.Header(QStringLiteral("X-Priority")))
        .Set(QStringLiteral("BOUNCED_FLAG"), bouncedFlag)
        .Set(QStringLiteral("OV_MAILBOUNCETYPE"), bounceType)
        .Set(QStringLiteral("BOUNCED_ADDR"), bouncedAddress)
        .Insert(session, QStringLiteral("OV_MAIL"));
    const QString mail = LastInsertedKey(&session);

    // 7. The bounced address remembers the report; a hard bounce may end its contact tie.
    if (bouncedFlag == u"1" && IsMailKey(bouncedAddress)) {
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_MAILADDRESS SET OV_MAIL_BOUNCED=:M WHERE (OV_MAILADDRESS=:A)"),
                         {mail, bouncedAddress});
        if (bounceType == u"1"
            && GetAppParam(session.Application, QStringLiteral("OV_MAIL_AUTOCLEARHARDBOUNCED")) == u"TRUE") {
            const QString tie = QueryValue(
                &session,
                QStringLiteral("SELECT OV_CONTACT_MAILADDR FROM OV_CONTACT_MAILADDR WHERE (OV_MAILADDRESS=:A)"),
                {bouncedAddress});
            if (IsMailKey(tie))
                ExecuteStatement(
                    &session,
                    QStringLiteral("UPDATE OV_CONTACT_MAILADDR SET ACTIVE_FLAG='0' WHERE (OV_CONTACT_MAILADDR=:T)"),
                    {tie});
        }
    }

    // 8., 9. The addresses, the account's own marked on the recipients' rows.
    const QString own = QueryValue(
        &session, QStringLiteral("SELECT POP3_USER FROM OV_MAIL_POP3 WHERE (OV_MAIL_POP3=:A)"), {box.account});
    const QString ownKey =
        own.isEmpty()
            ? QString()
            : QueryValue(&session, QStringLiteral("SELECT OV_MAILADDRESS FROM OV_MAILADDRESS WHERE (MADDRESS=:A)"),
                         {own});
    const auto addressRow = [&](const QString& address, const QString& type, bool own) {
        RowWrite()
            .Set(QStringLiteral("OV_MAIL"), mail)
            .Set(QStringLiteral("OV_MAILADDRESS"), address)
            .Set(QStringLiteral("MTYPE"), type)
            .Set(QStringLiteral("MBOX_FLAG"), own ? QStringLiteral("1") : QStringLiteral("0"))
            .Insert(session, QStringLiteral("OV_MAIL_ADDR"));
    };
    addressRow(senderKey, QStringLiteral("FROM"), false);
    for (const QString& key : to)
        addressRow(key, QStringLiteral("TO"), IsMailKey(ownKey) && key == ownKey);
    for (const QString& key : cc)
        addressRow(key, QStringLiteral("CC"), IsMailKey(ownKey) && key == ownKey);
    // 10. A reply to a data collection writes its answers back; a reply that cannot be
    // written does not keep the mail from being stored (it would be fetched on every pass).
    if (box.inFlag == u"1") {
        try {
            ProcessDataCollectReply(message, contactTie, session);
        } catch (const std::exception& e) {
            LogTrace(QStringLiteral("The data-collection reply %1 was not written: %2")
                         .arg(message.Header(QStringLiteral("Message-ID")), ExceptionMessage(e)));
        }
    }
    return mail;
}

}  // namespace zentra
