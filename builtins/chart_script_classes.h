#pragma once
// The chart and gauge classes scripts create with CreateObject and fill through their
// members: a chart with its series, axes, walls, title and legend, the LED, compass and
// 120-degree meter, and the small setting objects (pens, marks, value lists, the gauges'
// arrow, range, scale, sector and signal settings). They draw through the chart and
// instrument controls of the form shapes: a series hands its points to the chart that
// owns it, so the chart shows what the script added.

#include "forms/shape_chart.h"
#include "forms/shape_instrument.h"
#include "platform/ui/component.h"

namespace zentra {

// A chart a script makes: it shows the points of the series it owns, drawn as the first
// series added asks (bars, pie slices or Gantt bars; a line series shows as bars), with
// the title, legend, wall, value axis, pen and marks the script made for it or its series.
class TScriptChart : public TChart1 {
    ZENTRA_CLASS
public:
    explicit TScriptChart(TComponent* owner);
    TChartLook Look() const override;
};

// A series: its points go to the chart that owns it. The index of a point is its place
// among the chart's points.
class TChartSeries : public TComponent {
    ZENTRA_CLASS
public:
    TChartSeries(TComponent* owner, TChartKind kind);
    explicit TChartSeries(TComponent* owner) : TChartSeries(owner, TChartKind::Bar) {}

    TChartKind Kind() const { return m_kind; }
    int Count() const { return m_count; }
    // Adds a point ("label=value", a Gantt bar "label=start:end") to the owning chart;
    // the point's index, or -1 when the series has no chart.
    int AddPoint(const QString& label, const QString& value);

private:
    TChartKind m_kind;
    int m_count = 0;
};

class TBarSeries : public TChartSeries {
    ZENTRA_CLASS
public:
    explicit TBarSeries(TComponent* owner) : TChartSeries(owner, TChartKind::Bar) {}
};

class TLineSeries : public TChartSeries {
    ZENTRA_CLASS
public:
    explicit TLineSeries(TComponent* owner) : TChartSeries(owner, TChartKind::Bar) {}
};

class TPieSeries : public TChartSeries {
    ZENTRA_CLASS
public:
    explicit TPieSeries(TComponent* owner) : TChartSeries(owner, TChartKind::Pie) {}
};

class TGanttSeries : public TChartSeries {
    ZENTRA_CLASS
public:
    explicit TGanttSeries(TComponent* owner) : TChartSeries(owner, TChartKind::Gantt) {}
};

// A part of a chart (wall, axis, title, legend, pen, marks) or a setting object: published
// values a script reads and writes; the chart that owns a part draws what it says.
class TChartSetting : public TComponent {
    ZENTRA_CLASS
public:
    explicit TChartSetting(TComponent* owner) : TComponent(owner) {}

    bool Visible() const { return m_visible; }
    void SetVisible(bool on) { m_visible = on; }
    QString Text() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }
    TColor Color() const { return m_color; }
    void SetColor(TColor color) { m_color = color; }
    double Minimum() const { return m_minimum; }
    void SetMinimum(double value)
    {
        m_minimum = value;
        m_rangeSet = true;
    }
    double Maximum() const { return m_maximum; }
    void SetMaximum(double value)
    {
        m_maximum = value;
        m_rangeSet = true;
    }
    // A range the script gave; an axis without one fits its points.
    bool RangeSet() const { return m_rangeSet; }

private:
    bool m_rangeSet = false;
    bool m_visible = true;
    QString m_text;
    TColor m_color = clBlack;
    double m_minimum = 0, m_maximum = 100;
};

// The classes of the chart parts and settings scripts name, one per name.
#define ZENTRA_CHART_SETTING(Name)                                 \
    class Name : public TChartSetting {                            \
        ZENTRA_CLASS                                               \
    public:                                                        \
        explicit Name(TComponent* owner) : TChartSetting(owner) {} \
    };
ZENTRA_CHART_SETTING(TChartAxis)
ZENTRA_CHART_SETTING(TChartDepthAxis)
ZENTRA_CHART_SETTING(TChartTitle)
ZENTRA_CHART_SETTING(TChartLegend)
ZENTRA_CHART_SETTING(TChartPen)
ZENTRA_CHART_SETTING(TSeriesMarks)
ZENTRA_CHART_SETTING(TChartValueList)
ZENTRA_CHART_SETTING(TArrowSettings)
ZENTRA_CHART_SETTING(TMinMax)
ZENTRA_CHART_SETTING(TScaleSettings)
ZENTRA_CHART_SETTING(TSectorSettings)
ZENTRA_CHART_SETTING(TSignalSettings)
ZENTRA_CHART_SETTING(TDataSource)
ZENTRA_CHART_SETTING(TExcelApplication)
ZENTRA_CHART_SETTING(TField)
#undef ZENTRA_CHART_SETTING

// The wall behind the plot starts white, as the chart's own background.
class TChartWall : public TChartSetting {
    ZENTRA_CLASS
public:
    explicit TChartWall(TComponent* owner) : TChartSetting(owner) { SetColor(clWhite); }
};

// The gauges: the shown value is the instrument's text read as a number.
class TScriptGauge : public TInstrument1 {
    ZENTRA_CLASS
public:
    TScriptGauge(TComponent* owner, TInstrumentKind kind) : TInstrument1(owner, kind) {}
    explicit TScriptGauge(TComponent* owner) : TScriptGauge(owner, TInstrumentKind::Meter) {}
    double GaugeValue() const { return Value(); }
    void SetGaugeValue(double value);
    // The LED is lit for any value but 0.
    bool Checked() const { return Value() != 0; }
    void SetChecked(bool on) { SetGaugeValue(on ? 1 : 0); }
};

class TAbLED : public TScriptGauge {
    ZENTRA_CLASS
public:
    explicit TAbLED(TComponent* owner) : TScriptGauge(owner, TInstrumentKind::Led) {}
};

class TAbCompass : public TScriptGauge {
    ZENTRA_CLASS
public:
    explicit TAbCompass(TComponent* owner) : TScriptGauge(owner, TInstrumentKind::Compass) {}
};

class TAb120Meter : public TScriptGauge {
    ZENTRA_CLASS
public:
    explicit TAb120Meter(TComponent* owner) : TScriptGauge(owner, TInstrumentKind::Meter) {}
};

// Registers the classes for lookup by name (idempotent).
void RegisterChartScriptClasses();

}  // namespace zentra
