// Documents stored and fetched through the server: 1,000 files of 100 KB entered as
// documents of a record (the store's action, then the upload) and fetched back into My
// Edits (the store's action, then the download), against the bare file transfer of the
// same bytes to and from documents that already exist. Both run between a server and a
// client of the same application on 127.0.0.1 in this process. The figure is the bare
// transfer's time over the store's (aim: at least 0.5).
//
// And the rebuild of the flattened permissions of 10,000 documents, each granted to its
// owner and to a position of 50 users, against the bare inserts of the same 500,000
// flattened rows, one transaction a document on both sides. The figure is the rebuild's
// time over the inserts' (aim: at most 3).

#include "bench/support/ratio_reporter.h"
#include "documents/document_client.h"
#include "documents/document_rights.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "tests/documents/documents_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <benchmark/benchmark.h>

using namespace zentra;

namespace {

constexpr int kDocuments = 1000;
constexpr int kBytes = 100 * 1024;
// Every file came back whole on both sides: the two did the same work.
bool sameWork = true;

// The server and client of the documents' tests, set up once for the whole run.
class Store : public test::DocumentsFixture {
public:
    Store()
    {
        SetUp();
        serverExecute("INSERT INTO OV_DOC_TYPE (OV_DOC_TYPE, TDESCR, CATALOG_DEF) VALUES (1, 'Scans', "
                      "'[ORVODOCUMENTSDIR]\\Scans')");
        clientApplication->ResourceFolder = dir.filePath("client");
        client.UserName = "Maria";
        temp = dir.filePath("client/TEMP");
        edits = dir.filePath("client/My Edits");
        QDir().mkpath(temp);
        bytes = QByteArray(kBytes, 'x');
        for (int i = 0; i < kBytes; ++i)
            bytes[i] = char('a' + (i * 7919) % 26);
    }
    ~Store() override { TearDown(); }
    void TestBody() override {}

    using test::DocumentsFixture::client;
    using test::DocumentsFixture::clientApplication;
    using test::DocumentsFixture::db;
    using test::DocumentsFixture::serverExecute;

