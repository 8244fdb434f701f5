/*
 * Sends a drawing step one of two ways: into the picture of an image control at once, or onto a
 * list that a panel, paint box, form or grid replays when it paints. The list and the script
 * canvas are both components owned by the control and found again by searching its component list,
 * so neither needs a separate registry or explicit freeing. A step drawn through TControlCanvas is
 * first wrapped with copies of the canvas's tools and then takes the same route.
 */
#include "builtins/forms/script_canvas.h"

#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"

#include <QImage>
#include <QPainter>

#include <vector>

namespace zentra {

namespace {

// The drawings a script made on a control, owned by the control and replayed after the
// control's own painting.
class TScriptDrawing : public TComponent {
public:
    explicit TScriptDrawing(TComponent* owner) : TComponent(owner) {}
    std::vector<DrawStep> Steps;

    // Steps run in the order they were added, so later ones paint over earlier ones. The black pen
    // and clear brush are set once before the loop; a step that changes a tool leaves it changed
    // for the next.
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
    // A drawing found here means OnPaint is already chained; chaining again would replay the steps
    // twice per paint.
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

template <class Control>
bool keepWith(TComponent& target, const DrawStep& step)
{
    auto* control = dynamic_cast<Control*>(&target);
    if (!control)
        return false;
    // Nothing is drawn yet: the step shows at the paint that Invalidate asks for.
    drawingOf(*control).Steps.push_back(step);
    control->Invalidate();
    return true;
}

// The script canvas of a control lives as long as the control does.
class TCanvasHolder : public TComponent {
public:
    TCanvasHolder(TControl& control) : TComponent(&control), Canvas(control) {}
    TControlCanvas Canvas;
};

}  // namespace

bool DrawOnControl(TComponent& target, const DrawStep& step)
{
    if (auto* image = dynamic_cast<TImage*>(&target)) {
        QImage picture = image->Picture()->Image();
        if (picture.isNull()) {
            // An empty picture becomes a white one of the control's size, at least 1 by 1, because
            // a QImage of zero width or height is null and cannot be painted on.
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
        return true;
    }
    return keepWith<TPanel>(target, step) || keepWith<TPaintBox>(target, step) || keepWith<TForm>(target, step)
           || keepWith<TStringGrid>(target, step);
}

const TClassInfo* TControlCanvas::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TControlCanvas, TCanvas>("TControlCanvas", [](PropBuilder<TControlCanvas>&) {});
    return info;
}

TControlCanvas& TControlCanvas::Of(TControl& control)
{
    for (int i = 0; i < control.ComponentCount(); ++i)
        if (auto* holder = dynamic_cast<TCanvasHolder*>(control.Components(i)))
            return holder->Canvas;
    return (new TCanvasHolder(control))->Canvas;
}

void TControlCanvas::Draw(const DrawStep& step)
{
    // The drawing keeps the tools of its moment: a later change of colour draws later steps.
    auto pen = std::make_shared<TPen>();
    auto brush = std::make_shared<TBrush>();
    auto font = std::make_shared<TFont>();
    pen->Assign(Pen());
    brush->Assign(Brush());
    font->Assign(Font());
    // The step may be copied and replayed many times; the shared pointers let its copies use one
    // set of tools.
    DrawOnControl(m_control, [pen, brush, font, step](TCanvas& canvas) {
        canvas.Pen()->Assign(pen.get());
        canvas.Brush()->Assign(brush.get());
        canvas.SetFont(font.get());
        step(canvas);
    });
}

bool ScriptRect(const QStringList& texts, TRect& rect)
{
    // "10,20,110,70" splits into four parts and any further texts are ignored. A first text
    // without a comma gives one part, so the first four texts are taken instead; "10,20" gives two
    // and fails. The rectangle is written only when all four numbers parse.
    QStringList parts = texts.value(0).split(u',');
    if (parts.size() == 1)
        parts = texts.mid(0, 4);
    if (parts.size() != 4)
        return false;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    rect = TRect{numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

}  // namespace zentra
