// Documents stored and fetched through the server: 1,000 files of 100 KB lying in TEMP
// entered as documents of a record (the store's action, then the upload) and fetched back
// into My Edits (the store's action, then the download), against a bare transfer doing the
// same work: the same rows written by plain statements (the document, its owner's granted
// and flattened permissions, its tie to the record, one transaction a document), the same
// files read from TEMP and sent to the new documents, fetched back by key and written to a
// local folder. Both run between a server and a client of the same application on
// 127.0.0.1 in this process; both sides' rows and files are removed after each run, so
// each starts from the same store. The figure is the bare time over the store's (aim: at
// least 0.5).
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
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <benchmark/benchmark.h>

using namespace zentra;

namespace {

constexpr int kDocuments = 1000;
constexpr int kBytes = 100 * 1024;
// Every run of both sides left a document's rows, its stored file and its fetched copy,
// whole, for each file: the two did the same work.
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
        bareCopies = dir.filePath("client/bare");
        documents = dir.filePath("DOCS/OrvoDocuments");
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

    static QString fileName(int i) { return QStringLiteral("scan_%1.bin").arg(i); }

    // The files to enter lie in TEMP before the clock starts, as a user's would.
    void layOutFiles()
    {
        QDir().mkpath(temp);
        for (int i = 0; i < kDocuments; ++i) {
            QFile file(QDir(temp).filePath(fileName(i)));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != kBytes)
                sameWork = false;
        }
    }

    // Whether each document has one row of each kind, its stored file and the local copy
    // whole; then the documents, their rows and every file go, for the next run.
    void checkAndClear(const QStringList& keys, const QString& copies)
    {
        const QString list = keys.join(u',');
        for (const char* table : {"OV_DOC", "OV_DOC_PERM", "OV_DOC_PERM_USER", "OV_DOC_REL"}) {
            const QString where = QStringLiteral(" WHERE OV_DOC IN (%1)").arg(list);
            if (QueryValue(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)) + where).toInt()
                != kDocuments)
                sameWork = false;
            serverExecute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)) + where);
        }
        for (int i = 0; i < kDocuments; ++i) {
            const QString stored = QDir(documents).filePath(QStringLiteral("DOC%1/%2").arg(keys.value(i), fileName(i)));
            if (keys.size() != kDocuments || QFileInfo(stored).size() != kBytes
                || QFileInfo(QDir(copies).filePath(fileName(i))).size() != kBytes)
                sameWork = false;
        }
        for (const QString& key : keys)
            QDir(QDir(documents).filePath(QStringLiteral("DOC") + key)).removeRecursively();
        QDir(copies).removeRecursively();
        QDir(temp).removeRecursively();
    }

    QString temp, edits, bareCopies, documents;
    QByteArray bytes;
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
        state.PauseTiming();
        s.layOutFiles();
        state.ResumeTiming();
        QStringList keys;
        for (int i = 0; i < kDocuments; ++i)
            keys << InsertDocumentToServer("CUSTOMER", "7", Store::fileName(i), Store::fileName(i), QString(), "Scans",
                                           s.client)
                        .section(u';', 0, 0);
        for (int i = 0; i < kDocuments; ++i)
            DocCopyFromServer(keys[i], QString(), s.client);
        state.PauseTiming();
        s.checkAndClear(keys, s.edits);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 2LL * kDocuments * kBytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BareTransfer(benchmark::State& state)
{
    Store& s = store();
    const std::shared_ptr<ResourceFileTransfer> transfer = transferOf(s);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (auto _ : state) {
        state.PauseTiming();
        s.layOutFiles();
        QDir().mkpath(s.bareCopies);
        state.ResumeTiming();
        QStringList keys;
        for (int i = 0; i < kDocuments; ++i) {
            const QString name = Store::fileName(i);
            // The rows the store writes for a new document of Maria's, tied to the record.
            TSessionTransaction transaction(s.db);
            ExecuteStatement(s.db,
                             QStringLiteral("INSERT INTO OV_DOC (FILE_NAME, STORED_FILE_NAME, DESCR, KEYWORDS, "
                                            "OV_DOC_TYPE, DDIR, DVERSION) VALUES (:F, :S, :N, '', 1, :D, '1')"),
                             {name, QStringLiteral("[ORVODOCUMENTSDIR]\\Scans\\") + name, name,
                              QStringLiteral("[ORVODOCUMENTSDIR]\\Scans")});
            const QString key = LastInsertedKey(s.db);
            ExecuteStatement(s.db,
                             QStringLiteral("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER, ISEDITOR, ISVIEWER) "
                                            "VALUES (:D, 1, '1', '0', '0')"),
                             {key});
            ExecuteStatement(s.db,
                             QStringLiteral("INSERT INTO OV_DOC_PERM_USER (OV_DOC, OV_USER, ISOWNER, ISEDITOR, "
                                            "ISVIEWER) VALUES (:D, 1, '1', '0', '0')"),
                             {key});
            ExecuteStatement(s.db,
                             QStringLiteral("INSERT INTO OV_DOC_REL (OV_DOC, REL_TABLE_NAME, REL_REC_ID, RTYPE, "
                                            "RELDATE) VALUES (:D, 'CUSTOMER', 7, '', :T)"),
                             {key, today});
            transaction.Commit();
            transfer->Send(s.client, QStringLiteral("Documents"), name, readFile(QDir(s.temp).filePath(name)), key);
            keys << key;
        }
        for (int i = 0; i < kDocuments; ++i) {
            QFile copy(QDir(s.bareCopies).filePath(Store::fileName(i)));
            if (copy.open(QIODevice::WriteOnly))
                copy.write(
                    transfer->Fetch(s.client, QStringLiteral("Documents"), Store::fileName(i), keys[i], QString()));
        }
        state.PauseTiming();
        s.checkAndClear(keys, s.bareCopies);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 2LL * kDocuments * kBytes);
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
    // The ratio is printed after the runs, when both sides are known to have left the same
    // rows and files.
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.times["BareTransfer"];
    const double through = reporter.times["ThroughTheStore"];
    if (sameWork && bare > 0 && through > 0)
        std::printf("bare transfer / through the store, 1,000 documents of 100 KB (aim >= 0.5): %.2f\n",
                    bare / through);
    else if (!sameWork)
        std::printf("the two sides did not leave the same rows and files: no ratio\n");
    else if (bare > 0 || through > 0)
        std::printf("only one side of the transfer ran: no ratio\n");
    const double inserts = reporter.times["BareFlattenedInserts"];
    const double rebuild = reporter.times["PermissionRebuild"];
    if (sameRows && inserts > 0 && rebuild > 0)
        std::printf("permission rebuild / bare inserts, 10,000 documents x 50 users (aim <= 3): %.2f\n",
                    rebuild / inserts);
    else if (!sameRows)
        std::printf("the rebuild and the inserts did not leave the same rows: no ratio\n");
    else if (inserts > 0 || rebuild > 0)
        std::printf("only one side of the rebuild ran: no ratio\n");
    benchmark::Shutdown();
    return 0;
}
