// The property bridge on the application's classes: "_app" reaches the application
// object, CreateObject makes registered classes whose properties scripts set, queries
// show their SQL and rows, and freed objects are no longer reachable.

#include "builtins/script_classes.h"
#include "forms/shape_chart.h"
#include "forms/shape_instrument.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/component.h"
#include "platform/ui/grids.h"
#include "script/property_bridge.h"
#include "tests/builtins/builtins_fixture.h"

namespace zentra::test {
namespace {

// Adds the application's script classes to the engine of the base fixture. They are built on that
// engine, so they are set up after it and taken down before it.
class ScriptClasses : public BuiltinsFixture {
protected:
    void SetUp() override
    {
        BuiltinsFixture::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function. Without
        // this check the next lines would go on to use an engine that may not have been made.
        if (HasFatalFailure() || IsSkipped())
            return;
        classes = std::make_unique<TScriptClasses>(*engine);
        RegisterScriptClasses(*engine, app, *classes);
    }
    void TearDown() override
    {
        // The last script goes first, then the classes, and the base fixture comes last because
        // the classes were constructed on its engine. Both resets do no harm when the pointer is
        // already empty, as after an early return from SetUp.
        procedure.reset();
        classes.reset();
        BuiltinsFixture::TearDown();
    }
    std::unique_ptr<TScriptClasses> classes;
};

// The change is checked from both sides: the script reads back 45, and the setting in the C++
// object holds 45 too.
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
    // Asking for a TDAppl does not make a second application: the handle is the one _app gives.
    EXPECT_EQ(var("same"), var("h"));
}

TEST_F(ScriptClasses, CreatedControlsTakeTheirProperties)
{
    // SetClass takes the variable's name as a string, not its value, and ties that variable to a
    // class before its properties are used.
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
    // The unknown class TNope is part of this script too, so a count of 0 shows that it is
    // answered by the value -1 and not by an error.
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("c"), "clRed");
    EXPECT_EQ(var("w"), "120");
    EXPECT_EQ(var("n"), "P1");
    // The script never sets the font size, so this is the value a new panel starts with.
    EXPECT_EQ(var("s"), "8");
    // Each added line ends in a carriage return and line feed, the last one included.
    EXPECT_EQ(var("x"), "one\r\ntwo\r\n");
    EXPECT_EQ(var("nope"), "-1");
}

// The query is opened by setting Active, and its handle also works with the table functions:
// TFirst and TGetFld take q directly.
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
    // The single error must come from TRecordCount on the last line, after CloseApplTable has
    // freed the query. The next check looks for the query's handle in the message.
    EXPECT_EQ(RunState().ErrorCount, 1);  // the freed query
    EXPECT_TRUE(RunState().LastError.contains(var("q"))) << RunState().LastError.toStdString();
}

TEST_F(ScriptClasses, AFreedComponentIsNoLongerReachable)
{
    run(QStringLiteral(R"(p = CreateObject("TPanel", "P1", 0, 0)
l = CreateObject("TLabel", "L1", p, p)
call SetClass("l", "TLabel")
l.Caption = "x")"));
    // The handle's text is kept on its own, so it can be looked up both before and after the
    // object is gone.
    const QString label = var("l");
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    ASSERT_TRUE(engine->objects().Lookup(label, object, cls));
    // No script command is involved here: deleting the object must by itself take its handle away.
    // The void pointer goes back through TObject first, the type it is treated as throughout these
    // tests, before it is narrowed to TComponent.
    delete static_cast<TComponent*>(static_cast<TObject*>(object));
    EXPECT_FALSE(engine->objects().Lookup(label, object, cls));
}

// A parent of 0 makes a top-level node, and a node's handle makes a child of it. The parent 987654
// names no node.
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
    // With no node selected, the property reads as the handle 0.
    EXPECT_EQ(var("sel"), "0");
    EXPECT_EQ(var("bad"), "");  // a read that fails is empty
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    ASSERT_TRUE(engine->objects().Lookup(var("t"), object, cls));
    auto* view = dynamic_cast<TTreeView*>(static_cast<TObject*>(object));
    ASSERT_TRUE(view);
    // Two nodes, not three: the AddChild with an unknown parent added nothing. Item 0 is the root
    // and item 1 the leaf.
    ASSERT_EQ(view->Items()->Count(), 2);
    EXPECT_EQ(view->Items()->Item(1)->Text(), "leaf");
    EXPECT_EQ(view->Items()->Item(1)->Data(), 42);
    // A deleted node reads empty and takes nothing.
    view->Items()->Delete(view->Items()->Item(1));
    // The old handle is written into a new script as a plain number, so n still holds it although
    // its node has been deleted. The 7 is not kept: the read after it is empty.
    run(QStringLiteral("n = %1\ncall SetClass(\"n\", \"TTreeNode\")\nn.Data = 7\nd = n.Data").arg(var("leaf")));
    EXPECT_EQ(var("d"), "");
}

