// The embedded-SQL operations on real queries of a SQLite session: preparing a text
// from declared tokens, giving parameters values, running and the failures that dispose
// of a query.

#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/sql/emb_sql.h"
#include "tests/builtins/builtins_fixture.h"

namespace zentra::test {
namespace {

// Runs the operations without a script. The environment's callbacks are replaced by lambdas that
// answer from a table and record each prompt, message and logged exception for the tests to
// compare.
class EmbSql : public BuiltinsFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, because the dialect below is read from the session context it
        // sets up.
        BuiltinsFixture::SetUp();
        // A fixed format keeps numbers and dates independent of the settings of the machine.
        env.format = FormatSettings::invariant();
        env.dialect = ctx ? ctx->SqlFlavour : QString();
        env.ask = [this](const QString& prompt) {
            asked << prompt;
            // A prompt without a prepared answer gets an empty text, the same as a cancelled
            // question.
            return answers.value(prompt);
        };
        // Key and argument are joined by a colon, so a message without an argument is recorded
        // with a colon at its end.
        env.showUserMessage = [this](const QString& key, const QString& argument) { shown << key + u':' + argument; };
        env.logException = [this](const std::exception&) { ++logged; };
    }

    // Moves to the first row before reading, so the query has to be open already.
    QString name(TZQuery& q)
    {
        q.First();
        return q.FieldByName(QStringLiteral("NAME")).asString();
    }

    EmbSqlEnvironment env;
    QStringList asked, shown;
    QHash<QString, QString> answers;
    int logged = 0;
};

TEST_F(EmbSql, DeclaredTokensTakeTheValuesAndTheirLinesGo)
{
    TZQuery q(ctx);
    // _UNPREPARED is a switch and not a token: it turns Prepare off and uses up no value. The "1"
    // therefore goes to :CUST, the second declaration, and replaces both of its uses.
    const QStringList lines{"ZENTRA_PARAM _UNPREPARED", "ZENTRA_PARAM :CUST", "SELECT NAME FROM CUST",
                            "WHERE CUST_ID = :CUST OR AMOUNT = :CUST * 100"};
    const QStringList values{"1", "", "", "", "", "", "", "", "", ""};
    PrepareQueryText(q, lines, &values, env);
    // A number is written without quotes, which keeps 1 * 100 a calculation.
    EXPECT_EQ(q.SQL, (QStringList{"SELECT NAME FROM CUST", "WHERE CUST_ID = 1 OR AMOUNT = 1 * 100"}));
    EXPECT_FALSE(q.Prepare);
    q.Activate(true);
    ASSERT_TRUE(q.IsOpen()) << q.LastError.toStdString();
    EXPECT_EQ(name(q), QStringLiteral("Ann"));
}

TEST_F(EmbSql, AValueThatIsNoNumberCannotChangeTheStatement)
{
    TZQuery q(ctx);
    // Pasted between quotes as it is, this value would close the literal and add a condition true
    // for every row. With its quotes doubled it is one odd code that no row has.
    const QStringList values{"x' OR '1'='1"};
    PrepareQueryText(q, {"ZENTRA_PARAM :C", "SELECT NAME FROM CUST WHERE CODE = :C"}, &values, env);
    q.Activate(true);
    ASSERT_TRUE(q.IsOpen()) << q.LastError.toStdString();
    EXPECT_EQ(q.RecordCount(), 0);
}

TEST_F(EmbSql, TokenLimitsRaiseAndLeaveTheTextAsItWas)
{
    const auto declare = [](int n) {
        QStringList lines;
        // The X after the number keeps one token from being the beginning of another: :T1 would
        // also match the start of :T10.
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("ZENTRA_PARAM :T%1X").arg(i);
        return lines << QStringLiteral("SELECT 1");
    };
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QString::number(i);
    struct Case {
        int tokens;
        int values;
        bool raises;
    };
    // Up to eleven tokens are allowed, so twelve raise even with twelve values at hand. Three
    // tokens with two values raise because one would go without; a value too many does no harm.
    for (const Case c : {Case{11, 12, false}, Case{12, 12, true}, Case{3, 2, true}, Case{2, 2, false}}) {
        TZQuery q(ctx);
        // The query starts with a text of its own, so it can be seen that a refused preparation
        // replaces nothing.
        q.SQL = QStringList{QStringLiteral("SELECT 2")};
        const QStringList values = twelve.mid(0, c.values);
        if (c.raises) {
            EXPECT_ANY_THROW(PrepareQueryText(q, declare(c.tokens), &values, env)) << c.tokens;
            EXPECT_EQ(q.SQL, QStringList{QStringLiteral("SELECT 2")});
        } else {
            EXPECT_NO_THROW(PrepareQueryText(q, declare(c.tokens), &values, env)) << c.tokens;
            EXPECT_EQ(q.SQL, QStringList{QStringLiteral("SELECT 1")});
        }
    }
}

