#pragma once
// What scripts draw on controls. A control paints itself anew each time, so what a script
// draws on one is kept with the control (a drawing list it owns) and drawn again after the
// control's own painting, inside its own area; on a picture it goes into the picture itself.
// A script reaches a control's canvas as an object of its own (TControlCanvas): the pen,
// brush and font it sets there are the ones its drawing uses.

#include "platform/ui/canvas.h"

#include <functional>

namespace zentra {

class TComponent;
class TControl;

using DrawStep = std::function<void(TCanvas&)>;

// Draws the step on an image's picture, or keeps it with a panel, paint box, form or grid
// and repaints it; false (and nothing drawn) for any other component.
bool DrawOnControl(TComponent& target, const DrawStep& step);

class TControlCanvas : public TCanvas {
    ZENTRA_CLASS
public:
    // The control's script canvas, made at the first call and freed with the control.
    static TControlCanvas& Of(TControl& control);
    explicit TControlCanvas(TControl& control) : m_control(control) {}
    TControl& Control() const { return m_control; }
    // Draws the step on the control with this canvas's pen, brush and font as they stand now.
    void Draw(const DrawStep& step);

private:
    TControl& m_control;
};

// A rectangle as scripts give it: the four numbers left, top, right and bottom, either as
// four texts or as one text that separates them by commas. False when they are no numbers.
bool ScriptRect(const QStringList& texts, TRect& rect);

}  // namespace zentra
