#pragma once
// A report page opened for design: the page's definition laid out on its form as panels the
// designer can press, drag, size and inspect — the page, its bands stacked in their order,
// each band's cells (and its shapes, shown but kept as read) in drawing order. While the
// design lasts these controls are the report; `ApplyReportDesign` writes them back into the
// form's report page, which the form file's writer then saves.

#include "controls/element_contract.h"
#include "platform/ui/ext_controls.h"
#include "reports/report_definition.h"

#include <vector>

namespace zentra {
class TDForm;
class TScrollBox;
}  // namespace zentra

namespace zentra::reports {

class TReportPage;
class TReportBandView;

// The page: its setup (margins, sizes, data name) and its bands in their order.
class TReportPageView : public TPanel, public TDesignable {
    ZENTRA_CLASS
public:
    TReportPageView(TDForm& form, TReportPage& page);

    ReportDefinition Settings;  // the page's setup; its bands are the band views

    // The bands in their order: the report's order, not the screen's.
    std::vector<TReportBandView*> Bands() const;
    // Stacks the bands top to bottom in their order, each as wide as the page, and sizes the
    // page to them so its scroll box reaches the last band and the right edge.
    void LayoutBands();
    // The page's own scroll box on the form: it scrolls by moving the page, so the bands keep
    // their places from the page's top while the user scrolls.
    TScrollBox* Box() const { return m_box.get(); }
    // A new band at the end, as a report group asks it: a group band without a level, white.
    TReportBandView* AddBand();
    // The band whose area holds the page point `y`; null below the last.
    TReportBandView* BandAt(int y) const;
    TReportPage* Page() const { return m_page.get(); }

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Report Page"); }

protected:
    bool Stored() const override { return false; }

private:
    friend class TReportBandView;
    void forget(TReportBandView* band);
    TRef<TReportPage> m_page;
    TRef<TScrollBox> m_box;
    std::vector<TRef<TReportBandView>> m_bands;
    bool m_laying = false;
};

// A band: its kind, group and flags; its cells and shapes are its child controls.
class TReportBandView : public TPanel, public TDesignable {
    ZENTRA_CLASS
public:
    TReportBandView(TComponent* owner, TReportPageView& page, ReportBand band);
    ~TReportBandView() override;

    ReportBand Band;  // without its elements while designed
    TReportPageView* PageView() const { return m_page.get(); }
    // The caption the band shows and its entry names: "Detail", "GHeader1"...
    QString BandCaption() const;

    // A height pulled by a handle or typed lays the page's bands out again.
    void SetBounds(int left, int top, int width, int height) override;

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Report Group : ") + BandCaption(); }

protected:
    bool Stored() const override { return false; }

private:
    TRef<TReportPageView> m_page;
};

// A cell of a band; the panel shows its expression.
class TReportCellView : public TPanel, public TDesignable {
    ZENTRA_CLASS
public:
    TReportCellView(TComponent* owner, ReportCell cell);

    ReportCell Cell;  // its place and font are the control's while designed
    void SetExpression(const QString& expression);
    // The cell as the report reads it: its settings with the control's place and font.
    ReportCell Written() const;
    // A copy on the same band, named after this one with "_dup", 5 pixels right and below.
    TReportCellView* Duplicate() const;

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Cell : ") + Cell.expression; }

protected:
    bool Stored() const override { return false; }

private:
    void showText();
    QString m_shownFont;  // as the cell came: a font changed since is written as the cell's
    int m_shownSize = 0;
};

// A shape of a band: selected, moved, sized, copied and deleted like a cell, kept inside its
// band, drawn as the report prints it; its type, pen, colours, text and picture set in the
// inspector. Written back as it was read but for what the designer changed.
class TReportShapeView : public TPanel, public TDesignable {
    ZENTRA_CLASS
public:
    TReportShapeView(TComponent* owner, ReportShape shape);
    ReportShape Shape;  // its record as read; its place is the control's while designed
    // The shape as the report reads it: its settings with the control's place.
    ReportShape Written() const;
    // A copy on the same band, named after this one with "_dup", 5 pixels right and below.
    TReportShapeView* Duplicate() const;

    // The band's colour, then the figure, line, picture name or bar code text.
    void Paint(TCanvas& canvas) override;

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Shape : ") + Shape.name; }

protected:
    bool Stored() const override { return false; }
};

// Lays the form's report page out for design; null when the form holds no report page.
// The views belong to the form and go with `EndReportDesign`.
TReportPageView* BeginReportDesign(TDForm& form);
// Writes the design back into the form's report page (bands in their order, each band's
// cells and shapes in drawing order, places from the controls).
void ApplyReportDesign(TReportPageView& view);
// Applies the design and removes its views.
void EndReportDesign(TReportPageView* view);
// A new cell on a band at `bounds`: no border, flat, the band's colour.
TReportCellView* AddCell(TReportBandView& band, const QRect& bounds);
// A new shape on a band at `bounds`: a white rectangle with a black pen, without a record.
TReportShapeView* AddShape(TReportBandView& band, const QRect& bounds);
// Keeps a cell on the page after a move: a cell dropped over another band (by its middle)
// goes to that band at the same page place; then it is kept inside its band. True when it
// changed band.
bool FitToBand(TReportCellView& cell);
// Keeps a cell or a shape inside the band it stands on, shrinking it to the band if need be.
void KeepInBand(TControl& element);

}  // namespace zentra::reports
