// The property bridge on the application's classes: "_app" reaches the application
// object, CreateObject makes registered classes whose properties scripts set, queries
// show their SQL and rows, and freed objects are no longer reachable.

#include "builtins/script_classes.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/component.h"
#include "script/property_bridge.h"
#include "tests/builtins/builtins_fixture.h"

namespace zentra::test {
namespace {

class ScriptClasses : public BuiltinsFixture {
protected:
    void SetUp() override
    {
        BuiltinsFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        classes = std::make_unique<TScriptClasses>(*engine);
        RegisterScriptClasses(*engine, app, *classes);
    }
    void TearDown() override
    {
        procedure.reset();
        classes.reset();
        BuiltinsFixture::TearDown();
    }
    std::unique_ptr<TScriptClasses> classes;
};

TEST_F(ScriptClasses, AppMembersAreReadAndWritten)
{
    app.Settings.FetchTimeout = 30;
    run(QStringLiteral(R"(before = _app.FetchTimeout
_app.FetchTimeout = 45
after = _app.FetchTimeout
h = _app
same = CreateObject("TDAppl"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("before"), "30");
    EXPECT_EQ(var("after"), "45");
    EXPECT_EQ(app.Settings.FetchTimeout, 45);
    EXPECT_NE(var("h"), "0");
    EXPECT_EQ(var("same"), var("h"));
}

TEST_F(ScriptClasses, CreatedControlsTakeTheirProperties)
{
    run(QStringLiteral(R"(p = CreateObject("TPanel", "P1", 0, 0)
call SetClass("p", "TPanel")
p.Caption = "hello"
p.Color = "clRed"
p.Width = "120"
c = p.Color
w = p.Width
n = p.Name
s = p.Font.Size
m = CreateObject("TMemo", "M1", p, p)
call SetClass("m", "TMemo")
call m.Lines.Add("one")
call m.Lines.Add("two")
x = m.Lines.Text
nope = CreateObject("TNope", "X"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("c"), "clRed");
    EXPECT_EQ(var("w"), "120");
    EXPECT_EQ(var("n"), "P1");
    EXPECT_EQ(var("s"), "8");
    EXPECT_EQ(var("x"), "one\r\ntwo\r\n");
    EXPECT_EQ(var("nope"), "-1");
}

TEST_F(ScriptClasses, AQueryMadeByCreateObjectRunsItsSql)
{
    run(QStringLiteral(R"(q = CreateObject("TZQuery")
call SetClass("q", "TZQuery")
q.SQL = "SELECT CODE FROM CUST ORDER BY CODE"
q.Active = "True"
n = q.RecordCount
call TFirst(q)
first = TGetFld(q, "CODE")
call CloseApplTable(q)
gone = TRecordCount(q))"));
    EXPECT_EQ(var("n"), "2");
    EXPECT_EQ(var("first"), "A1");
    EXPECT_EQ(RunState().ErrorCount, 1);  // the freed query
    EXPECT_TRUE(RunState().LastError.contains(var("q"))) << RunState().LastError.toStdString();
}

TEST_F(ScriptClasses, AFreedComponentIsNoLongerReachable)
{
    run(QStringLiteral(R"(p = CreateObject("TPanel", "P1", 0, 0)
l = CreateObject("TLabel", "L1", p, p)
call SetClass("l", "TLabel")
l.Caption = "x")"));
    const QString label = var("l");
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    ASSERT_TRUE(engine->objects().Lookup(label, object, cls));
    delete static_cast<TComponent*>(static_cast<TObject*>(object));
    EXPECT_FALSE(engine->objects().Lookup(label, object, cls));
}

TEST_F(ScriptClasses, TreeNodesAreAddedAndCarryData)
{
    run(QStringLiteral(R"(t = CreateObject("TTreeView", "T1", 0, 0)
call SetClass("t", "TTreeView")
root = t.Items.AddChild(0, "root")
leaf = t.Items.AddChild(root, "leaf")
call SetClass("leaf", "TTreeNode")
leaf.Data = 42
d = leaf.Data
sel = t.Selected
bad = t.Items.AddChild(987654, "x"))"));
    EXPECT_NE(var("root"), "");
    EXPECT_NE(var("leaf"), var("root"));
    EXPECT_EQ(var("d"), "42");
    EXPECT_EQ(var("sel"), "0");
    EXPECT_EQ(var("bad"), "");  // a read that fails is empty
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    ASSERT_TRUE(engine->objects().Lookup(var("t"), object, cls));
    auto* view = dynamic_cast<TTreeView*>(static_cast<TObject*>(object));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->Items()->Count(), 2);
    EXPECT_EQ(view->Items()->Item(1)->Text(), "leaf");
    EXPECT_EQ(view->Items()->Item(1)->Data(), 42);
    // A deleted node reads empty and takes nothing.
    view->Items()->Delete(view->Items()->Item(1));
    run(QStringLiteral("n = %1\ncall SetClass(\"n\", \"TTreeNode\")\nn.Data = 7\nd = n.Data").arg(var("leaf")));
    EXPECT_EQ(var("d"), "");
}

TEST_F(ScriptClasses, MemberListsShowPropertiesThenMembers)
{
    int count = 0;
    const QStringList strings = engine->properties().GetClassMemberList("TStrings", count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(strings.mid(strings.size() - 3), (QStringList{"Text : String", "Clear()", "Add(txt)"}));
    const QStringList panel = engine->properties().GetClassMemberList("TPanel", count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(panel.contains("Left : Integer")) << panel.join(", ").toStdString();
}

}  // namespace
}  // namespace zentra::test
