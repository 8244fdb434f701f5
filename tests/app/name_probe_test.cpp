// Every script command, function and routine of the built-ins' reference lists
// (tests/script/fixtures/builtin_arities.tsv) and every action of the agents' action tables,
// probed against the real start-up's registries: each works, waits (its handler stops the
// script with what it waits for, or the action has no handler and names the layer that
// will serve it) or is missing. The expected states are kept in
// tests/app/fixtures/name_probe.tsv, so a placeholder cannot hide and a name that starts
// to work is noticed; a difference prints the exact lines to change there.

#include "agents/action_table.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/session_pool.h"
#include "script/engine.h"
#include "script/pending_builtin.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

QList<QStringList> tableLines(const char* path, int cells)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> lines;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u'\t');
        if (parts.size() >= cells)
            lines << parts;
    }
    return lines;
}

QString builtinState(ScriptEngine& engine, const QString& table, const QString& name)
{
    if (table == u"command") {
        if (!engine.commands().contains(name))
            return QStringLiteral("missing");
        const std::optional<QString> waits = PendingCommandMessage(engine, name);
        return waits ? QStringLiteral("waits: ") + *waits : QStringLiteral("works");
    }
    if (table == u"function") {
        if (!engine.functions().contains(name))
            return QStringLiteral("missing");
        const std::optional<QString> waits = PendingFunctionMessage(engine, name);
        return waits ? QStringLiteral("waits: ") + *waits : QStringLiteral("works");
    }
    return engine.libRoutines().contains(name) ? QStringLiteral("works") : QStringLiteral("missing");
}

// An action the table gives no handler is accepted and ignored by design.
QString actionState(bool served, const ActionSpec& spec)
{
    if (spec.handler.isEmpty())
        return served ? QStringLiteral("served, though ignored by design") : QStringLiteral("ignored");
    return served ? QStringLiteral("works") : QStringLiteral("waits for ") + spec.layer;
}

TEST(NameProbe, EveryNamedBuiltinAndActionIsInTheStateItsTableSays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("ZENTRA_REGISTRY_ROOT", dir.filePath("registry").toUtf8());
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    ScriptEngine* engine = AgentEngine();
    ASSERT_TRUE(engine);

    // kind, name -> state, in the order of the reference lists.
    QList<std::pair<QString, QString>> actual;
    for (const QStringList& line : tableLines(ZENTRA_BUILTIN_ARITIES, 2))
        actual.append({line[0] + u'\t' + line[1], builtinState(*engine, line[0], line[1])});
    ASSERT_GT(actual.size(), 700);
    for (const ActionSpec& spec : ServerAgentActions())
        actual.append(
            {QStringLiteral("server action\t") + spec.action, actionState(HasServerAgentHandler(spec.action), spec)});
    for (const ActionSpec& spec : AssistantActions())
        actual.append(
            {QStringLiteral("agent action\t") + spec.action, actionState(HasAssistantHandler(spec.action), spec)});
    for (const ActionSpec& spec : TerminalAgentActions())
        actual.append({QStringLiteral("terminal action\t") + spec.action,
                       actionState(HasTerminalAgentHandler(spec.action), spec)});

    QMap<QString, QString> expected;
    for (const QStringList& line : tableLines(ZENTRA_NAME_PROBE, 3))
        expected.insert(line[0] + u'\t' + line[1], line.mid(2).join(u'\t'));

    QStringList changes;
    QMap<QString, int> counts;
    for (const auto& [key, state] : actual) {
        counts[key.section(u'\t', 0, 0) + u' ' + state.section(u' ', 0, 0).section(u':', 0, 0)]++;
        const auto it = expected.find(key);
        if (it == expected.end())
            changes << QStringLiteral("+ %1\t%2").arg(key, state);
        else if (*it != state)
            changes << QStringLiteral("- %1\t%2\n+ %1\t%3").arg(key, *it, state);
        if (it != expected.end())
            expected.erase(it);
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        changes << QStringLiteral("- %1\t%2").arg(it.key(), it.value());
    QStringList summary;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        summary << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    EXPECT_TRUE(changes.isEmpty()) << "tests/app/fixtures/name_probe.tsv differs from the running program; change "
                                      "these lines (- the table's, + the program's):\n"
                                   << changes.join(u'\n').toStdString() << "\n("
                                   << summary.join(QStringLiteral(", ")).toStdString() << ")";
}

}  // namespace
}  // namespace zentra
