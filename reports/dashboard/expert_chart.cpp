/*
 * Connects a chart's settings with the expert that answers them. ShowDashboardChart either runs
 * the OpenChart script line or asks the expert itself and hands the result to the control;
 * AskDashboardChart does the asking for both ways, as the OpenChart command calls it too.
 */
#include "reports/dashboard/expert_chart.h"

#include "agents/agent.h"
#include "core/command_text.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "reports/dashboard/chart_control.h"
#include "script/engine.h"
#include "workflow/expert_answers.h"

namespace zentra {

// "350" gives 350; an empty text or "50%" gives the default.
int DashboardHeight(const DashboardSettings& settings)
{
    bool ok = false;
    const int height = settings.expandHeight.trimmed().toInt(&ok);
    return ok ? height : kDefaultDashboardHeight;
}

// QStringList::value yields an empty string past the end, so the list has five entries even with
// fewer parameters, and each value keeps its position.
QStringList DashboardValues(const DashboardSettings& settings)
{
    QStringList values{settings.agentFunction};
    for (int i = 0; i < 4; ++i)
        values << settings.parameters.value(i);
    return values;
}

QString OpenChartCommandText(const DashboardSettings& settings)
{
    return CallCommandText(QStringLiteral("OpenChart"), QStringList{settings.expert} + DashboardValues(settings));
}

dashboard::DashboardChart AskDashboardChart(ScriptEngine& engine, TZThread& session, const QString& expert,
                                            const QStringList& values)
{
    // The callbacks below hold references to this local answer and to the session, which is sound
    // because the reader returns a finished value and keeps neither.
    TAgent answer(engine);
    AskServerExpert(session, expert, values, answer);
    return dashboard::ReadDashboardChart(
        [&answer](const QString& name, int element) { return answer.GetVar(name, element); },
        [&session](const QString& text) { return TranslateText(&session, text); });
}

void ShowDashboardChart(const DashboardSettings& settings, TDashboardChart& chart, ScriptEngine& engine,
                        TZThread& session, void* form)
{
    if (settings.expandToWindow == u"1") {
        engine.RunCommandText(OpenChartCommandText(settings), form, &session);
        return;
    }
    chart.SetHeight(DashboardHeight(settings));
    dashboard::DashboardChart drawn = AskDashboardChart(engine, session, settings.expert, DashboardValues(settings));
    if (!drawn.message.isEmpty())
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), drawn.message);
    if (!drawn.refusal.isEmpty())
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), drawn.refusal);
    // Comes last because the move empties the message and the refusal shown above.
    chart.SetChart(std::move(drawn));
}

}  // namespace zentra
