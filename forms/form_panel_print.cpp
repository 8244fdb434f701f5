/*
 * Prints a panel stretched to fill a sheet. PanelPrintPage measures the windowed children, then
 * takes the fields and the title bar one at a time: it resizes each live control to page scale,
 * renders it to a picture and puts it back. PrintPanelOn paints the resulting page with a given
 * painter, while the script command "PrintPageFit" sends it to a printer. Because the real
 * controls are altered on the way, each step that changes one has its matching restore.
 */
#include "forms/form_panel_print.h"

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_runtime.h"
#include "platform/ui/std_controls.h"
#include "printing/printer_sink.h"
#include "script/engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zentra {

namespace {

// The nearest whole number, halves to the even one.
int nearest(double value)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(value));
}

// A field is left out when its own Printed is 0. A control is also left out when its Tag, taken as
// an index into the form's components, leads to such a field; the range test guards that lookup.
bool printable(const TControl& control, const TDForm* form)
{
    if (const auto* field = dynamic_cast<const TEdit1*>(&control); field && field->Printed == 0)
        return false;
    if (form && control.Tag() >= 0 && control.Tag() < form->ComponentCount()) {
        const auto* named = dynamic_cast<const TEdit1*>(form->Components(int(control.Tag())));
        if (named && named->Printed == 0)
            return false;
    }
    return true;
}

}  // namespace

std::optional<printing::Page> PanelPrintPage(TDPanel& panel, int pageWidth, int pageHeight)
{
    // Scrolled to the start before measuring, so that the positions read below are not shifted by
    // a scroll offset.
    panel.ScrollVertTo(0);
    panel.ScrollHorzTo(0);
    int referenceWidth = 0, referenceHeight = 0;
    for (int c = 0; c < panel.ControlCount(); ++c) {
        const TControl* child = panel.Controls(c);
        if (dynamic_cast<const TWinControl*>(child)) {
            referenceWidth = std::max(referenceWidth, child->Left() + child->Width());
            referenceHeight = std::max(referenceHeight, child->Top() + child->Height());
        }
    }
    // These are the divisors of the scaling below, so zero must not get past here.
    if (referenceWidth <= 0 || referenceHeight <= 0)
        return std::nullopt;
    printing::Page page{QSizeF(pageWidth, pageHeight), {}, {}};
    const TDForm* form = panel.Form();
    for (int c = 0; c < panel.ControlCount(); ++c) {
        TControl* child = panel.Controls(c);
        if (!dynamic_cast<TEdit1*>(child) && child != panel.TitleBar)
            continue;
        const int left = child->Left(), top = child->Top(), width = child->Width(), height = child->Height();
        // A field is a hidden panel that shows through its editor, which lies over it on
        // the panel and follows its bounds: the editor is what prints.
        std::vector<TControl*> faces{child};
        auto* field = dynamic_cast<TEdit1*>(child);
        if (field && field->Editor())
            faces = {field->Editor()};
        const bool shown = field ? field->Editor() && field->Editor()->Visible() : child->Visible();
        std::vector<int> fontSizes;
        for (TControl* face : faces)
            fontSizes.push_back(face->Font()->Size());
        // Width and height scale separately, so proportions may change: with a reference of 400 by
        // 600 and a page of 800 by 1800, a child at 100, 100 moves to 200, 300.
        const int newLeft = nearest(double(pageWidth) * left / referenceWidth);
        const int newTop = nearest(double(pageHeight) * top / referenceHeight);
        child->SetBounds(newLeft, newTop, nearest(double(pageWidth) * width / referenceWidth),
                         nearest(double(pageHeight) * height / referenceHeight));
        // Font sizes follow the height alone and are doubled after rounding: size 8 with a page
        // height of 1200 and a reference of 600 gives 16, then 32.
        for (std::size_t f = 0; f < faces.size(); ++f)
            faces[f]->Font()->SetSize(2 * nearest(double(fontSizes[f]) * pageHeight / referenceHeight));
        if (shown && printable(*child, form)) {
            for (TControl* face : faces) {
                // The face is white only while it is rendered, so its screen colour does not reach
                // the paper.
                const TColor color = face->Color();
                if (color != clWhite)
                    face->SetColor(clWhite);
                const QImage image = face->RenderImage();
                page.add(printing::PictureItem{QRectF(QPointF(face->Left(), face->Top()), QSizeF(image.size())), image,
                                               face->Name(), 0});
                if (color != clWhite)
                    face->SetColor(color);
            }
        }
        child->SetBounds(left, top, width, height);
        for (std::size_t f = 0; f < faces.size(); ++f)
            faces[f]->Font()->SetSize(fontSizes[f]);
    }
    return page;
}

bool PrintPanelOn(TDPanel& panel, QPainter& painter, int pageWidth, int pageHeight)
{
    const std::optional<printing::Page> page = PanelPrintPage(panel, pageWidth, pageHeight);
    if (page)
        printing::PaintPage(*page, painter, QRectF(0, 0, pageWidth, pageHeight));
    return page.has_value();
}

void RegisterPanelPrintBuiltin(FormRuntime& runtime)
{
    using namespace builtin_kinds;
    runtime.Engine().commands().add(QStringLiteral("PrintPageFit"), Takes(), [&runtime](CommandCall&) {
        TDForm* form = runtime.FindTopForm();
        TDPanel* panel =
            form && !form->DataGroups().empty() ? dynamic_cast<TDPanel*>(form->DataGroups()[0]->View()) : nullptr;
        // Tested before the printer sink is made; with no form, no data group or another kind of
        // view, nothing is printed.
        if (!panel)
            return;
        printing::PrinterSink printer({}, QStringLiteral("PrintPageFit"));
        const int width = printer.printer().width(), height = printer.printer().height();
        // A panel with nothing to measure still gives its sheet, blank.
        printer.addPage(PanelPrintPage(*panel, width, height).value_or(printing::Page{QSizeF(width, height), {}, {}}));
        printer.finish();
    });
}

}  // namespace zentra
