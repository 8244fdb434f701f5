#pragma once
// A dashboard chart drawn from an expert's answer: the settings a chart frame holds (the
// expert, its function and parameters, and whether the chart opens in a window of its own),
// the asking, and the script line that opens the chart in a window instead.

#include "reports/dashboard/dashboard_chart.h"

#include <QString>
#include <QStringList>

namespace zentra {

class ScriptEngine;
class TDashboardChart;
class TZThread;

struct DashboardSettings {
    QString expert;
    QString agentFunction;
    QStringList parameters;  // 0 to 10; the first four are sent
    QString expandCollapse;  // "1": the row holding the chart may be opened
    QString expandToWindow;  // "1": the chart opens in a window of its own
    QString expandHeight;    // the chart's height in pixels
};

inline constexpr int kDefaultDashboardHeight = 200;

// The chart's height: "expand_height" when it is a whole number, else 200.
int DashboardHeight(const DashboardSettings& settings);

// The values the expert is asked with: the agent function, then parameters 0 to 3.
QStringList DashboardValues(const DashboardSettings& settings);

// `call OpenChart("expert","function","p0","p1","p2","p3")`, every value a literal of the
// script language, so that a value from data cannot end it or add a statement.
QString OpenChartCommandText(const DashboardSettings& settings);

// Asks the expert (through the server agent, in process on the hosting instance) and reads
// its answer; titles translated for the session.
dashboard::DashboardChart AskDashboardChart(ScriptEngine& engine, TZThread& session, const QString& expert,
                                            const QStringList& values);

// Draws the chart of the settings: with "expand_to_window" the OpenChart line runs (with
// `form` as its form) and the expert is not asked here; otherwise the chart control takes
// the settings' height and the expert's chart. The answer's message goes to the user, and so
// does a refusal of an answer with too many points.
void ShowDashboardChart(const DashboardSettings& settings, TDashboardChart& chart, ScriptEngine& engine,
                        TZThread& session, void* form);

}  // namespace zentra
