#pragma once
// The script built-ins of mail on the client:
//   mail_create(account) -> handle      a fresh outgoing-mail file "TEMP\MailOut_<account>.INI"
//                                       with its MAILBOXID, open until mail_send.
//   mail_addrelatedfile(handle, file)  a picture of the body uploaded as a document; answers
//                                       its content id ("zentra-doc-<key>", the body says
//                                       src="cid:<id>"), empty when the file cannot be sent.
//   mail_setparam(handle, key, value)   a key of its "OPTIONS"; "BODY" is split into BODYLINES
//                                       and BODY0, BODY1 ...
//   mail_send(account, handle, draft)   the file uploaded into MAILOUTBOX ("1": MAILDRAFT),
//                                       where the server sends or stores it.
//   mail_senddraft(document)            a stored draft sent again as a mail.
//   mail_createandsend(mode, kind, campaign, values...)  a campaign's mail (mail/mail_campaigns.h).
//   mail_changefolder(address, folder, expression)       "Junk" blocks an address, "Inbox"
//                                       unblocks it; its incoming mail moves there.
//   DeleteMail(mail, ask), ReloadOneMail(five values)    the server's actions of that name.
// With them the data collection's built-ins (mail/data_collection_commands.h) and
// `GetWebService` (mail/web_service.h).
// Everything a mail table holds is written by the server's actions, as the session's user.

namespace zentra {

class ScriptEngine;

void RegisterMailCommands(ScriptEngine& engine);

}  // namespace zentra
