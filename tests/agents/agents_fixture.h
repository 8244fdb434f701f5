/*
 * Gives agent tests a hosted application whose status rows live in a map instead of a database.
 * SetUp wires the engine and the store into the application's state before it creates the three
 * agents, and TearDown frees running agents first, then those three. The store is shared between
 * the fixture and the application, so a test can read the rows and call counts that agent code
 * produced. Trace lines reach the fixture through a callback and are read back as one text.
 */
#pragma once
// An application object hosting "DEMO" with its three fixed agents, the script engine
// that holds agent variables, an in-memory OV_STATUS, and the trace lines written.

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_ports.h"
#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "script/engine.h"

#include <QMap>

#include <gtest/gtest.h>

#include <memory>

namespace zentra::test {

// OV_STATUS in memory: rows by ID; a value "FAIL" makes the write fail.
class MemoryStatusStore : public AgentStatusStore {
public:
    struct Stored {
        QString aname, avo, value;
    };
    void Begin(TZThread&) override { ++begins; }
    void Commit(TZThread&) override { ++commits; }
    // Only counted: rows written since Begin stay in the map, so a test checks the counter, not
    // the rows, to see a rollback.
    void Rollback(TZThread&) override { ++rollbacks; }
    QString Insert(TZThread&, const QString& aname, const QString& avo, const QString& value) override
    {
        // Thrown before an ID is taken, so a refused insert leaves lastId, rows and inserts as
        // they were.
        if (value == u"FAIL")
            throw Exception(QStringLiteral("insert refused"));
        const QString id = QString::number(++lastId);
        rows.insert(id, {aname, avo, value});
        ++inserts;
        return id;
    }
    void Update(TZThread&, const QString& id, const QString& value) override
    {
        if (value == u"FAIL")
            throw Exception(QStringLiteral("update refused"));
        // An ID not in the map gets a new row here, with empty aname and avo.
        rows[id].value = value;
        ++updates;
    }
    QList<Row> Load(TZThread&, const QString& aname, bool backup) override
    {
        // The flag is only recorded; the same rows come back whether or not the backup is asked
        // for.
        loadedFromBackup = backup;
        QList<Row> result;
        // The map orders IDs as text, which matches insertion order while they have three digits:
        // "101" comes before "102", but "1000" would come before "101".
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            if (it->aname == aname)
                result.append({it.key(), it->avo, it->value});
        return result;
    }

    QMap<QString, Stored> rows;
    int lastId = 100;
    int inserts = 0, updates = 0, begins = 0, commits = 0, rollbacks = 0;
    bool loadedFromBackup = false;
};

class AgentsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        appl = std::make_unique<TDAppl>();
        appl->DebugLog = 1;
        // The callback captures the fixture and takes the same lock as traceText, so a line
        // written on another thread cannot collide with a read.
        appl->SetTraceMemo([this](const QString& line) {
            std::lock_guard<std::mutex> guard(traceLock);
            traces << line;
        });
        appl->State<AgentPorts>().Engine = &engine;
        store = std::make_shared<MemoryStatusStore>();
        application = appl->AddServer(QStringLiteral("DEMO"));
        application->State<zentra::AgentStatusRows>().Store = store;
        application->HostedHere = true;
        application->Local = true;
        application->ServerContext = std::make_unique<TZThread>();
        application->ServerContext->Application = application;
        application->State<AgentDirectory>().ServerAgent = CreateAgent(*application, {2, "SERVER_AG", "1", true});
        application->State<AgentDirectory>().TerminalAgent =
            CreateAgent(*application, {1, "TERMINAL_AG", "maria", false});
        application->State<AgentDirectory>().SchedulerAgent = CreateAgent(*application, {5, "OV_SCHEDULER", "", false});
    }

    void TearDown() override
    {
        for (TAgent* agent : application->State<AgentDirectory>().RunningAgents)
            FreeAgent(agent, false, nullptr);
        application->State<AgentDirectory>().RunningAgents.clear();
        for (TAgent** agent :
             {&application->State<AgentDirectory>().ServerAgent, &application->State<AgentDirectory>().TerminalAgent,
              &application->State<AgentDirectory>().SchedulerAgent}) {
            FreeAgent(*agent, false, nullptr);
            *agent = nullptr;
        }
    }

    TZThread& context() { return *application->ServerContext; }
    QString traceText()
    {
        std::lock_guard<std::mutex> guard(traceLock);
        return traces.join(u'\n');
    }

    // Declared before appl and so destroyed after it, because AgentPorts holds only its bare
    // address.
    ScriptEngine engine;
    std::unique_ptr<TDAppl> appl;
    TZServer* application = nullptr;
    std::shared_ptr<MemoryStatusStore> store;
    std::mutex traceLock;
    QStringList traces;
};

}  // namespace zentra::test
