#pragma once
// The server's fetching and filing of its accounts' mail: every account of OV_MAIL_POP3
// (or one) is read over IMAP, each mailbox it lists recorded in OV_MAIL_POP3_MBOX (a new
// one with SYNCH_FLAG "0", so it is fetched only once somebody switches it on), and each
// message of a fetched mailbox whose Message-ID no OV_MAIL row holds is stored: its raw
// message as a document ("Mail.eml"), its attachments as documents under safe plain names
// tied to it, its row in OV_MAIL filed as "Inbox", "Junk" (a blocked sender) or "Send
// Items", its addresses, its ties to the sender's contact and business, and — in an
// incoming mailbox — its bounce report (believed only when it returns a mail the server sent
// to the bounced address, mail/mail_rows.h), which marks the bounced address and, with the
// parameter "OV_MAIL_AUTOCLEARHARDBOUNCED" "TRUE", clears its contact tie after a hard
// bounce. One message is stored whole in one transaction or not at all (the files it wrote
// are removed again), so a failed one is fetched again on the next pass.
//
// Only the Message-ID headers of a search's result are fetched first; whole messages only
// for the ids not yet stored, each with BODY.PEEK[] on a mailbox opened read-only, so a
// fetch never marks mail read. Every value from a mail is bound. Two fetches of one account
// never run at once: the second skips the account. Passwords come from the secrets store
// (core/users/mail_account_secrets.h); a plain password an old table still holds is moved
// there on first use.

#include <QString>
#include <QStringList>

namespace zentra {

class MimeMessage;
class TZThread;

// What the fetch of one call did, for the caller's trace and the tests.
struct MailFetchCount {
    int stored = 0;
    int skipped = 0;  // already stored, or without Message-ID
    int failed = 0;
};

// `accountKey` empty: all accounts, skipping one another fetch holds; one account: waits for
// a fetch of it already running. `filter`: see MailSearchCriterion (mail/mail_names.h).
MailFetchCount ServerGetMail(const QString& accountKey, const QString& filter, TZThread& session);

struct MailboxOfAccount {
    QString mailbox, account, user, position;
    QString inFlag, outFlag;
};

// Stores one message inside the caller's transaction; raises on failure. Returns the new
// OV_MAIL key (empty when the row could not be written). `storedDocuments` receives every
// document key written, so that a caller rolling back can remove their files.
QString InsertMailToDatabase(const MimeMessage& message, const MailboxOfAccount& box, TZThread& session,
                             QStringList& storedDocuments);

}  // namespace zentra
