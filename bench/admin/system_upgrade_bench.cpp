// System Upgrade on a database of 30 platform tables of 10,000 rows each, from the table
// files exported from it: 19 tables replaced whole and 11 upserted row by row by their
// codes. The baseline does the same to the same rows with bare prepared statements on
// the connection (each table's rows deleted and inserted again, or updated by code, one
// transaction per table), so the figure is what the upgrade's reading of the files,
// typing of the values and finding of the rows cost on top. The upserted tables have an
// index on the code that finds their rows, as the platform's tables do.

#include "admin/database_upgrade.h"
#include "application/appl.h"
#include "bench/support/ratio_reporter.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "platform/db/parameters.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_ddl.h"
#include "tests/storage/schema_fixture.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace zentra::bench {
namespace {

constexpr int kRows = 10000;

const QStringList kReplaced{"OV_SYS21",      "OV_SYS22",    "OV_SYS23",          "OV_SYS_DOC",
                            "OV_DATATYPE",   "OV_DATAITEM", "OV_UMESSAGE",       "OV_LANGUAGE",
                            "OV_INTERVAL",   "OV_HYPTYPE",  "OV_MAILBOUNCETYPE", "OV_METRIC_TYPE",
                            "OV_CURRENCY",   "OV_COUNTRY",  "OV_YES_NO",         "OV_RESOURCE_COST_TYPE",
                            "OV_TYPE_PRICE", "OV_KEVENT",   "OV_MSG_TYPE"};
// Upserted tables with the column that finds their rows.
const QList<std::pair<QString, QString>> kUpserted{
    {"OV_METRIC", "UCODE"},    {"OV_METRIC_PART", "UCODE"}, {"OV_METRIC_REL", "UCODE"}, {"OV_PROCEDURE", "ANAME"},
    {"OV_ACTMAP", "ACODE"},    {"OV_T_EVENT", "CODE"},      {"OV_T_PAYMENT", "CODE"},   {"OV_COVER_STAGE", "CODE"},
    {"OV_COVER_METH", "CODE"}, {"OV_PARAM", "PCODE"},       {"OV_ACTIVITY", "ACODE"}};

struct World {
    QTemporaryDir dir;
    TDAppl appl;
    TZServer* server = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* session = nullptr;
    std::shared_ptr<TRdb> schema = std::make_shared<TRdb>();
    QStringList names;
    UpgradeServices services;

    World()
    {
        server = appl.AddServer("BENCH");
        server->Local = true;
        server->ResourceFolder = dir.path();
        server->DbConnection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("bench.sqlite");
        server->ServerContext = std::make_unique<TZThread>();
        appl.MainContext = server->ServerContext.get();
        QList<test::TableSpec> tables;
        names = kReplaced;
        for (const auto& [table, key] : kUpserted)
            names << table;
        for (const QString& name : names) {
            const QByteArray n = name.toLatin1();
            QList<test::FieldSpec> fields{{n.constData(), 14},   {"CODE", 1, 20},      {"ACODE", 1, 20},
                                          {"UCODE", 1, 20},      {"ANAME", 1, 30},     {"PCODE", 1, 20},
                                          {"MSG1", 1, 60},       {"MSG2", 1, 60},      {"MSG3", 1, 60},
                                          {"SYSTEM_FLAG", 1, 1}, {"SYS_METRIC", 1, 1}, {"AMOUNT", 6}};
            if (name == "OV_UMESSAGE")  // its messages are in a language
                fields.append({"OV_LANGUAGE", 3});
            if (name == "OV_METRIC_PART" || name == "OV_METRIC_REL")  // the metric they belong to, by its code
                fields.append({"OV_METRIC", 3});
            QList<test::IndexSpec> indexes{test::IndexSpec(name + "_KEY", name)};
            for (const auto& [upserted, key] : kUpserted)
                if (upserted == name)  // the code an upsert finds its row by
                    indexes.append(test::IndexSpec(name + "_CODE", key, "Asc"));
            tables.append(test::TableSpec(n.constData(), n.constData(), fields, indexes));
        }
        test::BuildSchema(*schema, tables);
        server->Schema = schema;
        pool = std::make_unique<TSessionPool>(appl);
        session = pool->AcquireSessionContext("BENCH", "exe", server->ServerContext.get());
        db::Connection& c = *session->Connection;
        for (const QString& name : names) {
            const TSTable* table = schema->FindTable(name);
            c.execute(ddl::CreateTableLines(session->SqlFlavour, *table, table->keyField->name).join('\n'));
            for (int i = 0; i < table->indcount; ++i)
                c.execute(ddl::CreateIndexLines(session->SqlFlavour, *table, *table->IndexAt(i)).join('\n'));
        }
        Fill(c);
        ManagerLog log;
        DatabaseUpgrade(*session, services, log).ExportSystemTablesAndAgents();
    }

