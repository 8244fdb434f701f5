/*
 * Turns a query design into a cube report in two stages. Creation opens the query once to find
 * text measures, runs the generated script on a hidden form, writes it under a trial name and
 * opens it. Publishing registers the opening command and renames the trial to the final name. The
 * stages meet only in the resource folder's file, so a trial has to exist before it can be
 * published.
 */
#include "reports/cube/cube_generation.h"

#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "cube/cube_saved_views.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "platform/db/field.h"
#include "platform/ui/application.h"
#include "reports/cube/cube_report_form.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_folders.h"
#include "storage/sql/emb_sql.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace zentra::cube {

namespace {

QString reportPath(TZThread& session, const QString& fileName)
{
    return QDir(ResolvePath(ResourceFolderOf(session))).filePath(fileName);
}

QString trialName(const QueryDesign& design)
{
    // A design named "Sales" has the trial "_Sales". Both stages derive the name afresh, so a
    // design renamed between them no longer finds its earlier trial.
    return QStringLiteral("_") + design.cubeName;
}

// The design's query lines with its text measures read as numbers: the query is opened
// once (its parameters bound) to learn which measures are over text columns.
QStringList numericQueryLines(TZThread& session, const CubeDesign& design)
{
    TZQuery query(&session);
    query.UseClientMode();
    query.SQL = design.sql;
    query.ParseParams();
    for (const QString& name : QueryParameterNames(query)) {
        const auto value = std::find_if(design.parameters.begin(), design.parameters.end(),
                                        [&](const auto& p) { return p.first == name; });
        // One value is appended for each parameter name, in the order of the names, so the two
        // lists stay in step; a name the design does not know gets a null string.
        query.ParamValues << (value == design.parameters.end() ? QString() : value->second);
    }
    query.SplitSQL();
    query.Activate(true);
    QStringList textMeasures;
    // Field names are compared without regard to case. A measure with no matching result column is
    // not listed and so is not rewritten.
    for (const DesignMeasure& measure : design.measures)
        for (int i = 0; i < query.fieldCount(); ++i)
            if (query.field(i).fieldName().compare(measure.field, Qt::CaseInsensitive) == 0
                && (query.field(i).dataType() == db::FieldType::String
                    || query.field(i).dataType() == db::FieldType::WideString))
                textMeasures << measure.field;
    query.Close();
    const QString select = query.Parts().Select;
    const QString rewritten = NumericTextMeasures(select, textMeasures, session.SqlFlavour);
    // With nothing to rewrite, the design's own SQL is returned instead of the text the query has
    // split and may put together again.
    if (rewritten == select)
        return design.sql;
    query.SetSelect(rewritten);
    return query.SQL;
}

}  // namespace

void GenerateCubeReport(FormRuntime& runtime, TZThread& session, const QString& fileName, const CubeDesign& design,
                        bool tryOut)
{
    {
        // Hidden and unowned: the script finds it by its name only while no other cube
        // form is newer, which holds until this one is freed below.
        TPivotCubeForm form(Application(), &runtime);
        form.ReportPath = reportPath(session, fileName);
        form.SetFormName(fileName);
        form.CubeScript = CubeScriptLines(design).join(u'\n');
        form.RunCubeScript();
        form.SaveCubeScript();
    }
    // The command runs after the hidden form's scope has closed, so that form no longer holds the
    // name by which scripts find their cube form.
    if (tryOut)
        runtime.Engine().RunCommandText(OpenCubeReportCommand(fileName), nullptr, &session);
}

bool CreatePivotCube(FormRuntime& runtime, TZThread& session, const QueryDesign& design)
{
    if (design.cubeName.trimmed().isEmpty()) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   QStringLiteral("Give a name to the cube report (*.mi)!"));
        return false;
    }
    CubeDesign cube = CubeDesignOf(design);
    // Only the local copy gets the rewritten SQL; the caller's design keeps its own text.
    cube.sql = numericQueryLines(session, cube);
    GenerateCubeReport(runtime, session, trialName(design), cube, true);
    return true;
}

bool PublishCubeReport(TZThread& session, QueryDesign& design)
{
    const QString views = QueryValue(
        &session, QStringLiteral("SELECT COUNT(OV_FORM_BR_SQL) AS CNT FROM OV_FORM_BR_SQL WHERE FRMNAME = :FRMNAME"),
        {design.cubeName});
    if (views.toInt() > 0
        && !UserAtScreen().Ask(QStringLiteral("Warning"), QStringLiteral("Are you sure? The Report has Filters!"), {},
                               QStringLiteral("OK"), QStringLiteral("Cancel")))
        return false;
    const QString trial = reportPath(session, trialName(design));
    const QString published = reportPath(session, design.cubeName);
    // This is checked before the catalogue and the design's published flag change, so a missing
    // trial leaves both as they were.
    if (!QFileInfo(trial).isFile())
        throw Exception(
            QStringLiteral("There is no trial of \"%1\" to publish: create the pivot cube first").arg(design.cubeName));
    PublishToActionMap(session, design.title, OpenCubeReportCommand(design.cubeName));
    design.cubePublished = true;
    // QFile::rename does not overwrite an existing file, so the old report is removed first. After
    // the rename the trial is gone, and publishing again needs a new one.
    if (QFile::exists(published) && !QFile::remove(published))
        throw Exception(QStringLiteral("The cube report \"%1\" cannot be replaced").arg(published));
    if (!QFile::rename(trial, published))
        throw Exception(QStringLiteral("The cube report \"%1\" cannot be written").arg(published));
    return true;
}

}  // namespace zentra::cube
