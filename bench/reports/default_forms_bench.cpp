// The default forms of a 200-table dictionary — a browse form, a record form and a report
// for every table — against the same number of form files of the same size written by the
// bare form writer in the same run. The figure is the generators' time over the writer's
// (aim: at most 3).

#include "bench/support/ratio_reporter.h"
#include "controls/register_controls.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/form_builder.h"
#include "forms/form_runtime.h"
#include "reports/default_forms.h"
#include "reports/report_form.h"
#include "script/engine.h"
#include "script/host.h"
#include "storage/schema/schema_build.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace zentra {
namespace {

constexpr int kTables = 200;

// The process as far as forms need it: no application object, no windows.
struct BenchProcess : ProcessContext {};

struct Fixture {
    QTemporaryDir dir;
    BenchProcess context;
    ScriptHost host;
    ScriptEngine engine{&host};
    FormRuntime runtime{context, engine};
    TZServer application{QStringLiteral("BENCH")};
    TZThread session;
    qint64 generatedBytes = 0;
    int generatedFiles = 0;

    Fixture()
    {
        RegisterFormControls(runtime);
        reports::AddReportElements(runtime.Elements);
        auto schema = std::make_shared<TRdb>();
        QStringList report;
        TSchemaBuilder builder(*schema, report, [](const QString&) {});
        for (int t = 0; t < kTables; ++t) {
            const QString name = QStringLiteral("TABLE_%1").arg(t);
            TSysTableRow row;
            row.filename = name;
            row.descr = name;
            row.ufield = name + QStringLiteral("_ID");
            builder.BeginTable(row, SysList::Zen);
            builder.AddField({QString(), name + QStringLiteral("_ID"), 0, 14});
            for (int f = 0; f < 8; ++f)
                builder.AddField({QStringLiteral("Field %1").arg(f), QStringLiteral("F%1").arg(f), 30, f % 3 ? 1 : 6});
            builder.AddIndex(
                {name + QStringLiteral("_KEY"), QString(), name + QStringLiteral("_ID"), QStringLiteral("Asc;Un")});
            builder.EndTable();
        }
        builder.Finish();
        schema->ResolveKeys(QStringList());
        application.Schema = schema;
        application.ResourceFolder = dir.path();
        application.Local = true;
        session.Application = &application;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_GenerateDefaultForms(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.generatedBytes = 0;
        f.generatedFiles = 0;
        for (int t = 0; t < kTables; ++t) {
            reports::DefaultFormQuery query;
            query.table = QStringLiteral("TABLE_%1").arg(t);
            query.editFormFile = query.table + QStringLiteral("_E.FM");
            query.recordProcedures = true;
            for (const QString& file : {reports::GenerateBrowseForm(f.runtime, f.session, query, false),
                                        reports::CreateEditForm(f.runtime, f.session, query.table, QString()),
                                        reports::GenerateReportForm(f.runtime, f.session, query, false)}) {
                f.generatedBytes += QFileInfo(QDir(f.dir.path()).filePath(file)).size();
                ++f.generatedFiles;
            }
        }
    }
}
BENCHMARK(BM_GenerateDefaultForms)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The bare side: as many form files of a code-only form, its code as long as the
// generated files hold on average, written by the same writer.
void BM_WriteFormFiles(benchmark::State& state)
{
    Fixture& f = fixture();
    const int files = f.generatedFiles;
    const int lineCount = files ? int(f.generatedBytes / files / 40) : 1;
    FormSpec spec;
    spec.Title = QStringLiteral("Bare");
    for (int i = 0; i < lineCount; ++i)
        spec.Code << QStringLiteral("     ' a line of code as long as a generated one, %1").arg(i);
    for (auto _ : state)
        for (int i = 0; i < files; ++i)
            WriteFormFile(f.runtime, spec, QDir(f.dir.path()).filePath(QStringLiteral("BARE_%1.FM").arg(i)));
}
BENCHMARK(BM_WriteFormFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace zentra

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    zentra::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double generated = reporter.leastCpuTimes["BM_GenerateDefaultForms"];
    const double bare = reporter.leastCpuTimes["BM_WriteFormFiles"];
    if (generated > 0 && bare > 0)
        std::printf("default forms of %d tables (%d files) / as many files written bare (aim <= 3): %.2f\n",
                    zentra::kTables, zentra::fixture().generatedFiles, generated / bare);
    benchmark::Shutdown();
    return 0;
}
