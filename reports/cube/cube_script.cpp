/*
 * Writes the script text of a cube report from its design, and the command texts that open such a
 * report. CubeScriptLines emits one Form_Start procedure whose steps build on each other: find the
 * form, run the query, hand its rows over as facts, set dimensions and measures, then activate.
 * The other functions compose single texts from their arguments and keep no state.
 */
#include "reports/cube/cube_script.h"

#include "core/command_text.h"

namespace zentra::cube {

namespace {

QString indented(int blanks, const QString& text)
{
    return QString(blanks, u' ') + text;
}

}  // namespace

QStringList CubeScriptLines(const CubeDesign& design)
{
    QStringList lines;
    lines << QStringLiteral("lib") << QString() << QStringLiteral("proc Form_Start()") << QString();
    lines << indented(5, QStringLiteral("f = FindComponent( _app, %1)").arg(ScriptLiteral(kCubeFormName)));
    lines << indented(5, QStringLiteral("call SetCaption(%1)").arg(ScriptLiteral(design.title))) << QString();
    lines << indented(5, QStringLiteral("start_sql \"*\" \"ZENTRA\""));
    // The SQL stands as plain text between start_sql and end_sql, so its lines are not passed
    // through ScriptLiteral.
    for (const QString& line : design.sql)
        lines << indented(11, line);
    lines << indented(5, QStringLiteral("end_sql")) << indented(5, QStringLiteral("q = QueryByName()"))
          << indented(5, QStringLiteral("call SetFetchRowCount(q,10000000)"))
          << indented(5, QStringLiteral("call TExecute(q)")) << QString();
    lines << indented(5, QStringLiteral("call PivotCube_SetFactsData ( f, q )"));
    // The inner arg call makes one text such as "display=City;type=...;wrapto=...", which is then
    // quoted as a whole into a single script argument. Dimensions keep the order of the design.
    for (const DesignDimension& d : design.dimensions)
        lines << indented(
            5,
            QStringLiteral("call PivotCube_SetDimension ( f, %1, %2)")
                .arg(ScriptLiteral(d.field),
                     ScriptLiteral(QStringLiteral("display=%1;type=%2;wrapto=%3").arg(d.display, d.type, d.wrapTo))));
    lines << QString();
    for (const DesignMeasure& m : design.measures)
        lines << indented(
            5, QStringLiteral("call PivotCube_SetMeasure ( f, %1, %2)")
                   .arg(ScriptLiteral(m.field),
                        ScriptLiteral(
                            QStringLiteral("display=%1;format=%2;calctype=%3").arg(m.display, m.format, m.calcType))));
    lines << QString() << indented(5, QStringLiteral("call PivotCube_Activate (f)")) << QStringLiteral("end");
    return lines;
}

QString OpenCubeReportCommand(const QString& reportFile)
{
    return CallCommandText(QStringLiteral("OpenMISReport"), {reportFile});
}

QString OpenCubeViewCommand(const QString& reportFile, const QString& viewTitle)
{
    // Same command as for a plain report, with the mode and the title as further arguments.
    return CallCommandText(QStringLiteral("OpenMISReport"), {reportFile, kViewMode, viewTitle});
}

QString CubeViewDescription(const QString& cubeName, const QString& viewTitle)
{
    return cubeName + QStringLiteral(" : ") + viewTitle;
}

}  // namespace zentra::cube
