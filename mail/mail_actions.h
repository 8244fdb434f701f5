#pragma once
// The server agent's mail actions:
//   get_mail [.., .., account (empty: all), filter]  fetches and files the accounts' mail.
//   send_mail [file name in MAILOUTBOX, document]   sends an outgoing-mail file (mail/mail_send.h).
//   delete_mail [mail], user_viewed_msg [mail]       deletes or marks read a user's mail
//   mail_change_folder [address, folder, expression] (mail/stored_mail.h).
//   reload_one_mail                                   answers without doing anything.
//   mail_send_draft [document], mail_accounts, mail_folder [folder]  what the client's mail
//                                                     windows and commands ask (mail/mail_client_requests.h).
//   mail_sender_records [address], mail_document_names [document], mail_prototypes,
//   mail_prototype [title], mail_signature           what the viewer and composer read
//                                                     (mail/mail_reading_requests.h).
//   mail_contact_refuses [contact]                   whether a contact asked for no mail.
//   mail_contact_sending [contact, address, document] logs a mass mail in the contact's log.
// From the network a user fetches or sends only through an account he owns (OV_MAIL_POP3.OV_USER is his
// key) or one of a position he holds; all accounts, or another's, only an administrator. The hosting instance's own calls
// fetch any. The scheduler's pass and this action never fetch one account at once
// (mail/mail_fetch.h).

#include <QString>

namespace zentra {

class TZThread;
struct TSessionIdentity;

// An outgoing-mail file a user uploaded ("SendFile" of the kinds "Mailoutbox" and
// "Maildraft"), sent or stored with the uploader's rights (mail/outgoing_mail_rights.h),
// replacing a stored draft only with the edit right on its document; none (the hosting
// instance's own upload) checks nothing. The stored mail records the uploader, whose rights
// its scheduled sending has. Answers the mail's document; raises.
QString SendUploadedMail(TZThread& session, const QString& path, const QString& documentKey,
                         const TSessionIdentity* uploader);

void RegisterMailActions();
void UnregisterMailActions();

}  // namespace zentra
