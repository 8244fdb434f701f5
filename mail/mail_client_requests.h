#pragma once
// What the client's mail windows and commands ask of the server, answered there with the
// request's user (never one named in the parameters), because a client of another computer
// reads none of the mail tables itself:
//   the accounts a user writes from and fetches for — his own and his positions' —,
//   the rows of one of his mail folders,
//   and the sending of one of his stored drafts through an account of his.

#include <QList>
#include <QString>

namespace zentra {

class TZThread;
struct TSessionIdentity;

struct MailAccountOfUser {
    QString key;     // OV_MAIL_POP3
    QString sender;  // SMTP_USER; empty for an account that only fetches
    bool fetches = false;
};

struct MailFolderRow {
    QString mail, document, readFlag, date, from, subject;
};

// The condition on OV_MAIL that holds for the mails of the user bound to :U, :V and :W: sent
// by him, or fetched for an account of his or of a position he holds.
QString OwnMailCondition();

// The user of a request: the identity's, else (the hosting instance's own call) the session's.
QString RequestUserKey(const TZThread& session, const TSessionIdentity* identity);

// The accounts of the user and of the positions he holds, by sender.
QList<MailAccountOfUser> MailAccountsOfUser(TZThread& session, const QString& user);

// The user's mail of `folder` that is not deleted, newest first; the date as dd/MM/yyyy.
QList<MailFolderRow> MailFolderRows(TZThread& session, const QString& user, const QString& folder);

// The stored draft `document` sent through the account whose sender is its FROM: a new
// outgoing-mail file written from its description and sent with the draft's document, which
// becomes the sent mail. Refused when the draft or the account is not `identity`'s. Answers
// the mail's document; raises with the reason.
QString ServerSendStoredDraft(TZThread& session, const QString& document, const TSessionIdentity* identity);

// The texts the server's answer to a mail action holds; raises with its reason.
QStringList AskMailServer(TZThread& session, const QString& action, const QStringList& parameters);

// The client's side: the same asked of the session's server (the hosting instance answers
// its own). Raise with the server's reason.
QList<MailAccountOfUser> AskMailAccounts(TZThread& session);
QList<MailFolderRow> AskMailFolder(TZThread& session, const QString& folder);
QString AskSendStoredDraft(TZThread& session, const QString& document);

}  // namespace zentra
