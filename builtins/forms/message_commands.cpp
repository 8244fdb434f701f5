// The commands that tell the user something or ask for input: the window caption as a
// message, the last error, the multi-field input form, a synthetic double click, and
// sounds.

#include "builtins/forms/form_command_families.h"

#include "builtins/builtin_ports.h"
#include "builtins/forms/form_access.h"
#include "builtins/forms/input_form.h"
#include "builtins/system/system_sound.h"
#include "forms/dform.h"
#include "platform/ui/application.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/script_error.h"

#include <QApplication>

namespace zentra {

void RegisterMessageCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();

    c.add(QStringLiteral("message_cap"), Takes().Rest(Text), [](CommandCall& call) {
        QString text;
        for (int i = 0; i < call.count; ++i)
            text += call.args.at(i);
        CheckTextSize(text.size());
        if (TDForm* form = WindowRunForm(call))
            form->SetCaption(text);
    });
    c.add(QStringLiteral("ShowError"), Takes(), [](CommandCall& call) {
        const BuiltinPorts& ports = Ports();
        call.engine.host().ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                                           ports.LastErrorText ? ports.LastErrorText() : QString());
    });
    c.add(QStringLiteral("InputClear"), Takes().Optional({Text}),
          [](CommandCall& call) { ScriptInputForm().Clear(call.args.at(0)); });
    c.add(QStringLiteral("InputItem"), Takes(Text).Optional({Text}),
          [](CommandCall& call) { ScriptInputForm().AddItem(call.args.at(0), call.args.at(1)); });
    // Only a double click is posted, to the control that has the focus.
    c.add(QStringLiteral("PostMessage"), Takes(Text, Text).Optional({Text, Text}), [](CommandCall& call) {
        if (call.args.at(1) != u"dbl_click")
            return;
        if (TWinControl* active = Screen()->ActiveControl())
            active->DblClick();
    });

    c.add(QStringLiteral("Beep"), Takes(), [](CommandCall&) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
    });
    // The sound plays on while the script goes on.
    c.add(QStringLiteral("PlaySound"), Takes(Text), [](CommandCall& call) {
        try {
            PlaySystemSound(call.args.at(0));
        } catch (const Exception& fault) {
            throw EScriptError(QStringLiteral("PlaySound: ") + fault.message());
        }
    });
}

}  // namespace zentra