TEST_F(EmbSql, WithoutValuesEachTokenIsAskedFor)
{
    TZQuery q(ctx);
    answers.insert(QStringLiteral(":C"), QStringLiteral("B2"));
    // A null list of values is what makes the preparation ask. In this text :C already stands
    // between quotes, and the value must not get a second pair.
    PrepareQueryText(q,
                     {"ZENTRA_PARAM :C", "ZENTRA_PARAM :N", "SELECT NAME FROM CUST WHERE CODE = ':C' AND NAME <> :N"},
                     nullptr, env);
    EXPECT_EQ(asked, (QStringList{":C", ":N"}));  // a cancelled answer is an empty value
    q.Activate(true);
    ASSERT_TRUE(q.IsOpen()) << q.LastError.toStdString();
    EXPECT_EQ(name(q), QStringLiteral("Bob"));
}

TEST_F(EmbSql, AskedParametersAreAskedOncePerName)
{
    TZQuery q(ctx);
    // The marker stands twice, and the row matches only through the second use, since Bob is a
    // name and not a code. Both uses need the one answer.
    q.SQL = QStringList{QStringLiteral("SELECT NAME FROM CUST WHERE CODE = :D OR NAME = :D")};
    answers.insert(QStringLiteral("D"), QStringLiteral("Bob"));
    FillQueryParams(q, nullptr, true, env);
    EXPECT_EQ(asked, QStringList{QStringLiteral("D")});
    q.Activate(true);
    EXPECT_EQ(name(q), QStringLiteral("Bob"));
}

TEST_F(EmbSql, RunOpensASelectWithTheLeadingValues)
{
    TZQuery q(ctx);
    q.SQL = QStringList{QStringLiteral("SELECT NAME FROM CUST WHERE CODE = :C")};
    // The values count up to the first empty one. Here that is one value for one marker, and
    // "ignored" is never looked at.
    ASSERT_TRUE(RunEmbSQL(q, {"B2", "", "ignored"}, nullptr, env));
    ASSERT_TRUE(q.IsOpen()) << q.LastError.toStdString();
    EXPECT_EQ(q.ParamValues, QStringList{QStringLiteral("B2")});
    EXPECT_EQ(name(q), QStringLiteral("Bob"));
}

TEST_F(EmbSql, ValuesThatDoNotMatchTheMarkersAreTakenFromTheCallerForm)
{
    TZQuery q(ctx);
    q.SQL = QStringList{QStringLiteral("SELECT NAME FROM CUST WHERE CODE = :CODE AND NAME = :NAME")};
    int form = 0;
    env.interactive = true;
    // Stands in for the caller form with two fields. Returning false for an unknown field tells
    // the caller that no value was found, and the table is empty because the markers name none.
    env.readField = [&](void* from, const QString& table, const QString& field, QString& value, int& type) {
        EXPECT_EQ(from, &form);
        EXPECT_TRUE(table.isEmpty());
        const QHash<QString, QString> fields{{"CODE", "A1"}, {"NAME", "Ann"}};
        value = fields.value(field);
        type = 1;
        return fields.contains(field);
    };
    // One leading value for two markers: the form's fields of the same names fill both.
    ASSERT_TRUE(RunEmbSQL(q, {"B2", "", "Bob"}, &form, env));
    ASSERT_TRUE(q.IsOpen()) << q.LastError.toStdString();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(name(q), QStringLiteral("Ann"));
}

TEST_F(EmbSql, OnSqlServerAndOracleTheValuesAreWrittenIntoTheText)
{
    struct Case {
        const char* dialect;
        const char* expected;
        QStringList values;  // ParamValues afterwards
    };
    // The first two dialects get the values as literals, with the quote doubled and the date in
    // the form each expects. MSACCESS keeps markers under new names. ParamValues holds the values
    // as they were given in all three cases.
    const Case cases[] = {
        {"MSSQLSERVER", "SELECT NAME FROM CUST WHERE NAME = 'O''Hara' AND D = '2024/05/17'", {"O'Hara", "17/05/2024"}},
        {"ORACLE",
         "SELECT NAME FROM CUST WHERE NAME = 'O''Hara' AND D = TO_DATE('2024-05-17', 'YYYY-MM-DD')",
         {"O'Hara", "17/05/2024"}},
        {"MSACCESS", "SELECT NAME FROM CUST WHERE NAME = :P1P0N AND D = :P1D", {"O'Hara", "17/05/2024"}},
    };
    for (const Case& c : cases) {
        TZQuery q(ctx);
        q.Dialect = QString::fromLatin1(c.dialect);
        q.SQL = QStringList{QStringLiteral("SELECT NAME FROM CUST WHERE NAME = :N AND D = :D")};
        // The session is still SQLite, which has no TO_DATE, so the statement may well fail. Only
        // the text and values left in the query are compared.
        RunEmbSQL(q, {"O'Hara", "17/05/2024"}, nullptr, env);
        EXPECT_EQ(q.SQL.value(0), QString::fromLatin1(c.expected)) << c.dialect;
        EXPECT_EQ(q.ParamValues, c.values) << c.dialect;
    }
}

