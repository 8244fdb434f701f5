/*
 * Describes the chart and gauge classes to the class registry and carries what a script sets on
 * them to the drawing controls. A series keeps no points: AddPoint appends them to the text of the
 * owning chart, which is their single store. Titles, axes, pens and other settings stay passive
 * objects until Look walks the chart's components and collects them into one TChartLook. Each
 * class description is a function-local static, built on the first call of StaticClassInfo.
 */
#include "builtins/chart_script_classes.h"

#include "platform/ui/graphics.h"

namespace zentra {

namespace {

template <class C>
void publishSetting(PropBuilder<C>& b)
{
    // Minimum and Maximum are written through their setters, which also mark the range as given. A
    // script that writes just the defaults 0 and 100 therefore still fixes the axis.
    b.Bool("Visible", &C::Visible, &C::SetVisible)
        .Str("Text", &C::Text, &C::SetText)
        .Int("Color", &C::Color, &C::SetColor, ColorType())
        .Float("Minimum", &C::Minimum, &C::SetMinimum)
        .Float("Maximum", &C::Maximum, &C::SetMaximum);
}

}  // namespace

const TClassInfo* TScriptChart::StaticClassInfo()
{
    // Scripts know this class as "TChart", not by its C++ name. It adds no properties beyond those
    // of its base.
    static const TClassInfo* info = DefineClass<TScriptChart, TChart1>("TChart", [](PropBuilder<TScriptChart>&) {});
    return info;
}

// Bar is just the starting kind; the first point added by a series replaces it.
TScriptChart::TScriptChart(TComponent* owner) : TChart1(owner, TChartKind::Bar) {}

// Builds the look afresh on each call, so changed settings need no notification. Where several
// parts set the same entry, the one visited last wins.
TChartLook TScriptChart::Look() const
{
    TChartLook look;
    const auto take = [&look](TComponent* part) {
        const auto* setting = dynamic_cast<const TChartSetting*>(part);
        // A series is no setting and drops out here; the loop below visits its parts separately.
        if (!setting)
            return;
        if (dynamic_cast<const TChartTitle*>(setting)) {
            // A hidden title leaves the entry alone, so it does not erase a visible one found
            // earlier.
            if (setting->Visible()) {
                look.Title = setting->Text();
                look.TitleColor = setting->Color();
            }
        } else if (dynamic_cast<const TChartLegend*>(setting)) {
            // Here the flag itself is the value: a hidden legend switches the legend off.
            look.Legend = setting->Visible();
        } else if (dynamic_cast<const TChartWall*>(setting)) {
            if (setting->Visible())
                look.Wall = setting->Color();
        } else if (dynamic_cast<const TChartAxis*>(setting)) {
            // One given bound is enough, and the other keeps its default: a script that sets only
            // Minimum to 20 gets the range 20 to 100. TChartDepthAxis is not derived from
            // TChartAxis, so it never reaches this branch.
            if (setting->RangeSet())
                look.Range = std::make_pair(setting->Minimum(), setting->Maximum());
        } else if (dynamic_cast<const TChartPen*>(setting)) {
            if (setting->Visible())
                look.Pen = setting->Color();
        } else if (dynamic_cast<const TSeriesMarks*>(setting)) {
            look.Marks = setting->Visible();
        }
    };
    // The chart's own parts, then those of its series (their pens and marks).
    for (int i = 0; i < ComponentCount(); ++i) {
        take(Components(i));
        // The parts of a series are taken right after the series itself, so a visible pen of the
        // second series replaces the colour from the first.
        if (auto* series = dynamic_cast<TChartSeries*>(Components(i)))
            for (int j = 0; j < series->ComponentCount(); ++j)
                take(series->Components(j));
    }
    return look;
}

const TClassInfo* TChartSeries::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TChartSeries, TComponent>(
        "TChartSeries", [](PropBuilder<TChartSeries>& b) { b.IntRO("Count", &TChartSeries::Count); });
    return info;
}

TChartSeries::TChartSeries(TComponent* owner, TChartKind kind) : TComponent(owner), m_kind(kind) {}

