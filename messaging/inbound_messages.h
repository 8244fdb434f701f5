#pragma once
// Answers from outside brought into the running processes, by the server agent's actions
// "get_inbound_smses" and "get_inbound_mails" and by the scheduler's tick.
//
// SMS: every received line (tab-separated) whose field 5 is the sender id of a job waiting
// for an SMS answer wakes that job's agent with "agent_rerun" / "userstependded" (step key,
// STEP_ID, process key, user), which finishes the step and lets the agent go on; the
// identity is then free. A line for an identity that no job waits on changes nothing.
// The received lines are acknowledged once all are handled, so an old answer is never
// read again (it would finish the next job the identity is bound to); after a failure
// half-way the same lines come again, and those already answered change nothing.
//
// Response files ("*.zen", INI texts), each in its own transaction and removed from the
// drop folder only after its rows are committed:
//   name containing "mail."        [MAILVALUES] MAIL, HREF: "MAIL_LINK_CLICKED" contact event
//   [VALUES] recname=confirminvitation  recid (OV_CAL_USER key), accept ("accepted" -> "1"),
//                                       propose: the invitation's CONFIRMED and PROPOSE
//   [VALUES] recname=setcontactinfo     recid (the contact's mail), name, telephone:
//                                       "GOT_CONTACT_INFO" contact event (twice when the
//                                       key "?recname" says "setcontactinfo" too)
//   [VALUES] recname=chatting           recid (OV_CHAT key), contactid, urgent, subtext: a
//                                       chat line of that contact, who must take part in
//                                       the chat ("userid" is not read: a file from
//                                       outside speaks for no user)
// A file that is too large, not text, or lacks what its kind needs is logged and set
// aside; a database error rolls back that file, ends the poll and leaves the file for the
// next. Every value reaches SQL bound.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace zentra {

class InboundSmsSource;
class ResponseFileStore;
class TZThread;

// What one response file asks for, read from its bytes or from the file at `path`
// (`name` as listed); none, with the reason in `why`, when it cannot be used.
struct InboundResponse {
    enum class Kind { MailLink, ConfirmInvitation, ContactInfo, Chatting };
    Kind kind = Kind::MailLink;
    QString recid, accept, propose, name, telephone, mail, href, contact, urgent, text;
    bool secondContactEvent = false;
};
std::optional<InboundResponse> ReadResponse(const QByteArray& bytes, const QString& name, QString& why);
std::optional<InboundResponse> ReadResponseFile(const QString& path, const QString& name, QString& why);

// The handlers over a source: the number of jobs woken, of response files applied.
int GetInboundSmses(TZThread& session, const QString& caller, InboundSmsSource& source);
int GetInboundMails(TZThread& session, const QString& caller, ResponseFileStore& store);

// The application's own sources: the gateway's file in the resource folder; the response
// drop folder named by "SERVER_FTP_DIR" (relative to the resource folder unless absolute;
// "INBOUND" there when empty). None while "SERVER_FTP_HOST" names a remote FTP server,
// which this server cannot reach (traced).
std::unique_ptr<InboundSmsSource> ApplicationSmsSource(TZThread& session);
std::unique_ptr<ResponseFileStore> ApplicationResponseFiles(TZThread& session);

// The scheduler's steps: the two actions on the application's own sources, under the
// server agent's locks of those actions (a poll a client asked for and a tick's never
// overlap).
void PollInboundSmses(TZThread& session, const QString& caller);
void PollResponseFiles(TZThread& session, const QString& caller);

void RegisterInboundMessages();
void UnregisterInboundMessages();

}  // namespace zentra
