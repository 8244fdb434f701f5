#pragma once
// The mass-mail sender's sending: one prototype to every recipient the designed query
// found, each through the server's SMTP layer (mail/prototype_mail.h). A recipient with a
// contact key whose contact asked for no mail (NOMAILS or DENIEDMAILS neither empty nor
// "0") is skipped; every mail sent to a contact is logged in its contact log (OV_CONT_EVENT,
// "MAIL_SENDING", the prototype's document). A failing mail is counted and the rest go on.

#include <QList>
#include <QString>
#include <QStringList>

namespace zentra {

class TZThread;

struct MassMailRecipient {
    QString contact;  // OV_CONTACT key, or empty
    QString address;
};

// The recipients of a query's rows: the address from the column named MAIL or EMAIL (the
// first found, in any case), the contact from a column OV_CONTACT; rows without an address
// are left out.
QList<MassMailRecipient> RecipientsOfRows(const QStringList& columns, const QList<QStringList>& rows);

struct MassMailOutcome {
    int sent = 0, skipped = 0;
    QStringList failures;  // "<address>: <reason>"
};

MassMailOutcome SendMassMail(TZThread& session, const QString& prototypePath,
                             const QList<MassMailRecipient>& recipients);

}  // namespace zentra
