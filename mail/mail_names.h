#pragma once
// Small texts of the mail manager: the IMAP search criterion a fetch filter gives, and the
// plain file name an attachment's name from outside becomes.

#include <QDate>
#include <QString>

namespace zentra {

// "ALL" or empty: "ALL"; "LASTDAY", "LAST2DAYS": "SENTSINCE <d>-<Mon>-<yyyy>" of today minus
// one or two days; "SINCE;<date>" (the application's date format): that day, or 30 December
// 1899 when it does not parse. Another filter: empty (the mailbox yields nothing). The month
// is the English abbreviation whatever the machine's language, as IMAP requires.
QString MailSearchCriterion(const QString& filter, const QDate& today);

// A name from a mail as a plain file name of one folder: no folder part (either
// separator), no "..", no control characters, never empty or hidden.
QString SafeAttachmentName(const QString& name);

}  // namespace zentra
