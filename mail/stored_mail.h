#pragma once
// What users do to their stored mail, on the server: delete a mail, mark it read, and move
// the incoming mail of an address between "Inbox" and "Junk" while blocking or unblocking
// the address. From the network each runs for the request's own user: a mail is his when
// he sent it (OV_MAIL.OV_USER) or owns the account that fetched it; an administrator's
// are all. The hosting instance's own calls (no identity) check nothing.

#include <QString>

namespace zentra {

class TZThread;
struct TSessionIdentity;

// Why `identity` may not touch the mail; empty when he may (or the mail does not exist).
QString StoredMailRefusal(TZThread& session, const QString& mail, const TSessionIdentity* identity);

// An incoming mail keeps its row marked IS_DELETED "1", so it is not fetched again; any
// other mail loses its row. Its address rows, its document row and ties go, and the
// document's folder when it is empty. One transaction; raises with the reason (a mail
// without a document among them). A mail already deleted is left as it is.
void ServerDeleteMail(TZThread& session, const QString& mail);

// READ_FLAG "1"; a failure is rolled back and not reported.
void ServerUserViewedMsg(TZThread& session, const QString& mail);

// Blocks the address for "Junk", unblocks it for "Inbox" (another folder leaves its flag)
// with the reason "user blocked mail address" and the expression, and moves the incoming
// mail in which it occurs in any role into the folder: every such mail for an
// administrator or the hosting instance, only the mails of `identity`'s own for a user.
// An administrator's block (and the hosting instance's) is the address's BLOCK_FLAG, for
// everybody; a user's is his own row of OV_MAILADDRESS_BLOCK, which files only his mail.
void ServerChangeMailFolder(TZThread& session, const QString& address, const QString& folder, const QString& expression,
                            const TSessionIdentity* identity);

}  // namespace zentra