// Appends "label=value;" to the chart's text. On an empty chart, label "A;B=1" with value "5"
// leaves the text "A,B-1=5;". The value is appended as given, which lets a Gantt "start:end"
// through.
int TChartSeries::AddPoint(const QString& label, const QString& value)
{
    auto* chart = dynamic_cast<TChart1*>(Owner());
    if (!chart)
        return -1;
    const QString text = chart->Text();
    // The chart draws the kind of the series that gave it its first point.
    if (text.isEmpty())
        chart->SetKind(m_kind);
    // The separators of the chart's text cannot be part of a label.
    QString clean = label;
    clean.replace(u';', u',').replace(u'=', u'-');
    // Counted before the new text is set, so the number of existing points is the new point's
    // index. It spans all series of the chart: with three points already there, another series'
    // first point gets 3 while its own Count becomes 1.
    const int index = int(ChartPointsOf(text, chart->Kind()).size());
    chart->SetText(text + clean + u'=' + value + u';');
    ++m_count;
    return index;
}

// The class name doubles as the registered name through #Name. The publish argument is pasted into
// the lambda, where the builder is called b.
#define ZENTRA_DEFINE_CLASS(Name, Base, publish)                                                               \
    const TClassInfo* Name::StaticClassInfo()                                                                  \
    {                                                                                                          \
        static const TClassInfo* info = DefineClass<Name, Base>(#Name, [](PropBuilder<Name>& b) { publish; }); \
        return info;                                                                                           \
    }
// (void)b marks the builder as used for classes that add no properties of their own.
ZENTRA_DEFINE_CLASS(TBarSeries, TChartSeries, (void)b)
ZENTRA_DEFINE_CLASS(TLineSeries, TChartSeries, (void)b)
ZENTRA_DEFINE_CLASS(TPieSeries, TChartSeries, (void)b)
ZENTRA_DEFINE_CLASS(TGanttSeries, TChartSeries, (void)b)
ZENTRA_DEFINE_CLASS(TChartSetting, TComponent, publishSetting(b))
ZENTRA_DEFINE_CLASS(TChartWall, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TChartAxis, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TChartDepthAxis, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TChartTitle, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TChartLegend, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TChartPen, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TSeriesMarks, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TChartValueList, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TArrowSettings, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TMinMax, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TScaleSettings, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TSectorSettings, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TSignalSettings, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TDataSource, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TExcelApplication, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TField, TChartSetting, (void)b)
ZENTRA_DEFINE_CLASS(TScriptGauge, TInstrument1,
                    b.Float("Value", &TScriptGauge::GaugeValue, &TScriptGauge::SetGaugeValue)
                        .Bool("Checked", &TScriptGauge::Checked, &TScriptGauge::SetChecked))
ZENTRA_DEFINE_CLASS(TAbLED, TScriptGauge, (void)b)
ZENTRA_DEFINE_CLASS(TAbCompass, TScriptGauge, (void)b)
ZENTRA_DEFINE_CLASS(TAb120Meter, TScriptGauge, (void)b)
#undef ZENTRA_DEFINE_CLASS

void TScriptGauge::SetGaugeValue(double value)
{
    // The text is the only store of the value, and GaugeValue and Checked read it back.
    // QString::number keeps six significant digits by default, so 0.12345678 becomes "0.123457".
    SetText(QString::number(value));
}

void RegisterChartScriptClasses()
{
    // Calling each function builds its static description, which is what registers the class. A
    // new script class needs an entry here as well as its definition above.
    for (const TClassInfo* (*info)() :
         {&TScriptChart::StaticClassInfo,    &TBarSeries::StaticClassInfo,        &TLineSeries::StaticClassInfo,
          &TPieSeries::StaticClassInfo,      &TGanttSeries::StaticClassInfo,      &TChartWall::StaticClassInfo,
          &TChartAxis::StaticClassInfo,      &TChartDepthAxis::StaticClassInfo,   &TChartTitle::StaticClassInfo,
          &TChartLegend::StaticClassInfo,    &TChartPen::StaticClassInfo,         &TSeriesMarks::StaticClassInfo,
          &TChartValueList::StaticClassInfo, &TArrowSettings::StaticClassInfo,    &TMinMax::StaticClassInfo,
          &TScaleSettings::StaticClassInfo,  &TSectorSettings::StaticClassInfo,   &TSignalSettings::StaticClassInfo,
          &TDataSource::StaticClassInfo,     &TExcelApplication::StaticClassInfo, &TField::StaticClassInfo,
          &TAbLED::StaticClassInfo,          &TAbCompass::StaticClassInfo,        &TAb120Meter::StaticClassInfo})
        info();
}

}  // namespace zentra
