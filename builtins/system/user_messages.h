#pragma once
// User messages: the one way code of every layer tells the user something without a
// question. A message key and its arguments are translated with the main session's
// message table and shown as a pop-up to the main session's user: here when that user
// works on this computer, else through the server agent at the user's terminal.

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

class TZThread;

// How a translated message reaches the user; the program body fills it from the layers
// that show windows and send agent messages.
struct UserMessageDelivery {
    // The main session: its user is addressed, its table translates; none before the start.
    TZThread* main = nullptr;
    // On the application's server: true when local pop-ups are kept back (the application
    // parameter "OV_SHOWPOPUPS_TO_SERVER" set to "FALSE"); empty on a client.
    std::function<bool(TZThread& main)> keptFromServer;
    // The pop-up on this computer (the attention box over "A_USERS_MESSAGE").
    std::function<void(const QString& text)> showHere;
    // The action "show_popup_to_user" to the server agent, not waiting for a reply.
    std::function<void(const QString& caller, const QString& text, TZThread& main)> sendToServer;
};

// The message text: the key's template in the main session's language formatted with
// the first four arguments; a platform code without a row (or without a table) its own
// English text ("A_USERS_MESSAGE": the argument); any other key the key and each argument
// after a blank. A template that asks for more arguments than it receives raises the
// format error.
QString UserMessageText(const TZThread* main, const QString& key, const QStringList& args);

// Translates and shows the message to the user of the delivery's main session (shown
// here, without the user's name, while no user is logged in; an empty text not at all); a user of this computer sees it here
// unless the server keeps local pop-ups back, any other gets it through the server.
void ShowUserMessage(const QString& key, const QStringList& args, const UserMessageDelivery& delivery);

// The conversion helpers that tell the user about a text that is no number: the default
// for a bad text, and, when message is not empty, the message shown under
// "A_USERS_MESSAGE". They read the process-wide (not the application's) number format.
double StrToFloatMsg(const QString& text, const QString& message, double def);
qint32 StrToIntMsg(const QString& text, qint32 def, const QString& message);

}  // namespace zentra
