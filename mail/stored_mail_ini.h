#pragma once
// The description of a stored mail a client asks for ("GetFile" of the kind "Mail_INI"
// with the mail's document): "<stored name>.INI" written beside the mail's file in its
// document folder, section "OPTIONS": FROM, TO and CC (";"-separated), SUBJECT, DATETIME,
// PROCESS and SCHED_DATE of the draft copy "MAIL.INI" (empty and 0 without one), the HTML
// body as BODYLINES/BODY<i>, the plain body as TEXTBODYLINES/TEXTBODY<i>, NUMATT and the
// attachments' ATT_NAME<i>/ATT_ID<i> — those "MAIL.INI" lists, else the documents tied to
// the mail's document.

#include <QString>

namespace zentra {

class TZThread;

// Answers the written file's path; raises when the document is no stored mail.
QString StoredMailIni(TZThread& session, const QString& document);

}  // namespace zentra