// Each chart, series, gauge and setting class a script names is made, and so are the Excel
// application and a data set's field; a name outside the list makes nothing.
TEST_F(ScriptClasses, ChartAndGaugeClassesAreCreatable)
{
    // The argument lists differ on purpose: some classes get a name and two more values, some only
    // an owner of 0, and some nothing but the class name.
    const struct {
        const char* line;
        bool made;
    } cases[] = {
        {"CreateObject(\"TChart\", \"C1\", 0, 0)", true},
        {"CreateObject(\"TAbLED\", \"L1\", 0, 0)", true},
        {"CreateObject(\"TAbCompass\", \"K1\", 0, 0)", true},
        {"CreateObject(\"TAb120Meter\", \"M1\", 0, 0)", true},
        {"CreateObject(\"TStringGrid1\", \"G1\", 0, 0)", true},
        {"CreateObject(\"TBarSeries\", \"S1\", 0)", true},
        {"CreateObject(\"TLineSeries\", \"S2\", 0)", true},
        {"CreateObject(\"TPieSeries\", 0)", true},
        {"CreateObject(\"TGanttSeries\", 0)", true},
        {"CreateObject(\"TChartWall\", 0)", true},
        {"CreateObject(\"TChartAxis\", 0)", true},
        {"CreateObject(\"TChartDepthAxis\", 0)", true},
        {"CreateObject(\"TChartTitle\", 0)", true},
        {"CreateObject(\"TChartLegend\", 0)", true},
        {"CreateObject(\"TSeriesMarks\", 0)", true},
        {"CreateObject(\"TChartValueList\", 0)", true},
        {"CreateObject(\"TChartPen\")", true},
        {"CreateObject(\"TArrowSettings\")", true},
        {"CreateObject(\"TMinMax\")", true},
        {"CreateObject(\"TScaleSettings\")", true},
        {"CreateObject(\"TSectorSettings\")", true},
        {"CreateObject(\"TSignalSettings\")", true},
        {"CreateObject(\"TDataSource\", 0)", true},
        {"CreateObject(\"TExcelApplication\")", true},
        {"CreateObject(\"TField\", 0)", true},
        {"CreateObject(\"TWorkbook\")", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        run(QStringLiteral("h = ") + QLatin1String(c.line));
        // This holds for the refused class as well: TWorkbook gives -1 without raising an error.
        EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
        if (!c.made) {
            EXPECT_EQ(var("h"), "-1");
            // Nothing was made, so there is no handle to look up.
            continue;
        }
        void* object = nullptr;
        const ScriptClass* cls = nullptr;
        ASSERT_TRUE(engine->objects().Lookup(var("h"), object, cls)) << var("h").toStdString();
        // Takes the text between the first two quotation marks: CreateObject("TChart", "C1", 0, 0)
        // gives TChart. The object must be registered under the very name the script asked for.
        const QString name = QString::fromLatin1(c.line).section(u'"', 1, 1);
        EXPECT_EQ(cls->name, name);
    }
}

// Series hand their points to the chart that owns it, which draws the kind of the first
// series; each point's index comes back. Gauges show the value a script sets.
TEST_F(ScriptClasses, SeriesFillTheirChartAndGaugesShowTheirValue)
{
    // Each series is given its chart as owner, and the points are then checked on the chart. The
    // axis takes its two limits in one call, and they are read back one by one.
    run(QStringLiteral(R"(c = CreateObject("TChart", "C1", 0, 0)
s = CreateObject("TBarSeries", "Sales", c)
call SetClass("s", "TBarSeries")
i0 = s.AddBar(12.5, "Jan", "clRed")
i1 = s.AddXY(2, 30, "")
a = CreateObject("TChartAxis", c)
call SetClass("a", "TChartAxis")
x = a.SetMinMax(0, 50)
lo = a.Minimum
hi = a.Maximum
p = CreateObject("TChart", "C2", 0, 0)
ps = CreateObject("TPieSeries", p)
call SetClass("ps", "TPieSeries")
j = ps.Add(40, "North; East", "clBlue")
g = CreateObject("TChart", "C3", 0, 0)
gs = CreateObject("TGanttSeries", g)
call SetClass("gs", "TGanttSeries")
k = gs.AddGanttColor(3, 8, 0, "Build", "clGreen")
m = CreateObject("TAb120Meter", "M1", 0, 0)
call SetClass("m", "TAb120Meter")
m.Value = 75
v = m.Value
led = CreateObject("TAbLED", "L1", 0, 0)
call SetClass("led", "TAbLED")
led.Checked = "True"
lit = led.Checked
grid = CreateObject("TStringGrid1", "G1", 0, 0)
call SetClass("grid", "TStringGrid1")
y = grid.SetCell(1, 2, "cell")
cell = grid.GetCell(1, 2)
z = grid.ColWidths(1, 90))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    // A point's index counts from 0 within its chart: the two bars give 0 and 1, and the first
    // point of each other chart gives 0 again.
    EXPECT_EQ(var("i0"), "0");
    EXPECT_EQ(var("i1"), "1");
    EXPECT_EQ(var("lo"), "0");
    EXPECT_EQ(var("hi"), "50");
    EXPECT_EQ(var("j"), "0");
    EXPECT_EQ(var("k"), "0");
    EXPECT_EQ(var("v"), "75");
    EXPECT_EQ(var("lit"), "True");
    EXPECT_EQ(var("cell"), "cell");
    // Turns a script variable into the object behind its handle. A lambda that returns a value
    // cannot use ASSERT_TRUE, so a failed lookup is only noted here; a pointer left null makes the
    // cast at the call give null, and the ASSERT_TRUE there ends the test.
    const auto object = [this](const char* name) {
        void* o = nullptr;
        const ScriptClass* cls = nullptr;
        EXPECT_TRUE(engine->objects().Lookup(var(name), o, cls)) << name;
        return static_cast<TObject*>(o);
    };
    auto* bars = dynamic_cast<TChart1*>(object("c"));
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->Kind(), TChartKind::Bar);
    // The points are read back from the chart's text, so this covers how a series writes them as
    // well as how they are parsed.
    const std::vector<TChartPoint> points = ChartPointsOf(bars->Text(), TChartKind::Bar);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].label, "Jan");
    EXPECT_EQ(points[0].value, 12.5);
    // The second bar was added by AddXY(2, 30, "") with an empty label, so its X value, 2, stands
    // in as the label.
    EXPECT_EQ(points[1].label, "2");
    EXPECT_EQ(points[1].value, 30);
    auto* pie = dynamic_cast<TChart1*>(object("p"));
    ASSERT_TRUE(pie);
    EXPECT_EQ(pie->Kind(), TChartKind::Pie);
    ASSERT_EQ(ChartPointsOf(pie->Text(), TChartKind::Pie).size(), 1u);  // the label's ";" kept it one slice
    auto* gantt = dynamic_cast<TChart1*>(object("g"));
    ASSERT_TRUE(gantt);
    const std::vector<TChartPoint> bar = ChartPointsOf(gantt->Text(), TChartKind::Gantt);
    ASSERT_EQ(bar.size(), 1u);
    // AddGanttColor(3, 8, ...) keeps its first two numbers as they are: the start is 3 and the
    // value is 8, not the difference of 5.
    EXPECT_EQ(bar[0].start, 3);
    EXPECT_EQ(bar[0].value, 8);
    auto* meter = dynamic_cast<TInstrument1*>(object("m"));
    ASSERT_TRUE(meter);
    EXPECT_EQ(meter->Value(), 75);
    auto* grid = dynamic_cast<TStringGrid*>(object("grid"));
    ASSERT_TRUE(grid);
    // ColWidths called with two arguments sets the width: column 1 becomes 90.
    EXPECT_EQ(grid->ColWidths(1), 90);
}

