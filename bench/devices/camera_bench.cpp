// A picture from the camera's grab to a stored document: the frame grabbed, scaled to 80
// percent, saved as JPEG, entered as a document of the day's row through the server's
// store on 127.0.0.1 and its reference written to the row. Printed: its time over
// QImage's scale and JPEG save of the same frame in the same run.

#include "bench/support/ratio_reporter.h"
#include "devices/camera_series.h"
#include "devices/simulated_camera.h"
#include "documents/document_client.h"
#include "tests/documents/documents_fixture.h"

#include <QApplication>
#include <QDir>

#include <benchmark/benchmark.h>

using namespace zentra;

namespace {

// Times a camera series that takes frames and stores them as documents, against scaling and saving
// one frame with QImage. Store reuses a test fixture outside the test runner, so its constructor
// and destructor call SetUp and TearDown themselves, and TestBody is empty only to make the class
// concrete. Frames go from the simulated camera into CameraSeries::Take, and the series hands its
// files to the storeDocument callback, which sends them to the server through the fixture's
// client.
class Store : public test::DocumentsFixture {
public:
    Store()
    {
        SetUp();
        serverExecute("INSERT INTO OV_DOC_TYPE (OV_DOC_TYPE, TDESCR, CATALOG_DEF) VALUES (5, 'ΕΙΚΟΝΕΣ ΕΜΒΡΥΩΝ', "
                      "'[ORVODOCUMENTSDIR]\\Pictures')");
        QStringList columns = {"TRY_YPER INTEGER PRIMARY KEY", "EDAY INTEGER", "TRY INTEGER"};
        // Adds the pairs D1, NUM1 up to D250, NUM250, matching the 250 that newSeries passes to
        // Prepare.
        for (int n = 1; n <= 250; ++n)
            columns << QStringLiteral("D%1 TEXT").arg(n) << QStringLiteral("NUM%1 TEXT").arg(n);
        serverExecute("CREATE TABLE e_TRY_YPER (" + columns.join(", ") + ")");
        serverExecute("CREATE TABLE e_TRY_EMBR_STATUS (EDAY INTEGER, LINE1 TEXT, LINE2 TEXT, LINE3 TEXT)");
        // The values 3 and 7 appear again in newSeries, in the calling record and in Prepare's
        // arguments, so change them together.
        serverExecute("INSERT INTO e_TRY_YPER (TRY_YPER, EDAY, TRY) VALUES (41, 3, 7)");
        clientApplication->ResourceFolder = dir.filePath("client");
        client.UserName = "Maria";
        temp = dir.filePath("client/TEMP");
        // QImage::save does not create folders, so ScaleAndSave needs this one to exist.
        QDir().mkpath(temp);
        source = camera.Open(0, 0);
        source->Run();
    }
    ~Store() override { TearDown(); }
    void TestBody() override {}

    devices::CameraSeries newSeries()
    {
        devices::CameraSeriesHost host;
        host.session = db;
        host.resourcesFolder = dir.filePath("client");
        host.callingRecord = [](const QString&, const QString&) {
            return devices::CameraSeriesHost::CallingRecord{QStringLiteral("3"), 2};
        };
        // The callback captures this Store, so a series must not outlive it.
        host.storeDocument = [this](const QString& table, const QString& key, const QString& file,
                                    const QString& description, const QString& type) {
            return InsertDocumentToServer(table, key, file, description, QString(), type, client);
        };
        devices::CameraSeries series(host);
        series.Prepare("allembryos", {"1", "7", "JPG", "250", "Bench"});
        return series;
    }

    QString temp;
    devices::SimulatedCamera camera;
    std::unique_ptr<devices::CameraSource> source;
};

Store& store()
{
    static Store instance;
    return instance;
}

void GrabToStoredDocument(benchmark::State& state)
{
    Store& s = store();
    devices::CameraSeries series = s.newSeries();
    for (auto _ : state) {
        // A finished series is replaced within the timed loop, so preparing the new one counts
        // towards the result.
        if (series.Finished())
            series = s.newSeries();
        benchmark::DoNotOptimize(series.Take(s.source->Grab(), false, QString()));
    }
}

void ScaleAndSave(benchmark::State& state)
{
    Store& s = store();
    // Grabbed once before the loop, so the bare side does not pay for the camera.
    const QImage frame = s.source->Grab();
    const QString path = QDir(s.temp).filePath("bare.jpg");
    for (auto _ : state) {
        // Multiplying before dividing matters in integers: a width of 640 gives 51200 / 100 = 512,
        // whereas 80 / 100 alone would be 0.
        const QImage scaled = frame.scaled(frame.width() * 80 / 100, frame.height() * 80 / 100, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.save(path, "JPG"));
    }
}

BENCHMARK(GrabToStoredDocument)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(ScaleAndSave)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while constructing QApplication, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // These strings must match the registered function names.
    return bench::RunAndPrintRatio(argc, argv, "GrabToStoredDocument", "ScaleAndSave",
                                   "picture from grab to stored document over QImage scale and JPEG save");
}
