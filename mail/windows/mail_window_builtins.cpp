/*
 * Adds the commands that open the mail windows to the script engine's command table. Each handler
 * is a closure that first checks for a screen, then takes its session from the call and hands the
 * arguments to the function that opens the window. The ports are captured by pointer, not copied,
 * so the struct must outlive the registered commands.
 */
#include "mail/windows/mail_window_builtins.h"

#include "core/context/gui_mode.h"
#include "mail/windows/mail_composer.h"
#include "mail/windows/mail_folder_window.h"
#include "mail/windows/mail_viewer.h"
#include "mail/windows/mail_window_ports.h"
#include "mail/windows/mass_mail_window.h"
#include "mail/windows/picture_viewer.h"
#include "script/builtin_signature.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

namespace {

// Called first in each handler, so a script run without a screen gets an error before a window is
// built.
void requireScreen(const CommandCall& call)
{
    if (!IsGuiMode())
        throw EScriptError(QStringLiteral("%1 opens a window and needs the screen").arg(call.name));
}

}  // namespace

void RegisterMailWindowBuiltins(ScriptEngine& engine, MailWindowPorts& ports)
{
    using namespace builtin_kinds;
    MailWindowPorts* p = &ports;
    // Stored before the commands are added, so the engine is in the ports by the time a handler
    // passes them on.
    ports.Engine = &engine;
    auto& c = engine.commands();
    // Both names share one handler and differ only in the captured `center`.
    for (const bool center : {false, true})
        c.add(center ? QStringLiteral("OpenMailFormCenter") : QStringLiteral("OpenMailForm"),
              Takes(Text, Text, Text, Text), [p, center](CommandCall& call) {
                  requireScreen(call);
                  OpenMailViewer(*p, CallSession(call), call.args.at(0), call.args.at(1), call.args.at(2), center);
              });
    c.add(QStringLiteral("OpenNewMailForm"), Takes().Optional({Text, Text, Text, Text, Text}), [p](CommandCall& call) {
        requireScreen(call);
        // The address book's double click: the address goes to the composer that asked for it.
        if (call.count == 1 && TNewMailForm::TakePickedAddress(call.args.at(0)))
            return;
        // Reached with any other number of arguments, or when TakePickedAddress returns false for
        // a single one.
        OpenMailComposer(*p, CallSession(call),
                         {call.args.at(0), call.args.at(1), call.args.at(2), call.args.at(3), call.args.at(4)});
    });
    c.add(QStringLiteral("PictureViewer"), Takes(Text), [p](CommandCall& call) {
        requireScreen(call);
        OpenPictureViewer(*p, CallSession(call), call.args.at(0));
    });
    c.add(QStringLiteral("MassMailSender"), Takes(), [](CommandCall& call) {
        requireScreen(call);
        // Nothing here keeps the pointer: the window's constructor sets WA_DeleteOnClose, so
        // closing it frees it.
        auto* window = new MassMailWindow(CallSession(call));
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
        window->show();
    });
    c.add(QStringLiteral("OpenMailFolder"), Takes(Text), [p](CommandCall& call) {
        requireScreen(call);
        OpenMailFolder(*p, CallSession(call), call.args.at(0).trimmed());
    });
}

}  // namespace zentra
