// A package of 2,000 resource files (50 MB) packed into its cabinets by the package
// builder, against libgcab writing the same files into the same cabinets bare, in the same
// run. The builder adds the sorting by extension, the checks of every name and result, and
// the write beside the old file renamed over it.

#include "admin/packages/package_files.h"
#include "admin/packages/package_jobs.h"
#include "bench/support/ratio_reporter.h"

#pragma push_macro("signals")
#undef signals
#include <libgcab.h>
#pragma pop_macro("signals")

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

constexpr int kFiles = 2000;
constexpr int kFileBytes = 25 * 1024;

struct PackageFolder {
    QTemporaryDir dir;
    QString packages = dir.filePath("PACKAGES");
    QString bare = dir.filePath("BARE");
    std::map<QString, QStringList> byExtension;

    PackageFolder()
    {
        QDir().mkpath(packages);
        QDir().mkpath(bare);
        const QStringList extensions = zentra::PackageCabinetExtensions();
        std::mt19937 random(73);
        // Forms and scripts are text: words repeat, as they do in real resource files.
        const QByteArrayList words{"call ",     "OpenFormTop(", "\"ptBrowse\"", "QRY.", "P1_PRODUCT",
                                   "endif\r\n", "proc ",        "format(",      "NAME", "AMOUNT",
                                   " = ",       "1234",         "\r\n"};
        for (int i = 0; i < kFiles; ++i) {
            const QString extension = extensions.at(i % extensions.size());
            const QString name = QStringLiteral("P1_FILE%1.%2").arg(i).arg(extension);
            QByteArray content;
            while (content.size() < kFileBytes)
                content += words.at(random() % words.size());
            content.truncate(kFileBytes);
            QFile file(QDir(packages).filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(content);
            byExtension[extension] << name;
        }
    }
};

PackageFolder& folder()
{
    static PackageFolder made;
    return made;
}

void PackageCabinets(benchmark::State& state)
{
    PackageFolder& f = folder();
    for (auto _ : state)
        zentra::WritePackageCabinets(f.packages, f.dir.path(), [](const QString&) {});
}
BENCHMARK(PackageCabinets)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// The same cabinets, written by libgcab with nothing around it.
void BareLibgcab(benchmark::State& state)
{
    PackageFolder& f = folder();
    for (auto _ : state) {
        for (const auto& [extension, names] : f.byExtension) {
            GCabCabinet* cabinet = gcab_cabinet_new();
            GCabFolder* cabFolder = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
            for (const QString& name : names) {
                GFile* input = g_file_new_for_path(QFile::encodeName(QDir(f.packages).filePath(name)).constData());
                GCabFile* entry = gcab_file_new_with_file(name.toUtf8().constData(), input);
                gcab_folder_add_file(cabFolder, entry, FALSE, nullptr, nullptr);
                g_object_unref(entry);
                g_object_unref(input);
            }
            gcab_cabinet_add_folder(cabinet, cabFolder, nullptr);
            const QByteArray path = QFile::encodeName(QDir(f.bare).filePath(extension + ".CAB"));
            GFile* output = g_file_new_for_path(path.constData());
            GFileOutputStream* stream = g_file_replace(output, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr);
            gcab_cabinet_write_simple(cabinet, G_OUTPUT_STREAM(stream), nullptr, nullptr, nullptr, nullptr);
            g_output_stream_close(G_OUTPUT_STREAM(stream), nullptr, nullptr);
            g_object_unref(stream);
            g_object_unref(output);
            g_object_unref(cabFolder);
            g_object_unref(cabinet);
        }
    }
}
BENCHMARK(BareLibgcab)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return zentra::bench::RunAndPrintRatio(
        argc, argv, "PackageCabinets", "BareLibgcab",
        "Package of 2,000 files (50 MB) into its cabinets / bare libgcab (aim <= 1.5)");
}
