// Drawing on a control from a script, and the application's timers. What a script draws
// on a control is kept with the control (a drawing list it owns) and drawn again each
// time the control paints, inside the control's own area; on a picture it goes into the
// picture itself. A canvas handle (a canvas reached through the property bridge) is
// drawn on directly.

#include "builtins/form_command_families.h"

#include "builtins/form_access.h"
#include "forms/dform.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/object_registry.h"
#include "script/script_error.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <vector>

namespace zentra {

namespace {

using DrawStep = std::function<void(TCanvas&)>;

// The drawings a script made on a control, owned by the control and replayed after the
// control's own painting.
class TScriptDrawing : public TComponent {
public:
    explicit TScriptDrawing(TComponent* owner) : TComponent(owner) {}
    std::vector<DrawStep> Steps;

    void Replay(TControl& control, TCanvas& canvas) const
    {
        QPainter* painter = canvas.Painter();
        if (!painter)
            return;
        painter->save();
        painter->setClipRect(QRect(0, 0, control.ClientWidth(), control.ClientHeight()), Qt::IntersectClip);
        canvas.Pen()->SetColor(clBlack);
        canvas.Brush()->SetStyle(bsClear);
        for (const DrawStep& step : Steps)
            step(canvas);
        painter->restore();
    }
};

// Chains the replay after the control's own paint event, once per control.
template <class Control>
TScriptDrawing& drawingOf(Control& control)
{
    for (int i = 0; i < control.ComponentCount(); ++i)
        if (auto* drawing = dynamic_cast<TScriptDrawing*>(control.Components(i)))
            return *drawing;
    auto* drawing = new TScriptDrawing(&control);
    TNotifyEvent before = control.OnPaint;
    TRef<TComponent> kept(drawing);
    control.OnPaint = [before, kept, &control](TObject* sender) {
        if (before)
            before(sender);
        if (auto* d = dynamic_cast<TScriptDrawing*>(kept.get()); d && control.Canvas())
            d->Replay(control, *control.Canvas());
    };
    return *drawing;
}

// Draws the step on what the address names: a canvas handle, a picture or a control that
// paints through its paint event. Anything else does nothing.
void draw(CommandCall& call, const DrawStep& step)
{
    TComponent* target = ComponentAt(call.args.at(0));
    if (!target) {
        void* object = nullptr;
        const ScriptClass* cls = nullptr;
        if (call.engine.objects().Lookup(QString::number(HandleArg(call.args.at(0))), object, cls,
                                         QStringLiteral("TCanvas")))
            step(*static_cast<TCanvas*>(object));
        return;
    }
    if (auto* image = dynamic_cast<TImage*>(target)) {
        QImage picture = image->Picture()->Image();
        if (picture.isNull()) {
            picture = QImage(std::max(image->Width(), 1), std::max(image->Height(), 1), QImage::Format_ARGB32);
            picture.fill(Qt::white);
        }
        TCanvas canvas;
        canvas.Begin(&picture);
        canvas.Brush()->SetStyle(bsClear);
        step(canvas);
        canvas.End();
        image->Picture()->SetImage(picture);
        image->Invalidate();
        return;
    }
    TControl* control = nullptr;
    if (auto* panel = dynamic_cast<TPanel*>(target)) {
        drawingOf(*panel).Steps.push_back(step);
        control = panel;
    } else if (auto* box = dynamic_cast<TPaintBox*>(target)) {
        drawingOf(*box).Steps.push_back(step);
        control = box;
    } else if (auto* form = dynamic_cast<TForm*>(target)) {
        drawingOf(*form).Steps.push_back(step);
        control = form;
    }
    if (control)
        control->Invalidate();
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
