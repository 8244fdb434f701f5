#pragma once
// Scheduled mail: a draft stored with "SCHED_FLAG" "1" and its day waits in OV_MAIL
// (SCHEDULED_FLAG "1", SDATE) until the scheduler's pass on or after that day sends it:
// its kept outgoing file ("MAIL.INI" in the mail's document folder) loses its schedule and
// draft keys and goes through ServerSendMail with the mail's document, which turns the row
// into a sent mail. A pass sends at most "OV_MAIL_NUMSCHEDSEND" mails (20 when the
// parameter is not a positive number), oldest first; the rest follow on the next passes. A
// mail whose send fails keeps its schedule and is tried again on the next pass. A mail
// goes out only as the user who stored it (recorded by the server, OV_MAIL.SCHED_USER) may
// send it on that day (mail/outgoing_mail_rights.h): its kept file is his to rewrite.

namespace zentra {

class TZThread;

inline constexpr int kDefaultScheduledMailsPerPass = 20;

// Answers how many mails were sent.
int SendScheduledMails(TZThread& session);

}  // namespace zentra
