#pragma once
// Campaign mail: `mail_createandsend(mode, kind, campaign, up to seven values)` reads its
// campaign (kind "single": OV_MAILCAMP, to its CMAIL, template values 1-3 the first three
// values; "mass": OV_MAILCAMP_MASS, to value 1, template values "", 2, 3; another kind
// reads nothing) and either sends it now ("immediately": an outgoing-mail file whose body
// the campaign's HTML template writes, handed to the server) or queues it in
// OV_MAIL_BUFFER ("after_receiving": PARAM1 the mode, PARAM2-9 recipient, sender,
// subject, process, draft and schedule flags, day and template, PARAM10-16 the values),
// which the scheduler's pass sends from those stored values (ProcessMailBuffer) and empties.
// A template's error leaves the body it wrote so far.

#include <QString>
#include <QStringList>

namespace zentra {

class ScriptEngine;
class TProcedure;
class TZThread;

struct CampaignMail {
    QString recipient, sender, subject, process, draftFlag, scheduleFlag, day, htmlFile;
    QString kind, campaign;
    QStringList values;          // the seven further values
    QStringList templateValues;  // p1, p2, p3
};

// The campaign's mail as `mail_createandsend` resolves it.
CampaignMail ReadCampaignMail(TZThread& session, const QString& kind, const QString& campaign,
                              const QStringList& values);

// Queues it for the scheduler's next pass.
void QueueCampaignMail(TZThread& session, const QString& mode, const CampaignMail& mail);

// Writes its outgoing-mail file for the account whose SMTP_USER is the sender ("MailOut_.INI"
// when none is, which the server refuses); answers the path. A template needs `engine`.
QString WriteCampaignMail(TZThread& session, ScriptEngine* engine, TProcedure* caller, const CampaignMail& mail);

// Sends every queued row from its stored values, then removes them all, sent or not.
// Answers how many were sent.
int ProcessMailBuffer(TZThread& session, ScriptEngine* engine);

}  // namespace zentra