TEST_F(EmbSql, MixedCaseSelectOpensInExecuteButRunsAsAStatementInRun)
{
    TZQuery viaExecute(ctx);
    viaExecute.SQL = QStringList{QStringLiteral("Select NAME From CUST")};
    ASSERT_TRUE(TExecute(viaExecute, env));
    EXPECT_TRUE(viaExecute.IsOpen());

    TZQuery viaRun(ctx);
    viaRun.SQL = QStringList{QStringLiteral("Select NAME From CUST")};
    // TExecute recognises a select in mixed case, but RunEmbSQL does not: it runs the text as a
    // statement, and no rows are open afterwards.
    RunEmbSQL(viaRun, {}, nullptr, env);
    EXPECT_FALSE(viaRun.IsOpen());
}

TEST_F(EmbSql, AFailedStatementStaysInTheQueryForExecuteAndDisposesOfItForRun)
{
    TZQuery executed(ctx);
    executed.SQL = QStringList{QStringLiteral("INSERT INTO NOPE (A) VALUES (1)")};
    EXPECT_TRUE(TExecute(executed, env));  // still usable
    EXPECT_FALSE(executed.LastError.isEmpty());
    EXPECT_TRUE(shown.isEmpty());

    TZQuery run(ctx);
    run.SQL = QStringList{QStringLiteral("INSERT INTO NOPE (A) VALUES (:A)")};
    // False tells the caller that the query can no longer be used and has to be disposed of.
    EXPECT_FALSE(RunEmbSQL(run, {"1"}, nullptr, env));
    EXPECT_EQ(shown, QStringList{QStringLiteral("ERROR_IN_DATA_RECEIVING:")});
    // The counter is not reset in between, so 1 also shows that the failure in TExecute above was
    // not logged.
    EXPECT_EQ(logged, 1);

    TZQuery empty(ctx);
    EXPECT_FALSE(TExecute(empty, env));  // no SQL: an error of its own
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(EmbSql, ParametersTakeValuesByPositionUpToTwenty)
{
    TZQuery q(ctx);
    q.Dialect = QStringLiteral("ORACLE");
    q.SQL = QStringList{QStringLiteral("SELECT * FROM T WHERE A = :A AND B = :B AND C = :A")};
    // A, B and A again are two parameters, so two values are used and the third is left over. The
    // date is turned from day first into year, month, day for ORACLE.
    ParamsEmbSQL(q, {"x", "17/05/2024", "unused"}, nullptr, env);
    EXPECT_EQ(q.ParamValues, (QStringList{"x", "2024-05-17"}));

    QStringList markers;
    for (int i = 0; i < 21; ++i)
        markers << QStringLiteral(":M%1").arg(i);
    TZQuery many(ctx);
    many.SQL = QStringList{QStringLiteral("SELECT ") + markers.join(u',')};
    // Twenty values are the limit, so a text with 21 different markers is refused.
    EXPECT_ANY_THROW(ParamsEmbSQL(many, QStringList(20, QStringLiteral("1")), nullptr, env));
}

TEST_F(EmbSql, SetParamSetsEveryParameterOfThatNameAsADialectDate)
{
    TZQuery q(ctx);
    q.Dialect = QStringLiteral("MSSQLSERVER");
    q.SQL = QStringList{QStringLiteral("UPDATE T SET A = :A, B = :B WHERE C = :A")};
    // The date is read day first: 01/02/2024 is the first of February and becomes 2024/02/01.
    TSetParam(q, QStringLiteral("B"), QStringLiteral("01/02/2024"), env);
    TSetParam(q, QStringLiteral("a"), QStringLiteral("x"), env);  // names compare exactly
    // A is used twice but has one entry, which stays empty because "a" did not match it.
    EXPECT_EQ(q.ParamValues, (QStringList{"", "2024/02/01"}));
}

TEST_F(EmbSql, KeyParametersReplaceTheirDeclarationAndTokens)
{
    TZQuery q(ctx);
    q.SQL = QStringList{"ZENTRA_PARAM [CODE]", "ZENTRA_PARAM [OTHER]", "SELECT NAME FROM CUST WHERE CODE = [CODE]"};
    // The declaration line of [CODE] goes, and its use becomes a quoted text. The line of [OTHER]
    // stays until that key is set in turn.
    TSetKParam(q, QStringLiteral("CODE"), QStringLiteral("B2"));
    EXPECT_EQ(q.SQL, (QStringList{"ZENTRA_PARAM [OTHER]", "SELECT NAME FROM CUST WHERE CODE = 'B2'"}));
    // A key the text does not contain changes nothing, so both lines are still there.
    TSetKParam(q, QStringLiteral("NONE"), QStringLiteral("x"));
    EXPECT_EQ(q.SQL.size(), 2);
}

}  // namespace
}  // namespace zentra::test
