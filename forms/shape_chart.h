#pragma once
// The chart a shape element shows: one series of bars, pie slices or Gantt bars, drawn
// through the chart module. The series' points are the control's text, "label=value" items joined
// by ";" (a Gantt item's value is "start:end"), so a script fills the chart as it sets a
// caption; items that do not read are left out.

#include "platform/ui/control.h"

#include <QString>

#include <optional>
#include <utility>

#include <vector>

namespace zentra {

enum class TChartKind { Bar, Pie, Gantt };

struct TChartPoint {
    QString label;
    double value = 0;  // a Gantt bar's end
    double start = 0;  // a Gantt bar's start; 0 for the other kinds
};

std::vector<TChartPoint> ChartPointsOf(const QString& text, TChartKind kind);

// What a chart draws around its points; a part left unset keeps the chart's own default.
struct TChartLook {
    QString Title;  // shown above the plot when not empty
    TColor TitleColor = clBlack;
    std::optional<bool> Legend;                      // shown by default for pies only
    std::optional<TColor> Wall;                      // the plot area's background
    std::optional<std::pair<double, double>> Range;  // the value axis, minimum to maximum
    std::optional<TColor> Pen;                       // the outline of bars and slices
    std::optional<bool> Marks;                       // each point's value written at it
};

class TChart1 : public TGraphicControl {
    ZENTRA_CLASS
public:
    TChart1(TComponent* owner, TChartKind kind);
    explicit TChart1(TComponent* owner) : TChart1(owner, TChartKind::Bar) {}

    TChartKind Kind() const { return m_kind; }
    // A chart a script fills takes the kind of its first series.
    void SetKind(TChartKind kind)
    {
        m_kind = kind;
        Invalidate();
    }
    // The series' name (the chart's name + "_BAR", "_PIE" or "_GANTT").
    QString SeriesName;

    // Qt Charts draws only where widgets may live (a QApplication, its thread); elsewhere
    // the chart shows its series' name in a frame.
    void Paint(TCanvas& canvas) override;
    // The parts around the points; a shape's chart has none of its own.
    virtual TChartLook Look() const { return {}; }

private:
    TChartKind m_kind;
};

}  // namespace zentra