    // Every table's rows: codes that find them again and system flags the filters keep.
    void Fill(db::Connection& c)
    {
        for (const QString& name : names) {
            db::Parameters p;
            p.refresh({"C", "M", "A"});
            c.beginTrans();
            c.execute("DELETE FROM [" + name + "]");
            for (int i = 0; i < kRows; ++i) {
                const QString code = name + QString::number(i);
                p.setValue("C", code);
                p.setValue("M", "Message " + code);
                p.setValue("A", double(i) / 7);
                c.execute("INSERT INTO [" + name
                              + "] (CODE, ACODE, UCODE, ANAME, PCODE, MSG1, SYSTEM_FLAG, SYS_METRIC, "
                                "AMOUNT) VALUES (:C, :C, :C, :C, :C, :M, '1', '1', :A)",
                          &p);
            }
            c.commitTrans();
        }
    }
};

World& world()
{
    static World w;
    return w;
}

void SystemUpgrade(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        ManagerLog log;
        DatabaseUpgrade(*w.session, w.services, log).RunSystemUpgrade();
        benchmark::DoNotOptimize(log.Lines().size());
    }
}

void BareStatements(benchmark::State& state)
{
    World& w = world();
    db::Connection& c = *w.session->Connection;
    for (auto _ : state) {
        for (const QString& name : kReplaced) {
            db::Parameters p;
            p.refresh({"K", "C", "M", "A"});
            c.beginTrans();
            c.execute("DELETE FROM [" + name + "]");
            for (int i = 0; i < kRows; ++i) {
                const QString code = name + QString::number(i);
                p.setValue("K", i + 1);
                p.setValue("C", code);
                p.setValue("M", "Message " + code);
                p.setValue("A", double(i) / 7);
                c.execute("INSERT INTO [" + name + "] ([" + name
                              + "], CODE, ACODE, UCODE, ANAME, PCODE, MSG1, "
                                "SYSTEM_FLAG, SYS_METRIC, AMOUNT) VALUES (:K, :C, :C, :C, :C, :C, :M, '1', '1', :A)",
                          &p);
            }
            c.commitTrans();
        }
        // The system messages are written once more, as the upgrade's own import does.
        {
            db::Parameters p;
            p.refresh({"M"});
            c.beginTrans();
            c.execute("DELETE FROM OV_UMESSAGE WHERE (SYSTEM_FLAG='1')");
            for (int i = 0; i < kRows; ++i) {
                p.setValue("M", "Message OV_UMESSAGE" + QString::number(i));
                c.execute("INSERT INTO OV_UMESSAGE (MSG1, SYSTEM_FLAG) VALUES (:M, '1')", &p);
            }
            c.commitTrans();
        }
        for (const auto& [name, key] : kUpserted) {
            db::Parameters p;
            p.refresh({"C", "M", "A"});
            c.beginTrans();
            for (int i = 0; i < kRows; ++i) {
                const QString code = name + QString::number(i);
                p.setValue("C", code);
                p.setValue("M", "Message " + code);
                p.setValue("A", double(i) / 7);
                c.execute("UPDATE [" + name
                              + "] SET CODE = :C, ACODE = :C, UCODE = :C, ANAME = :C, PCODE = :C, "
                                "MSG1 = :M, SYSTEM_FLAG = '1', SYS_METRIC = '1', AMOUNT = :A WHERE ["
                              + key + "] = :C",
                          &p);
            }
            c.commitTrans();
        }
    }
}

BENCHMARK(SystemUpgrade)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BareStatements)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace zentra::bench

int main(int argc, char** argv)
{
    return zentra::bench::RunAndPrintRatio(argc, argv, "SystemUpgrade", "BareStatements",
                                           "System Upgrade of 30 tables x 10,000 rows / bare statements");
}
