#pragma once
// What the server tells the participants of a calendar item (OV_CAL, its participants in
// OV_CAL_USER: a user, a position or an outside contact) once a form has written it:
//   "calendar_entry"          0 item, 3 mode, 4 kind: a new meeting ("ptAppend",
//                             "MEETING") asks each outside contact who has not confirmed
//                             through the application's procedure ov_send_conf_mail
//   "calendar_confirm_entry"  0 participant: a confirmed participant who is a user has the
//                             job lists of the request's own user refreshed
// Keys pasted into the script line are digits only.

#include <QString>

namespace zentra {

class TZThread;

// The confirmation request of one outside participant of a new meeting, handed to the
// application's mail procedure (the mail layer queues it when no mail is configured).
void QueueMeetingConfirmation(TZThread& session, const QString& item, const QString& user, const QString& position,
                              const QString& contact, const QString& participant);
// Its script line.
QString MeetingConfirmationLine(const QString& item, const QString& user, const QString& position,
                                const QString& contact, const QString& participant);

void RegisterCalendarNotices();
void UnregisterCalendarNotices();

}  // namespace zentra
