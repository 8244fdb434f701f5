// Drawing on a control from a script, and the application's timers. What is drawn on a
// control stays with it (script_canvas.h); a canvas handle of a control's script canvas
// draws with that canvas's tools, any other canvas handle (one being painted) directly.

#include "builtins/forms/form_command_families.h"

#include "builtins/forms/form_access.h"
#include "builtins/forms/script_canvas.h"
#include "forms/dform.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/object_registry.h"
#include "script/script_error.h"

#include <QPainter>

#include <cmath>

namespace zentra {

namespace {

// Draws the step on what the address names: a canvas handle, a picture or a control that
// paints through its paint event. Anything else does nothing.
void draw(CommandCall& call, const DrawStep& step)
{
    if (TComponent* target = ComponentAt(call.args.at(0))) {
        DrawOnControl(*target, step);
        return;
    }
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    if (!call.engine.objects().Lookup(QString::number(HandleArg(call.args.at(0))), object, cls,
                                      QStringLiteral("TCanvas")))
        return;
    auto* canvas = static_cast<TCanvas*>(static_cast<TObject*>(object));
    if (auto* script = dynamic_cast<TControlCanvas*>(canvas))
        script->Draw(step);
    else
        step(*canvas);
}

int strict(CommandCall& call, int i, const char* name)
{
    return int(StrictInt(call.args.at(i), QString::fromLatin1(name), i + 1));
}

}  // namespace

void RegisterDrawingCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();

    // Coordinates are whole numbers in the control's own area, strictly converted.
    c.add(QStringLiteral("Ellipse"), Takes(Handle, Whole, Whole, Whole, Whole), [](CommandCall& call) {
        if (call.args.at(0).isEmpty())
            return;
        const int x1 = strict(call, 1, "Ellipse"), y1 = strict(call, 2, "Ellipse");
        const int x2 = strict(call, 3, "Ellipse"), y2 = strict(call, 4, "Ellipse");
        draw(call, [=](TCanvas& canvas) { canvas.Ellipse(x1, y1, x2, y2); });
    });
    c.add(QStringLiteral("Line"), Takes(Handle, Whole, Whole, Whole, Whole), [](CommandCall& call) {
        const int x1 = strict(call, 1, "Line"), y1 = strict(call, 2, "Line");
        const int x2 = strict(call, 3, "Line"), y2 = strict(call, 4, "Line");
        draw(call, [=](TCanvas& canvas) {
            canvas.MoveTo(x1, y1);
            canvas.LineTo(x2, y2);
        });
    });
    // The text centred on one line in the rectangle of arguments 1 to 4.
    c.add(QStringLiteral("DrawText"), Takes(Handle, Whole, Whole, Whole, Whole, Text), [](CommandCall& call) {
        const TRect rect{strict(call, 1, "DrawText"), strict(call, 2, "DrawText"), strict(call, 3, "DrawText"),
                         strict(call, 4, "DrawText")};
        const QString text = call.args.at(5);
        draw(call, [=](TCanvas& canvas) {
            TRect r = rect;
            canvas.DrawText(text, r, dtSingleLine | dtCenter | dtVCenter);
        });
    });
    // The text at (x, y) in the canvas's font turned by the angle in degrees, counter-
    // clockwise as a font's escapement turns it; the canvas is as it was afterwards.
    c.add(QStringLiteral("TextOutRotated"), Takes(Handle, Number, Whole, Text, Whole), [](CommandCall& call) {
        bool number = false;
        const double angle = call.args.at(1).trimmed().toDouble(&number);
        if (!number || !std::isfinite(angle))
            throw EScriptError(QStringLiteral("TextOutRotated: \"%1\" is no angle").arg(call.args.at(1)));
        const int x = strict(call, 2, "TextOutRotated"), y = strict(call, 4, "TextOutRotated");
        const QString text = call.args.at(3);
        draw(call, [=](TCanvas& canvas) {
            QPainter* painter = canvas.Painter();
            if (!painter)
                return;
            painter->save();
            painter->translate(x, y);
            painter->rotate(-angle);
            canvas.TextOut(0, 0, text);
            painter->restore();
        });
    });

    // A timer the application owns; every tick reloads the rows of the form (or of the
    // form that owns the control). It stays until the application ends.
    c.add(QStringLiteral("SetRefreshTimer"), Takes(Handle, Whole), [](CommandCall& call) {
        TComponent* target = ComponentAt(call.args.at(0));
        TDForm* form = dynamic_cast<TDForm*>(target);
        for (TComponent* c = target; c && !form; c = c->Owner())
            form = dynamic_cast<TDForm*>(c);
        if (!form)
            form = CallRunForm(call);
        auto* timer = new TTimer(Application());
        timer->SetInterval(int(std::clamp<qint64>(qint64(IntArg(call.args.at(1), 0)) * 1000, 0, INT32_MAX)));
        TRef<TDForm> watched(form);
        timer->SetOnTimer([watched](TObject*) {
            if (TDForm* live = watched.get())
                ReloadFormRows(*live);
        });
        timer->SetEnabled(true);
    });
}

}  // namespace zentra
