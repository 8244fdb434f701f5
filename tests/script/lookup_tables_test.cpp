/*
 * Checks how LLookUp reads tables that the host supplies, and how the engine keeps them. TableHost
 * answers by code and counts its reads, so a test can tell a kept table from one asked for again.
 */
#include "script_fixture.h"

#include "script/script_error.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

class TableHost : public test::TestHost {
public:
    int reads = 0;
    bool ReadLookupTable(const QString& code, QString& fields, qint32& interpol, QStringList& lines, TZThread*) override
    {
        ++reads;
        if (code == u"RATES") {
            fields = QStringLiteral("A;B;");
            // 2 makes the reading linear between rows, 1 asks for an exact key.
            interpol = 2;
            lines = {QStringLiteral("1;10;"), QStringLiteral("3;30;")};
            return true;
        }
        if (code == u"NAMES") {
            fields = QStringLiteral("K;V;");
            interpol = 1;
            // The rows are out of key order, so an exact search must get past the first one to
            // find "1".
            lines = {QStringLiteral("2;two;"), QStringLiteral("1;one;")};
            return true;
        }
        // Any code starting with T gives a table without rows, enough to fill the store up to its
        // limit.
        if (code.startsWith(u'T')) {
            fields = QStringLiteral("K;");
            interpol = 1;
            return true;
        }
        return false;
    }
};

TEST(LookupTables, LinearAndExactReading)
{
    TableHost host;
    ScriptEngine engine(&host);
    struct Case {
        const char* expr;
        const char* value;
    };
    // For key 2 between the rows 1;10 and 3;30 the value is 10 + (2 - 1) / (3 - 1) * 20 = 20. Keys
    // outside 1 to 3 give the default instead of extending the line. Exact keys compare as texts,
    // so "1.0" does not find "1".
    const Case cases[] = {
        {"LLookUp(\"RATES\", \"A\", 2, \"B\", \"d\")", "20"},
        {"LLookUp(\"RATES\", \"A\", 0.5, \"B\", \"d\")", "d"},
        {"LLookUp(\"RATES\", \"A\", 4, \"B\", \"d\")", "d"},
        {"LLookUp(\"RATES\", \"A\", 3, \"B\", \"d\")", "30"},
        {"LLookUp(\"NAMES\", \"K\", \"1\", \"V\", \"d\")", "one"},
        {"LLookUp(\"NAMES\", \"K\", \"1.0\", \"V\", \"d\")", "d"},
        {"LLookUp(\"NAMES\", \"X\", \"1\", \"V\", \"d\")", "d"},
        {"LLookUp(\"NONE\", \"K\", \"1\", \"V\", \"d\")", "d"},
    };
    for (const Case& c : cases) {
        QString r;
        int tc = 6;
        engine.EvaluateExpression(nullptr, u'=' + QString::fromUtf8(c.expr), false, r, nullptr, nullptr, tc);
        EXPECT_EQ(r, QString::fromUtf8(c.value)) << c.expr;
    }
    // RATES and NAMES stay loaded once each; the failed NONE takes no place.
    EXPECT_EQ(engine.tables().Count(), 2);
    const int before = host.reads;
    QString r;
    int tc = 6;
    engine.EvaluateExpression(nullptr, QStringLiteral("=LLookUp(\"NONE\", \"K\", 1, \"V\", 0)"), false, r, nullptr,
                              nullptr, tc);
    EXPECT_EQ(host.reads, before + 1);  // a missing code is tried again every time
}

TEST(LookupTables, LoadUnloadAndLimit)
{
    TableHost host;
    ScriptEngine engine(&host);
    engine.RunCommandText(QStringLiteral("call LLoad(\"RATES\")"), nullptr, nullptr);
    EXPECT_EQ(engine.tables().Count(), 1);
    engine.RunCommandText(QStringLiteral("call LUnLoad(\"RATES\")"), nullptr, nullptr);
    EXPECT_EQ(engine.tables().Count(), 0);
    // Starts from the empty store checked above, so these loads fill it exactly. T5 must be among
    // them and T999 must not, which holds while kMaxTables is from 6 to 999.
    for (int i = 0; i < TTbls::kMaxTables; ++i)
        engine.tables().Load(QStringLiteral("T%1").arg(i), nullptr);
    EXPECT_THROW(engine.tables().Load(QStringLiteral("T999"), nullptr), ERangeError);
    EXPECT_NO_THROW(engine.tables().Load(QStringLiteral("T5"), nullptr));  // refreshed in place
}

}  // namespace
}  // namespace zentra
