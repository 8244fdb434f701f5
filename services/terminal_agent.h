#pragma once
// The terminal agent's actions, run on the client for commands its server pushed (queued
// for the user and fetched by the idle poll) or, for a pop-up to a caller who sits at this
// computer, called directly. A window an action names that this program does not have yet
// (the chat window, the job windows, the pop-up information form) is not shown: the
// action is served and the trace says what it could not show.
//
//   "terminate"            ends the client application (nothing on the hosting instance)
//   "show_popup"           shows argument 0, or argument 0 + " : " + argument 1
//   "pupupinfo_message"    opens the OV_POPUPINFO record of argument 1 in its edit form
//   "show_chat_window"     an urgent line (argument 3 "1") of chat argument 0 opens its
//                          window or brings it forward; without the focus the program
//                          also shows "You have a Chatting Message" in its desktop alert
//   "unlock_edit_form"     the form of argument 0 on record argument 1 loses its record
//                          lock, held by argument 2, and will not save
//   "refresh_jobs_windows" the job lists read again (not for the notices "calendar" and
//                          "mail"), the unread counters refreshed and the alert argument 1
//                          shown
//   "refresh_user_window"  brings the open form of file argument 0 to the front

#include "agents/agent_execute.h"
#include "services/service_ports.h"

namespace zentra {

// Registers the handlers; they reach the user, the windows and the program through
// `ports`, which must outlive them.
void RegisterTerminalAgentActions(TerminalAgentPorts& ports);
void UnregisterTerminalAgentActions();

// The longest texts the terminal agent shows: a pop-up's and a desktop alert's.
inline constexpr qsizetype kPopupTextLength = 4000;
inline constexpr qsizetype kAlertTextLength = 255;

// The text "show_popup" shows for its parameters, cut to kPopupTextLength.
QString PopupText(const QStringList& parameters);

}  // namespace zentra
