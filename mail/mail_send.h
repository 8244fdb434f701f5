#pragma once
// The server's sending of a mail a client, a script or the scheduler handed over as an
// outgoing-mail file ("MailOut_<account>.INI", section "OPTIONS": SUBJECT, FROM, TO and CC
// ";"-separated with at most 100 items each, PROCESS, DRAFT_FLAG, SCHED_FLAG, SCHED_DATE,
// CAMPAIGN_ID, NUMATT with ATT_ID<i>, BODYLINES with BODY<i>). The message is built
// (mail/mime_builder.h), stored as the document "Mail<account>.eml" (the given document's
// file replaced, else a new one), sent through the account's SMTP server unless it is a
// draft ("DRAFT_FLAG" "1", kept with its file as "MAIL.INI") or held ("DRAFT_FLAG" another
// value than "0"), and recorded in OV_MAIL with its addresses and its ties to the
// recipients' contacts and businesses — all in one transaction.
//
// The outgoing-mail file is removed only once the server accepted the message (or the
// draft is stored): a refused recipient or an unreachable server rolls everything back,
// moves the file into MAILOUTBOX\RETRY (a folder only the server writes) and raises, so the
// scheduler's next pass (RetryMailOutbox) sends it again and the mail is never recorded as
// sent before it was. While it waits, a row of OV_MAIL in the folder "Outbox" (SENDER_FLAG
// "FAILED", MSGID "outbox:<file>") shows it to the account's owner; the send that succeeds
// removes it. Attachments are documents the account's owner may read; a picture of the body
// ("src=" of a document link "doc://<key>", or "cid:zentra-doc-<key>") travels as an inline
// part; a "file://" source is never read from the server's disk.

#include <QString>

namespace zentra {

class TZThread;

// The account id a file name carries: the text between its first "_" and the next ".";
// empty when it carries none.
QString MailOutAccount(const QString& fileName);

// Sends or stores the file's mail for the user of the network `userKey` (recorded as the
// mail's SCHED_USER: a draft or scheduled mail goes out later with his rights; empty for the
// hosting instance's own); answers the mail's document key. Raises when it could not. The
// user's rights are the caller's to check (mail/outgoing_mail_rights.h).
QString ServerSendMail(const QString& path, const QString& documentKey, TZThread& session, const QString& userKey = {});

// Sends every outgoing-mail file waiting in MAILOUTBOX\RETRY, oldest first; answers how
// many were sent.
int RetryMailOutbox(TZThread& session);

}  // namespace zentra
