#pragma once
// An installed application "DEMO" on a real SQLite file with the process, document and mail
// tables as an installation makes them, its resource and documents folders in a private
// folder, users Maria (1) and Nikos (2) of the position SALES (10), and the trace lines
// kept. Built on the process context alone, so the mail tests need nothing above the mail
// layer.

#include "core/config/parameters.h"
#include "core/config/parameters_row_source.h"
#include "core/context/process_context.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "mail/mail_tables.h"
#include "platform/base/log_sink.h"
#include "platform/base/registry.h"
#include "platform/db/field.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "workflow/workflow_tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {

class MailProcess : public ProcessContext {
public:
    TZServer* AddServer(const QString& name)
    {
        m_servers.push_back(std::make_unique<TZServer>(name));
        return m_servers.back().get();
    }
};

class KeptTraces : public LogSink {
public:
    void Trace(const QString& line) override { lines << line; }
    void Notice(const QString& line) override { lines << line; }
    void Error(const std::exception& error) override { lines << QString::fromUtf8(error.what()); }
    int Level() const override { return 1; }
    QStringList lines;
};

class ParameterRows : public RowSource {
public:
    explicit ParameterRows(QList<QPair<QString, QString>> values) : m_values(std::move(values)) {}
    void Run(const QStringList& sql, const std::function<void(const TextRow&)>& onRow) override
    {
        if (sql == TZParameters::ParameterQueryLines())
            for (const auto& [code, value] : m_values)
                onRow(TextRow({"PCODE", "PVAL", "PVAL2"}, {code, value, ""}));
    }

private:
    QList<QPair<QString, QString>> m_values;
};

class MailFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetLogSink(&sink);
        process = std::make_unique<MailProcess>();
        // The registry holds the account secrets and the trusted CA: a copy of this test
        // running beside it (another build, another checkout) must not read ours.
        process->Registry = RegistryStore(dir.filePath("registry"));
        application = process->AddServer("DEMO");
        application->Local = true;
        application->HostedHere = true;
        application->ResourceFolder = dir.filePath("RESOURCES");
        application->DocumentsFolder = dir.filePath("DOCS");
        QDir().mkpath(application->ResourceFolder);
        QDir().mkpath(application->DocumentsFolder);
        application->DbConnection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("data.mdb");
        application->ServerContext = std::make_unique<TZThread>();
        pool = std::make_unique<TSessionPool>(*process);
        db = pool->AcquireSessionContext("DEMO", "exe", application->ServerContext.get());
        ASSERT_TRUE(db && db->Connection);
        for (const std::span<const WorkflowTable> tables : {WorkflowTables(), MailTables()})
            for (const WorkflowTable& table : tables) {
                execute(QString::fromLatin1(table.definition).replace("COUNTER PRIMARY KEY", "INTEGER PRIMARY KEY"));
                if (table.index)
                    execute(QString::fromLatin1(table.index));
            }
        for (const char* sql : {"INSERT INTO OV_USER (OV_USER, UNAME, NUNAME) VALUES (1, 'Maria', 'maria')",
                                "INSERT INTO OV_USER (OV_USER, UNAME, NUNAME) VALUES (2, 'Nikos', 'nikos')",
                                "INSERT INTO OV_POS (OV_POS, POS_D) VALUES (10, 'SALES')",
                                "INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (10, 1)",
                                "INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (10, 2)"})
            execute(QString::fromLatin1(sql));
    }

    void TearDown() override
    {
        pool.reset();
        process.reset();
        ClearLogSink(&sink);
    }

    // The application's parameters (OV_PARAM) from now on.
    void useParameters(const QList<QPair<QString, QString>>& values)
    {
        ParameterRows rows(values);
        auto parameters = std::make_shared<TZParameters>();
        parameters->Load(rows, "admin");
        application->Parameters.Set(parameters);
    }

    void execute(const QString& sql, const QStringList& values = {}) { ExecuteStatement(db, sql, values); }
    QString value(const QString& sql, const QStringList& values = {}) { return QueryValue(db, sql, values); }
    // Every row of a select, columns joined by ":" in the order selected, rows by " ".
    QString rowsOf(const QString& sql)
    {
        TZQuery query(db);
        query.SQL = QStringList{sql};
        query.Activate(true);
        QStringList list;
        for (query.First(); !query.Eof(); query.Next()) {
            QStringList columns;
            for (int i = 0; i < query.FieldCount(); ++i)
                columns << query.Field(i).asString();
            list << columns.join(':');
        }
        return list.join(' ');
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
    KeptTraces sink;
    std::unique_ptr<MailProcess> process;
    TZServer* application = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* db = nullptr;
};

}  // namespace zentra::test
