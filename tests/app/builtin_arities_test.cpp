// Every built-in the program registers with a signature, against the argument lists of the
// built-ins' reference tables kept in tests/script/fixtures/builtin_arities.tsv: a
// declaration that takes another count of arguments than its list, or requires one the
// list lets a call leave out, fails here instead of warning about a user's correct script.

#include "agents/agent_lookup.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/session_pool.h"
#include "script/engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

struct Arity {
    QString table;  // "function", "command" or "routine"
    QString name;
    int most = 0;  // -1: any number
    int fewest = 0;
};

std::vector<Arity> readArities()
{
    QFile file(QStringLiteral(ZENTRA_BUILTIN_ARITIES));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<Arity> arities;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList cells = line.split(u'\t');
        if (cells.size() != 4)
            continue;
        arities.push_back({cells[0], cells[1], cells[2] == u"any" ? -1 : cells[2].toInt(), cells[3].toInt()});
    }
    return arities;
}

TEST(BuiltinArities, DeclaredSignaturesTakeTheArgumentListsOfTheTables)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("ZENTRA_REGISTRY_ROOT", dir.filePath("registry").toUtf8());
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    ScriptEngine* engine = AgentEngine();
    ASSERT_TRUE(engine);

    const std::vector<Arity> arities = readArities();
    ASSERT_GT(arities.size(), 700u);
    QStringList wrong;
    int declared = 0;
    for (const Arity& arity : arities) {
        const std::optional<Signature> signature =
            arity.table == u"function"  ? engine->functions().signature(arity.name)
            : arity.table == u"command" ? engine->commands().signature(arity.name)
                                        : engine->libRoutines().signature(arity.name);
        if (!signature)
            continue;
        ++declared;
        const auto count = [](int n) { return n < 0 ? QStringLiteral("any") : QString::number(n); };
        if (signature->MaxCount() != arity.most || signature->MinCount() > arity.fewest)
            wrong << QStringLiteral("%1 %2: declared %3 (%4 to %5), the list %6 to %7")
                         .arg(arity.table, arity.name, signature->Describe(), count(signature->MinCount()),
                              count(signature->MaxCount()), count(arity.fewest), count(arity.most));
    }
    // Most of the tables' built-ins declare what they take.
    EXPECT_GT(declared, 600);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " signatures differ from their lists:\n"
                                 << wrong.join(u'\n').toStdString();
}

}  // namespace
}  // namespace zentra
