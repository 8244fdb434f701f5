#pragma once
// The server and client of "DEMO" (tests/agents/query_fixture.h) with the process and
// document tables as an installation makes them, the application's folders in a private
// folder, and three users: Maria (1) and Nikos (2) of the position SALES, Anna (3) of
// none. Actions run as a request of a user from the network, or as the hosting
// instance's own call.

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "app/agent_services.h"
#include "comm/command.h"
#include "services/file_transfer.h"
#include "storage/resources/project_transfer.h"
#include "tests/agents/query_fixture.h"
#include "workflow/workflow_tables.h"

#include <QDir>
#include <QFile>

namespace zentra::test {

class DocumentsFixture : public QueryFixture {
protected:
    DocumentsFixture() { rows = 0; }

    void SetUp() override
    {
        QueryFixture::SetUp();
        if (HasFatalFailure())
            return;
        application->ResourceFolder = dir.filePath("RESOURCES");
        application->DocumentsFolder = dir.filePath("DOCS");
        QDir().mkpath(dir.filePath("RESOURCES"));
        QDir().mkpath(dir.filePath("DOCS"));
        for (const WorkflowTable& table : WorkflowTables()) {
            serverExecute(QString::fromLatin1(table.definition).replace("COUNTER PRIMARY KEY", "INTEGER PRIMARY KEY"));
            if (table.index)
                serverExecute(QString::fromLatin1(table.index));
        }
        for (const char* sql : {
                 "INSERT INTO OV_USER (OV_USER, UNAME, NUNAME) VALUES (1, 'Maria', 'maria')",
                 "INSERT INTO OV_USER (OV_USER, UNAME, NUNAME) VALUES (2, 'Nikos', 'nikos')",
                 "INSERT INTO OV_USER (OV_USER, UNAME, NUNAME) VALUES (3, 'Anna', 'anna')",
                 "INSERT INTO OV_POS (OV_POS, POS_D) VALUES (10, 'SALES')",
                 "INSERT INTO OV_POS (OV_POS, POS_D) VALUES (11, 'EMPTY')",
                 "INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (10, 1)",
                 "INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (10, 2)",
             })
            serverExecute(QString::fromLatin1(sql));
        RegisterAgentServiceFamilies(*appl);
        // The client reaches the server's files as the program's start-up prepares it to.
        clientApplication->State<ProjectResourceServices>().Transfer = MakeRemoteResourceTransfer();
    }

    void TearDown() override
    {
        UnregisterAgentServiceFamilies();
        QueryFixture::TearDown();
    }

    // An action as a request of `user` from the network, with his token's rights.
    CommandReply as(const QString& user, const QString& userKey, const QString& action, const QStringList& parameters,
                    bool admin = false)
    {
        const TSessionIdentity identity{QString(), "DEMO", user, user.toLower(), admin, false, userKey};
        RequestIdentityScope scope(&identity, "10.0.0.50");
        return AgentExecute(*application->State<AgentDirectory>().ServerAgent, user.toLower() + ";10.0.0.50", action,
                            parameters, nullptr, db);
    }
    // The hosting instance's own call (a script of the application), as user Maria.
    CommandReply local(const QString& action, const QStringList& parameters)
    {
        db->UserName = "Maria";
        return AgentExecute(*application->State<AgentDirectory>().ServerAgent, "maria;10.0.0.9", action, parameters,
                            nullptr, db);
    }
    // The reply's texts; "error: <reason>" for a refused action, "<none>" for no reply.
    static QString texts(const CommandReply& reply)
    {
        if (!reply)
            return "<none>";
        if (reply->count >= 3 && GetCommandString(*reply, 2) == "error")
            return "error: " + GetCommandString(*reply, 3);
        QStringList list;
        for (qint32 i = 1; i <= reply->count; ++i)
            list << GetCommandString(*reply, i);
        return list.join('|');
    }
    QString value(const QString& sql, const QStringList& values = {})
    {
        TZQuery query(db);
        query.SQL = QStringList{sql};
        query.ParamValues = values;
        query.Activate(true);
        query.First();
        return query.IsOpen() && !query.Eof() ? query.Field(0).asString() : QString("<none>");
    }
    // Every row of a select, columns joined by ":", rows by " ".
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
};

}  // namespace zentra::test
