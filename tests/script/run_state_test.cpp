#include "script_fixture.h"

#include "storage/resources/res_stream.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace zentra {
namespace {

class AgentHost : public test::TestHost {
public:
    QString folder;
    QString ResourcesFolder(TZThread*) const override { return folder; }
};

class TestAgent : public InMemoryAgent {
public:
    QString AgentName() const override { return QStringLiteral("AG"); }
    QString InstanceId() const override { return QStringLiteral("7"); }
    void RunStateReplacing(const QString& path) override { replaced << QFileInfo(path).fileName(); }
    QStringList replaced;  // what an undo of the activation would put back
};

struct RunStateFixture {
    QTemporaryDir dir;
    AgentHost host;
    ScriptEngine engine{&host};
    TestAgent agent;
    RunStateFixture()
    {
        RunState() = ScriptRunState{};
        host.folder = dir.path();
        QDir(dir.path()).mkdir(QStringLiteral("AGENTS"));
        agent.SetVar(QStringLiteral("__ov_curr_step"), QStringLiteral("3"), 0);
        engine.commands().add(QStringLiteral("test_wait"),
                              [](CommandCall& call) { call.procedure->WaitInCurrentBranch(); });
    }
    std::unique_ptr<TProcedure> make(const QString& text)
    {
        auto p = std::make_unique<TProcedure>(engine);
        p->SetAgent(&agent);
        p->SetSource(text.split(u'\n'));
        p->Compile(nullptr);
        return p;
    }
};

const char* const kProcess =
    "x = 1\nsplit_in_branch\ncall test_wait()\nand_branch\ncall message(\"B\")\njoin_branches\ncall message(\"C\", x)";

TEST(RunStateFile, SuspendSaveLoadAndResume)
{
    RunStateFixture f;
    auto p = f.make(QString::fromLatin1(kProcess));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("B")});
    const QString file = f.dir.path() + QStringLiteral("/AGENTS/AG.7.3.pr");
    ASSERT_TRUE(QFile::exists(file));
    QString v;
    f.agent.GetVar(QStringLiteral("__ov_curr_step"), v, 0);
    EXPECT_EQ(v, QStringLiteral("4"));
    f.agent.GetVar(QStringLiteral("__in_sleep"), v, 0);
    EXPECT_EQ(v, QStringLiteral("1"));

    // A fresh procedure of the agent reads the state back on the waiting branch.
    TProcedure fresh(f.engine);
    fresh.SetAgent(&f.agent);
    fresh.LoadRunState(1, QString(), nullptr);
    f.agent.GetVar(QStringLiteral("__in_sleep"), v, 0);
    EXPECT_EQ(v, QStringLiteral("0"));
    ASSERT_EQ(fresh.BranchCount(), 3);
    EXPECT_EQ(fresh.code().Lines, p->code().Lines);
    EXPECT_EQ(fresh.currentBranch(), 1);
    EXPECT_EQ(fresh.activeLine(), 2);
    fresh.ResumeAt(fresh.activeLine());
    fresh.ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, (QStringList{QStringLiteral("B"), QStringLiteral("C1")}));
}