// The count covers only the members at the end of the list, not the properties before them.
TEST_F(ScriptClasses, MemberListsShowPropertiesThenMembers)
{
    int count = 0;
    const QStringList strings = engine->properties().GetClassMemberList("TStrings", count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(strings.mid(strings.size() - 3), (QStringList{"Text : String", "Clear()", "Add(txt)"}));
    const QStringList panel = engine->properties().GetClassMemberList("TPanel", count);
    // The same variable held 3 from the call before, so the 0 shows that it is written even when a
    // class has no members of its own. The list is still not empty, since it has properties such
    // as Left.
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(panel.contains("Left : Integer")) << panel.join(", ").toStdString();
}

// A pen, brush or font made without an owner keeps what a script sets on it, and belongs
// to the classes: once they go, its handle names nothing.
TEST_F(ScriptClasses, PensBrushesAndFontsWithoutAnOwner)
{
    // A class may come up twice with different properties; each row makes a new object, so no
    // value carries over from the row before.
    const struct {
        const char* cls;
        const char* property;
        const char* value;
    } cases[] = {
        {"TPen", "Color", "clRed"},       {"TPen", "Width", "3"},  {"TBrush", "Color", "clBlue"},
        {"TBrush", "Style", "bsCross"},   {"TFont", "Size", "14"}, {"TFont", "Name", "Courier"},
        {"TChartPen", "Color", "clLime"},
    };
    QStringList handles;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.property);
        // %1 appears twice and both take the class. The row for TPen and Width gives h =
        // CreateObject("TPen"), then SetClass, h.Width = "3" and v = h.Width, so v must read 3.
        run(QStringLiteral("h = CreateObject(\"%1\")\ncall SetClass(\"h\", \"%1\")\nh.%2 = \"%3\"\nv = h.%2")
                .arg(QLatin1String(c.cls), QLatin1String(c.property), QLatin1String(c.value)));
        EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
        EXPECT_EQ(var("v"), QLatin1String(c.value));
        void* object = nullptr;
        const ScriptClass* cls = nullptr;
        ASSERT_TRUE(engine->objects().Lookup(var("h"), object, cls)) << var("h").toStdString();
        EXPECT_EQ(cls->name, QLatin1String(c.cls));
        // The next round overwrites h, so the handles are collected here for the check after the
        // classes are gone.
        handles << var("h");
    }
    // The same order as in TearDown, done early because the engine must still be there to answer
    // the lookups below.
    procedure.reset();
    classes.reset();
    for (const QString& handle : handles) {
        void* object = nullptr;
        const ScriptClass* cls = nullptr;
        EXPECT_FALSE(engine->objects().Lookup(handle, object, cls)) << handle.toStdString();
    }
}

}  // namespace
}  // namespace zentra::test