    QString temp, edits;
    QByteArray bytes;
    int round = 0;
};

Store& store()
{
    static Store instance;
    return instance;
}

std::shared_ptr<ResourceFileTransfer> transferOf(Store& s)
{
    return s.clientApplication->State<ProjectResourceServices>().Transfer;
}

void ThroughTheStore(benchmark::State& state)
{
    Store& s = store();
    for (auto _ : state) {
        const int round = ++s.round;
        QStringList keys;
        for (int i = 0; i < kDocuments; ++i) {
            const QString name = QStringLiteral("scan_%1_%2.bin").arg(round).arg(i);
            QFile file(QDir(s.temp).filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(s.bytes);
            file.close();
            keys << InsertDocumentToServer("CUSTOMER", "7", name, name, QString(), "Scans", s.client)
                        .section(u';', 0, 0);
        }
        for (int i = 0; i < kDocuments; ++i)
            if (QFileInfo(QDir(s.edits).filePath(DocCopyFromServer(keys[i], QString(), s.client))).size() != kBytes)
                sameWork = false;
        state.PauseTiming();
        QDir(s.edits).removeRecursively();
        QDir(s.temp).removeRecursively();
        QDir().mkpath(s.temp);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 2LL * kDocuments * kBytes);
}

void BareTransfer(benchmark::State& state)
{
    Store& s = store();
    // Documents that exist already: their files go up and come back by key alone.
    QStringList keys;
    for (int i = 0; i < kDocuments; ++i) {
        s.serverExecute(
            QStringLiteral("INSERT INTO OV_DOC (OV_DOC, FILE_NAME) VALUES (%1, 'bare_%2.bin')").arg(900000 + i).arg(i));
        s.serverExecute(QStringLiteral("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (%1, 1, '1')")
                            .arg(900000 + i));  // Maria's, as her own upload would be
        keys << QString::number(900000 + i);
    }
    const std::shared_ptr<ResourceFileTransfer> transfer = transferOf(s);
    for (auto _ : state) {
        for (int i = 0; i < kDocuments; ++i)
            transfer->Send(s.client, QStringLiteral("Documents"), QStringLiteral("bare_%1.bin").arg(i), s.bytes,
                           keys[i]);
        for (int i = 0; i < kDocuments; ++i)
            if (transfer
                    ->Fetch(s.client, QStringLiteral("Documents"), QStringLiteral("bare_%1.bin").arg(i), keys[i],
                            QString())
                    .size()
                != kBytes)
                sameWork = false;
    }
    state.SetBytesProcessed(state.iterations() * 2LL * kDocuments * kBytes);
    s.serverExecute(QStringLiteral("DELETE FROM OV_DOC WHERE OV_DOC >= 900000"));
    s.serverExecute(QStringLiteral("DELETE FROM OV_DOC_PERM WHERE OV_DOC >= 900000"));
}

constexpr int kGrantedDocuments = 10000;
constexpr int kPositionUsers = 50;
constexpr int kFirstDocument = 500000;
constexpr int kFirstUser = 1001;
// Both sides left every flattened row.
bool sameRows = true;

// The documents, users and grants of the permission rebuild, made once.
void grantDocuments(Store& s)
{
    static bool made = false;
    if (made)
        return;
    made = true;
    TSessionTransaction transaction(s.db);
    s.serverExecute(QStringLiteral("INSERT INTO OV_POS (OV_POS, POS_D) VALUES (20, 'EVERYBODY')"));
    for (int u = 0; u < kPositionUsers; ++u) {
        s.serverExecute(QStringLiteral("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME) VALUES (%1, 'u%1', 'u%1')")
                            .arg(kFirstUser + u));
        s.serverExecute(QStringLiteral("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (20, %1)").arg(kFirstUser + u));
    }
    for (int d = 0; d < kGrantedDocuments; ++d) {
        const int key = kFirstDocument + d;
        s.serverExecute(QStringLiteral("INSERT INTO OV_DOC (OV_DOC, FILE_NAME) VALUES (%1, 'g%1.pdf')").arg(key));
        s.serverExecute(
            QStringLiteral("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER, ISEDITOR, ISVIEWER) VALUES (%1, %2, "
                           "'1', '1', '1')")
                .arg(key)
                .arg(kFirstUser));
        s.serverExecute(
            QStringLiteral("INSERT INTO OV_DOC_PERM (OV_DOC, OV_POS, ISOWNER, ISEDITOR, ISVIEWER) VALUES (%1, 20, "
                           "'0', '0', '1')")
                .arg(key));
    }
    transaction.Commit();
}

int flattenedRows(Store& s)
{
    return QueryValue(s.db,
                      QStringLiteral("SELECT COUNT(*) FROM OV_DOC_PERM_USER WHERE OV_DOC >= %1").arg(kFirstDocument))
        .toInt();
}

void PermissionRebuild(benchmark::State& state)
{
    Store& s = store();
    grantDocuments(s);
    for (auto _ : state) {
        for (int d = 0; d < kGrantedDocuments; ++d)
            RecreateDocumentPermissions(QString::number(kFirstDocument + d), *s.db);
        state.PauseTiming();
        sameRows = sameRows && flattenedRows(s) == kGrantedDocuments * kPositionUsers;
        state.ResumeTiming();
    }
}

void BareFlattenedInserts(benchmark::State& state)
{
    Store& s = store();
    grantDocuments(s);
    for (auto _ : state) {
        state.PauseTiming();
        s.serverExecute(QStringLiteral("DELETE FROM OV_DOC_PERM_USER"));
        state.ResumeTiming();
        for (int d = 0; d < kGrantedDocuments; ++d) {
            const QString document = QString::number(kFirstDocument + d);
            TSessionTransaction transaction(s.db);
            for (int u = 0; u < kPositionUsers; ++u) {
                const bool owner = u == 0;
                ExecuteStatement(
                    s.db,
                    QStringLiteral("INSERT INTO OV_DOC_PERM_USER (OV_DOC, OV_USER, ISOWNER, ISEDITOR, "
                                   "ISVIEWER) VALUES (:D, :U, :O, :E, :V)"),
                    {document, QString::number(kFirstUser + u), owner ? "1" : "0", owner ? "1" : "0", "1"});
            }
            transaction.Commit();
        }
        state.PauseTiming();
        sameRows = sameRows && flattenedRows(s) == kGrantedDocuments * kPositionUsers;
        state.ResumeTiming();
    }
}

BENCHMARK(ThroughTheStore)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BareTransfer)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(PermissionRebuild)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BareFlattenedInserts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    store();
    // The ratio is printed after the runs, when both sides are known to have fetched every
    // file whole.
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.times["BareTransfer"];
    const double through = reporter.times["ThroughTheStore"];
    if (sameWork && bare > 0 && through > 0)
        std::printf("bare transfer / through the store, 1,000 documents of 100 KB (aim >= 0.5): %.2f\n",
                    bare / through);
    else if (bare > 0 || through > 0)
        std::printf("the two sides did not fetch the same files: no ratio\n");
    const double inserts = reporter.times["BareFlattenedInserts"];
    const double rebuild = reporter.times["PermissionRebuild"];
    if (sameRows && inserts > 0 && rebuild > 0)
        std::printf("permission rebuild / bare inserts, 10,000 documents x 50 users (aim <= 3): %.2f\n",
                    rebuild / inserts);
    else if (inserts > 0 || rebuild > 0)
        std::printf("the rebuild and the inserts did not leave the same rows: no ratio\n");
    benchmark::Shutdown();
    return 0;
}
