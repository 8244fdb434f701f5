#pragma once
// A hosting instance over SQLite with the agent language of a credit check and its expert
// DEMO_CREDIT (inputs _amount and _country, no rules yet), and the rule tools' data on
// its session.

#include "tests/agents/workflow_world.h"
#include "workflow/rules/rules_data.h"
#include "workflow/rules/rules_server.h"

#include <QTemporaryDir>

#include <memory>

namespace zentra::test {

struct RulesWorld {
    RulesWorld()
    {
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        RegisterRulesServer();
        const char* const phrases[][4] = {
            {"0", "1", "Amounts", ""},
            {"1", "1", "the amount x1 is over x2", "x1 > x2"},
            {"1", "1", "the customer x1 is from x2", "x1 = x2"},
            {"0", "2", "Answers", ""},
            {"1", "2", "the answer is x1", "answer = x1"},
            {"1", "2", "η απάντηση είναι x1", "answer = x1"},
        };
        for (const auto& p : phrases)
            world->execute("INSERT INTO OV_SEXPRESSION (EORDER, ETYPE, EXPR, ESCRIPT, OV_LANGUAGE) VALUES (:O, :T, :E, "
                           ":S, '1')",
                           {p[0], p[1], QString::fromUtf8(p[2]), p[3]});
        world->execute("INSERT INTO OV_EXPRT (EXCODE, EXDESCR, PARAM1, DESCR1, PARAM2, DESCR2) VALUES ('DEMO_CREDIT', "
                       "'Credit check of an order', '_amount', 'the order''s amount', '_country', 'the country')");
        expertKey = world->value("SELECT OV_EXPRT FROM OV_EXPRT WHERE EXCODE = 'DEMO_CREDIT'");
    }

    ~RulesWorld() { UnregisterRulesServer(); }

    // The data on the world's own session; its server actions as a request's.
    RulesData data()
    {
        RulesData d;
        d.rows = [this](const QString& sql, const QStringList& values) { return world->rows(sql, values); };
        d.execute = [this](const QString& sql, const QStringList& values) { world->execute(sql, values); };
        d.serverAction = [this](const QString& action, const QStringList& arguments) {
            return world->serverAction(action, arguments);
        };
        d.resourcesFolder = world->host.folder;
        return d;
    }

    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
    QString expertKey;
};

}  // namespace zentra::test
