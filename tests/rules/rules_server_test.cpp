// The rule tools against a hosting instance over SQLite: phrases saved twice stay one row
// each; "insert_rule" stores a save's rules in list order for administrators, and for a
// developer only on an expert whose agent is his own; a clerk is refused whatever he
// sends.

#include "tests/rules/rules_world.h"

#include "remote/request_identity.h"
#include "workflow/rules/agent_language.h"
#include "workflow/rules/expert_rules.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// The identity that RequestIdentityScope puts in force for a call. The two flags are passed apart
// because the rule tools judge administrators and developers differently; with both false the user
// is a clerk.
TSessionIdentity user(const QString& name, bool admin, bool developer)
{
    TSessionIdentity identity;
    identity.application = QStringLiteral("DEMO");
    identity.userName = identity.loginName = name;
    identity.isAdmin = admin;
    identity.isDeveloper = developer;
    return identity;
}

TEST(RulesServer, PhrasesSavedTwiceAreInsertedOnceAndReadBackInOrder)
{
    // The world starts with six phrases, so a count of 7 after two saves means the inserted phrase
    // was written once. Its text is never set here, which is why the row can be found as 'New
    // Expression'.
    RulesWorld w;
    AgentLanguage language;
    language.Load(w.data());
    ASSERT_EQ(language.phrases.size(), 6u);
    EXPECT_EQ(language.phrases[5].text, QString::fromUtf8("η απάντηση είναι x1"));
    const int added = language.InsertPhrase(2, 1);
    language.phrases[static_cast<std::size_t>(added)].script = QStringLiteral("x1 < x2");
    language.phrases[1].text = QStringLiteral("the amount x1 is above x2");
    language.Save(w.data());
    // The first save gives the new phrase its key. This is checked before the second save, which
    // has to recognise the row by then instead of inserting it again.
    EXPECT_FALSE(language.phrases[static_cast<std::size_t>(added)].key.isEmpty());
    language.Save(w.data());
    EXPECT_EQ(w.world->value("SELECT COUNT(*) FROM OV_SEXPRESSION"), "7");
    EXPECT_EQ(w.world->value("SELECT COUNT(*) FROM OV_SEXPRESSION WHERE EXPR = 'New Expression'"), "1");

    AgentLanguage again;
    again.Load(w.data());
    EXPECT_EQ(again.phrases[1].text, "the amount x1 is above x2");
    EXPECT_EQ(again.phrases[1].language, "1");  // kept as read
}

TEST(RulesServer, ASaveStoresTheRulesInListOrderAndReplacesTheOldOnes)
{
    RulesWorld w;
    ExpertRules expert;
    expert.Load(w.data(), QStringLiteral("DEMO_CREDIT"));
    ASSERT_EQ(expert.expert.key, w.expertKey);
    EXPECT_EQ(expert.expert.inputs[1], "_country");
    // Each new rule goes after the last one; the index passed is -1 while the list is empty. The
    // condition carries a line break, quotes and a semicolon, and must come back unchanged, as a
    // value and not as SQL.
    for (const char* name : {"first", "second", "third"}) {
        expert.NewRule(static_cast<int>(expert.rules.size()) - 1);
        expert.rules.back().name = QString::fromLatin1(name);
        expert.rules.back().condition = QStringLiteral("( a )\nb 'quoted'; DROP TABLE OV_EXPRT");
    }
    // Moves "second" below "third", so the stored order differs from the order of creation: first,
    // third, second. Index 2 on the last rule read shows that places count from 0.
    ASSERT_TRUE(expert.RuleDown(1));
    const TSessionIdentity admin = user("admin", true, false);
    {
        // The save needs an identity in force, and the inner block ends it before the rules are
        // read back. An empty string from Save means that nothing was refused.
        RequestIdentityScope scope(&admin, QStringLiteral("127.0.0.2"));
        EXPECT_EQ(expert.Save(w.data()), QString());
    }
    ExpertRules read;
    read.Load(w.data(), QStringLiteral("DEMO_CREDIT"));
    EXPECT_EQ(read.ListLines(), (QStringList{"first", "  third", "  second"}));
    EXPECT_EQ(read.rules[1].condition, "( a )\nb 'quoted'; DROP TABLE OV_EXPRT");
    EXPECT_EQ(read.rules[2].index, 2);

    // A later save of fewer rules leaves only those.
    read.rules.pop_back();
    {
        RequestIdentityScope scope(&admin, QStringLiteral("127.0.0.2"));
        EXPECT_EQ(read.Save(w.data()), QString());
    }
    EXPECT_EQ(w.world->value("SELECT COUNT(*) FROM OV_EXPRT_RULE"), "2");
}

TEST(RulesServer, OnlyAdministratorsAndTheExpertsOwnDeveloperStoreRules)
{
    RulesWorld w;
    w.world->execute("INSERT INTO OV_EXPRT (EXCODE) VALUES ('OTHERS')");
    const QString others = w.world->value("SELECT OV_EXPRT FROM OV_EXPRT WHERE EXCODE = 'OTHERS'");
    // OTHERS' agent belongs to boss.
    w.world->definePrototype(QStringLiteral("OTHERS"), QStringLiteral("start_action\nend_action"));
    // Whose agent it is comes from this variable of the agent, so it must be set before the cases
    // run: boss passes as the owner and dev does not.
    w.world->agent(QStringLiteral("OTHERS"))
        .SetVar(QStringLiteral("__activation_user"), 0, w.world->session, QStringLiteral("boss"));
    // Sends one rule as the given user and returns the last entry of the answer, which is "ok" or
    // the reason for the refusal. An empty answer gives an empty string, which fails the
    // comparison and not the index.
    const auto send = [&](const TSessionIdentity& who, const QString& key) {
        RequestIdentityScope scope(&who, QStringLiteral("127.0.0.2"));
        const QStringList answer =
            w.world->serverAction("insert_rule", {"0", key, "r", "( a )", "b", "", "0", "-1", "-1"});
        return answer.value(answer.size() - 1);
    };
    // The last two cases differ in kind: 999 is a well-formed key that finds no expert, while "1
    // OR 1=1" is not a key and gets another message, even for an administrator.
    const struct {
        TSessionIdentity who;
        QString expert;
        const char* said;
    } cases[] = {
        {user("clerk", false, false), w.expertKey, "Only developers and administrators write the rules of an expert"},
        {user("dev", false, true), others, "The expert OTHERS is another user's agent"},
        {user("dev", false, true), w.expertKey, "ok"},  // DEMO_CREDIT has no agent yet
        {user("boss", false, true), others, "ok"},
        {user("root", true, false), others, "ok"},
        {user("root", true, false), "999", "There is no expert 999"},
        {user("root", true, false), "1 OR 1=1", "No expert and place for the rule"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(send(c.who, c.expert), QString::fromLatin1(c.said)) << c.who.userName.toStdString();
    // Both boss and root were answered "ok" for OTHERS, yet one row remains, so the second store
    // did not add to the first.
    EXPECT_EQ(w.world->value("SELECT COUNT(*) FROM OV_EXPRT_RULE WHERE OV_EXPRT = :K", {others}), "1");
}

}  // namespace
}  // namespace zentra::test