TEST(RunStateFile, RecordLayout)
{
    RunStateFixture f;
    auto p = f.make(QStringLiteral("a = 1"));
    p->SetVar(QStringLiteral("b"), QStringLiteral("z"), 1, 2);
    p->SaveRunState(true, QStringLiteral("x.pr"), nullptr);
    QFile file(f.dir.path() + QStringLiteral("/AGENTS/x.pr"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TRes res(file.readAll());
    EXPECT_EQ(res.ReadVersionByte(), 1);
    EXPECT_EQ(res.ReadKindWord(), 10000);
    std::vector<int> tags;
    for (;;) {
        const quint16 tag = res.ReadWord();
        tags.push_back(tag);
        if (tag == 0)
            break;
        const qint32 size = res.ReadLongint();
        if (tag == 31 && tags.size() == 3) {
            EXPECT_EQ(size, 2);  // "a": a length byte and one character
        }
        // A long string holds one byte fewer than its size field says.
        const bool longString = tag == 33 || tag == 41 || tag == 42;
        res.SetPosition(res.Position() + size - (longString ? 1 : 0));
    }
    const std::vector<int> head = {5, 6, 31, 32, 33, 31, 32, 33, 32, 33, 32, 33, 40, 41, 42, 43, 50, 51, 57};
    ASSERT_GE(tags.size(), head.size());
    EXPECT_EQ(std::vector<int>(tags.begin(), tags.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(tags[tags.size() - 2], 80);
    QString v;
    f.agent.GetVar(QStringLiteral("__ov_curr_step"), v, 0);
    EXPECT_EQ(v, QStringLiteral("3"));  // the keep-step flag leaves the step
}

TEST(RunStateFile, MissingOrDamagedFilesRestoreNothing)
{
    RunStateFixture f;
    TProcedure p(f.engine);
    p.SetAgent(&f.agent);
    p.LoadRunState(0, QString(), nullptr);
    EXPECT_EQ(p.BranchCount(), 0);
    QFile bad(f.dir.path() + QStringLiteral("/AGENTS/bad.pr"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray("\x01\x10\x27\x05\x00\x01\x00\x00\x00\x01\x32\x00\xff\xff", 14));
    bad.close();
    // A file that ends inside a record is refused whole: nothing read before the damage
    // is restored.
    EXPECT_EQ(p.LoadRunState(0, QStringLiteral("bad.pr"), nullptr), RunStateLoad::Refused);
    EXPECT_FALSE(p.frame().StepInto);
    EXPECT_FALSE(f.host.traces.isEmpty());

    // Unknown objects nested a million deep, never closed: a read error, not a stack overflow.
    QFile deep(f.dir.path() + QStringLiteral("/AGENTS/deep.pr"));
    ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
    deep.write(QByteArray("\x01\x10\x27\x06\x00\x01\x00\x00\x00\x01", 10));
    deep.write(QByteArray("\x11\x27").repeated(1000000));
    deep.close();
    f.host.traces.clear();
    EXPECT_EQ(p.LoadRunState(0, QStringLiteral("deep.pr"), nullptr), RunStateLoad::Refused);
    EXPECT_FALSE(p.frame().Resume);
    EXPECT_FALSE(f.host.traces.isEmpty());
}

// After a step back from 7 to 3 the states 3 to 6 are left behind; saving state 3 again
// makes 4 to 6 unloadable, while the earlier states stay for further step backs.
TEST(RunStateFile, ASaveRemovesTheStatesAStepBackLeftAboveIt)
{
    RunStateFixture f;
    const QString agents = f.dir.path() + QStringLiteral("/AGENTS/");
    const QStringList kept = {"AG.7.0.pr", "AG.7.1.pr", "AG.7.2.pr", "AG.70.4.pr", "AGX.7.4.pr"};
    for (const QString& name : kept + QStringList{"AG.7.4.pr", "AG.7.5.pr", "AG.7.6.pr"}) {
        QFile file(agents + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto p = f.make(QStringLiteral("call test_wait()"));
    p->ExecLine(nullptr);  // waits: saves state 3

    QStringList left = QDir(agents).entryList(QDir::Files, QDir::Name);
    QStringList expected = kept + QStringList{"AG.7.3.pr"};
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(f.agent.replaced, (QStringList{"AG.7.3.pr", "AG.7.4.pr", "AG.7.5.pr", "AG.7.6.pr"}));
}

// A save killed while it wrote the state of its step leaves that file torn, and its step
// uncommitted: the activation runs again from the state before and saves the same step,
// which must replace the torn file whole.
TEST(RunStateFile, AStepsNextSaveReplacesAStateTornByAKilledSave)
{
    RunStateFixture f;
    const QString torn = f.dir.path() + QStringLiteral("/AGENTS/AG.7.3.pr");
    {
        QFile file(torn);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x01\x10\x27\x05\x00", 5));
    }
    auto p = f.make(QString::fromLatin1(kProcess));
    p->ExecLine(nullptr);  // waits: saves state 3
    TProcedure fresh(f.engine);
    fresh.SetAgent(&f.agent);
    ASSERT_EQ(fresh.LoadRunState(1, QString(), nullptr), RunStateLoad::Loaded);
    EXPECT_EQ(fresh.BranchCount(), 3);
    EXPECT_EQ(f.agent.replaced, QStringList{QStringLiteral("AG.7.3.pr")});
    EXPECT_EQ(QDir(f.dir.path() + QStringLiteral("/AGENTS")).entryList(QDir::Files), QStringList{"AG.7.3.pr"});
}

}  // namespace
}  // namespace zentra

namespace zentra {
namespace {

// A run-state file holding only a branch table whose branches have these parents.
void writeBranchTable(const QString& path, const std::vector<qint32>& parents)
{
    std::unique_ptr<TRes> res = TRes::CreateFile(path);
    ASSERT_TRUE(res && res->Handle != -1);
    res->WriteVersionByte(1);
    res->WriteKindWord(10000);
    res->WriteInt(50, static_cast<qint32>(parents.size()));  // the branch count
    for (const qint32 parent : parents) {
        res->WriteInt(51, 0);  // no loops
        res->WriteInt(57, 0);  // no blocks
        res->WriteInt(63, parent);
        res->WriteByte(71, 0);  // the branch's last record
    }
    res->WriteEndTag();
    res->Close();
}

TEST(RunStateFile, BranchTablesThatNameNoBranchDoNotCrash)
{
    RunStateFixture f;
    auto p = f.make(QStringLiteral("call test_wait()\ncall message(\"after\")"));
    // A parent past the table and a circle, as a damaged file could leave them; the
    // step counter 3 makes the load read the state of step 2.
    writeBranchTable(f.dir.path() + QStringLiteral("/AGENTS/AG.7.2.pr"), {1, 7});
    ASSERT_EQ(p->LoadRunState(1, QString(), nullptr), RunStateLoad::Loaded);
    ASSERT_EQ(p->currentBranch(), 1);
    p->ExecLine(nullptr);
    TProcedure empty(f.engine);
    empty.SetAgent(&f.agent);
    empty.LoadRunState(0, QStringLiteral("missing.pr"), nullptr);
    empty.SetSource({QStringLiteral("call message(\"runs\")")});
    empty.Compile(nullptr);
    empty.ClearBranches();
    empty.ExecLine(nullptr);
    EXPECT_TRUE(f.host.messages.contains(QStringLiteral("runs")));
}

// Writes the corpus of the fuzz target fuzz_run_state:
//   test_script --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzCorpus*'
TEST(RunStateFile, DISABLED_WriteFuzzCorpus)
{
    // The file a process writes when one of its branches waits.
    const auto waitingState = [](const QString& process) {
        RunStateFixture f;
        f.make(process)->ExecLine(nullptr);
        QFile saved(f.dir.path() + QStringLiteral("/AGENTS/AG.7.3.pr"));
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    };
    const QByteArray branches = waitingState(QString::fromLatin1(kProcess));
    const QByteArray loop = waitingState(
        QStringLiteral("s[2] = \"two\"\nsplit_in_branch\nfor i = 1 to 3\nif i = 2 then\ncall test_wait()\nendif\nnext\n"
                       "and_branch\ncall message(\"B\")\njoin_branches\ncall message(i)"));
    ASSERT_FALSE(branches.isEmpty());
    ASSERT_FALSE(loop.isEmpty());

    // A file of records written one by one: the header, then `body`, then the end tag.
    const auto raw = [](const std::function<void(TRes&)>& body) {
        TRes res;
        res.WriteVersionByte(1);
        res.WriteKindWord(10000);
        body(res);
        res.WriteEndTag();
        return res.Memory();
    };
    const std::map<QString, QByteArray> files = {
        {"split_branches.pr", branches},
        {"loop_and_variables.pr", loop},
        {"truncated.pr", branches.left(branches.size() / 2)},
        {"branch_count_huge.pr", raw([](TRes& r) { r.WriteInt(50, 0x7FFFFFFF); })},
        {"stacks_past_their_depth.pr", raw([](TRes& r) {
             r.WriteInt(50, 1);
             r.WriteInt(51, 1);
             for (int i = 0; i < 3; ++i) {
                 r.WriteInt(52, -5);
                 r.WriteInt(56, 99999);
             }
             r.WriteInt(57, 0);
             r.WriteInt(58, 1);
         })},
        {"line_types_without_lines.pr", raw([](TRes& r) {
             r.WriteInt(40, 2);
             for (int i = 0; i < 5; ++i)
                 r.WriteInt(43, 0x7FFF0000 + i);
         })},
        {"resume_past_the_end.pr", raw([](TRes& r) {
             r.WriteByte(6, 1);
             r.WriteInt(40, 1);
             r.WriteAnsiString(41, QStringLiteral("\x01\x01garbage"));
             r.WriteInt(50, 2);
             r.WriteInt(61, 1000000);
             r.WriteInt(63, 7);
             r.WriteInt(69, -3);
             r.WriteInt(70, 5);
             r.WriteByte(71, 1);
             r.WriteInt(61, -1);
             r.WriteByte(71, 1);
         })},
        {"nested_unknown_objects.pr", raw([](TRes& r) {
             r.WriteByte(5, 1);
             for (int i = 0; i < 300; ++i)
                 r.WriteKindWord(10001);
             for (int i = 0; i < 300; ++i)
                 r.WriteEndTag();
             r.WriteByte(6, 1);
         })},
    };
    for (const auto& [name, bytes] : files) {
        QFile out(QDir::cleanPath(test::fixturePath(QStringLiteral("../fuzz/corpus/fuzz_run_state/") + name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << name.toStdString();
        out.write(bytes);
    }
}

}  // namespace
}  // namespace zentra
