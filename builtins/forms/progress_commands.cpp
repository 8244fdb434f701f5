// Progress on forms: lines written into a memo found by name, and a progress bar given
// by address.

#include "builtins/forms/form_command_families.h"

#include "builtins/forms/form_access.h"
#include "forms/dform.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/strings.h"
#include "script/builtin_args.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

namespace {

TMemo* memoOn(TComponent* form, const QString& name)
{
    return form ? dynamic_cast<TMemo*>(FindOwnedComponent(*form, name)) : nullptr;
}

TMemo* topFormMemo(const QString& name)
{
    return memoOn(TopRunForm(), name);
}

// Arguments from `from` to the last, joined without separator.
QString line(const CommandCall& call, int from)
{
    QString text;
    for (int i = from; i < call.count; ++i)
        text += call.args.at(i);
    CheckTextSize(text.size());
    return text;
}

// The bar at the address in argument 0; none for 0. A text that is no number fails.
TProgressBar* bar(const CommandCall& call, const char* command)
{
    const qint64 address = StrictInt(call.args.at(0), QString::fromLatin1(command), 1);
    if (address == 0)
        return nullptr;
    return dynamic_cast<TProgressBar*>(ComponentAt(call.args.at(0)));
}

// A memo line out of range fails as the text list's index error does.
void checkLine(const TMemo& memo, int index)
{
    if (index < 0 || index >= memo.Lines()->Count())
        throw EScriptError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

}  // namespace

void RegisterProgressCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();

    c.add(QStringLiteral("ProgMemoClear"), Takes(Text), [](CommandCall& call) {
        if (TMemo* memo = topFormMemo(call.args.at(0))) {
            memo->Lines()->Clear();
            memo->Invalidate();
        }
    });
    // The memo of the screen's active form (the top form when no form is active).
    c.add(QStringLiteral("ProgMemoAdd"), UpTo(Takes(Text), Text, 10), [](CommandCall& call) {
        TComponent* form = Screen()->ActiveForm();
        if (!form)
            form = TopRunForm();
        if (TMemo* memo = memoOn(form, call.args.at(0)))
            memo->Lines()->Add(line(call, 1));
    });
    c.add(QStringLiteral("ProgMemoWrite"), UpTo(Takes(Text).Optional({Whole}), Text, 10), [](CommandCall& call) {
        TMemo* memo = topFormMemo(call.args.at(0));
        if (!memo)
            return;
        const int index = IntArg(call.args.at(1), 0);
        checkLine(*memo, index);
        memo->Lines()->SetStrings(index, line(call, 2));
    });
    c.add(QStringLiteral("ProgMemoWriteLast"), UpTo(Takes(Text), Text, 11), [](CommandCall& call) {
        TMemo* memo = topFormMemo(call.args.at(0));
        if (!memo)
            return;
        const int last = memo->Lines()->Count() - 1;
        checkLine(*memo, last);
        memo->Lines()->SetStrings(last, line(call, 1));
    });

    c.add(QStringLiteral("ProgBarRange"), Takes(Handle).Optional({Whole, Whole}), [](CommandCall& call) {
        if (TProgressBar* b = bar(call, "ProgBarRange")) {
            b->SetMin(IntArg(call.args.at(1), 1));
            b->SetMax(IntArg(call.args.at(2), 1));
        }
    });
    c.add(QStringLiteral("ProgBarStepBy"), Takes(Handle, Whole), [](CommandCall& call) {
        if (TProgressBar* b = bar(call, "ProgBarStepBy"))
            b->StepBy(IntArg(call.args.at(1), 0));
    });
    c.add(QStringLiteral("ProgBarPosition"), Takes(Handle, Whole), [](CommandCall& call) {
        if (TProgressBar* b = bar(call, "ProgBarPosition"))
            b->SetPosition(IntArg(call.args.at(1), 0));
    });
    c.add(QStringLiteral("ProgBarVisible"), Takes(Handle, Flag), [](CommandCall& call) {
        TProgressBar* b = bar(call, "ProgBarVisible");
        if (b && (call.args.at(1) == u"1" || call.args.at(1) == u"0"))
            b->SetVisible(call.args.at(1) == u"1");
    });
}

}  // namespace zentra
