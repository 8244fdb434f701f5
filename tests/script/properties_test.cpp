/*
 * Drives the script property layer against plain C++ structs, so no real widgets are needed.
 * Hand-built class descriptions pair property names with lambdas that read and write struct fields
 * through void pointers. The fixture registers those descriptions, then the objects, and scripts
 * reach the objects either by numeric handle or through _app. The tests go in through compiled
 * scripts or straight through the property bridge, then compare struct fields, script variables
 * and host messages with the expected text.
 */
#include "script_fixture.h"

#include "script/property_bridge.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

struct TestFont {
    qint64 size = 8;
};

struct TestPanel {
    qint64 left = 10;
    qint64 colour = 0xFFFFFF;
    QString caption;
    // Index into the value names listed for Align, so 2 means alBottom.
    qint64 align = 0;
    // Bit mask over the value names listed for Anchors: bit n stands for the name at index n, so
    // akLeft and akBottom give 1 + 8 = 9.
    qint64 anchors = 0;
    TestFont font;
    // Stands for whether an event handler is assigned; there is no handler to call.
    bool onClick = false;
    QStringList lines;
};

struct TestApp {
    qint64 fetchTimeout = 30;
};

// The cast is unchecked, so the pointer must really have come from a T. That holds as long as each
// object is registered with the description whose lambdas expect its struct.
template <typename T>
T* as(void* p)
{
    return static_cast<T*>(p);
}

// Builds the three class descriptions. A property entry gives name, kind, type name, value names,
// parameter text, getter and setter. The kind decides which PropValue field the lambdas use: i for
// numbers, colours, enums and sets, s for strings, object for classes and methods.
struct Classes {
    std::shared_ptr<ScriptClass> font = std::make_shared<ScriptClass>();
    std::shared_ptr<ScriptClass> panel = std::make_shared<ScriptClass>();
    std::shared_ptr<ScriptClass> app = std::make_shared<ScriptClass>();

    Classes()
    {
        font->name = QStringLiteral("TFont");
        font->properties.push_back({QStringLiteral("Size"),
                                    PropKind::Integer,
                                    QStringLiteral("Integer"),
                                    {},
                                    {},
                                    [](void* o) {
                                        PropValue v;
                                        v.i = as<TestFont>(o)->size;
                                        return v;
                                    },
                                    [](void* o, const PropValue& v) { as<TestFont>(o)->size = v.i; }});
        panel->name = QStringLiteral("TPanel");
        auto& p = panel->properties;
        p.push_back({QStringLiteral("Left"),
                     PropKind::Integer,
                     QStringLiteral("Integer"),
                     {},
                     {},
                     [](void* o) {
                         PropValue v;
                         v.i = as<TestPanel>(o)->left;
                         return v;
                     },
                     [](void* o, const PropValue& v) { as<TestPanel>(o)->left = v.i; }});
        p.push_back({QStringLiteral("Color"),
                     PropKind::Color,
                     QStringLiteral("TColor"),
                     {},
                     {},
                     [](void* o) {
                         PropValue v;
                         v.i = as<TestPanel>(o)->colour;
                         return v;
                     },
                     [](void* o, const PropValue& v) { as<TestPanel>(o)->colour = v.i; }});
        p.push_back({QStringLiteral("Caption"),
                     PropKind::String,
                     QStringLiteral("TCaption"),
                     {},
                     {},
                     [](void* o) {
                         PropValue v;
                         v.s = as<TestPanel>(o)->caption;
                         return v;
                     },
                     [](void* o, const PropValue& v) { as<TestPanel>(o)->caption = v.s; }});
        // The order of the names is the encoding: a name's position is the number kept in align,
        // so reordering them changes what a stored value means.
        p.push_back({QStringLiteral("Align"),
                     PropKind::Enum,
                     QStringLiteral("TAlign"),
                     {QStringLiteral("alNone"), QStringLiteral("alTop"), QStringLiteral("alBottom")},
                     {},
                     [](void* o) {
                         PropValue v;
                         v.i = as<TestPanel>(o)->align;
                         return v;
                     },
                     [](void* o, const PropValue& v) { as<TestPanel>(o)->align = v.i; }});
        p.push_back(
            {QStringLiteral("Anchors"),
             PropKind::Set,
             QStringLiteral("TAnchors"),
             {QStringLiteral("akLeft"), QStringLiteral("akTop"), QStringLiteral("akRight"), QStringLiteral("akBottom")},
             {},
             [](void* o) {
                 PropValue v;
                 v.i = as<TestPanel>(o)->anchors;
                 return v;
             },
             [](void* o, const PropValue& v) { as<TestPanel>(o)->anchors = v.i; }});
        p.push_back({QStringLiteral("Font"),
                     PropKind::Class,
                     QStringLiteral("TFont"),
                     {},
                     {},
                     [](void* o) {
                         PropValue v;
                         // Hands out the address of the font inside the panel, not a copy. It is
                         // the same pointer the fixture registers under TFont, which lets a path
                         // such as pnl.Font.Size go on from the panel to the font.
                         v.object = &as<TestPanel>(o)->font;
                         return v;
                     },
                     nullptr});
        p.push_back({QStringLiteral("OnClick"),
                     PropKind::Method,
                     QStringLiteral("TNotifyEvent"),
                     {},
                     QStringLiteral("(Sender: TObject)"),
                     [](void* o) {
                         PropValue v;
                         // Only null or not null carries meaning here. The panel's own address
                         // serves as the non-null mark for an assigned handler.
                         v.object = as<TestPanel>(o)->onClick ? o : nullptr;
                         return v;
                     },
                     nullptr});
        panel->members.push_back({QStringLiteral("Add"), QStringLiteral("Add(txt)"),
                                  [](void* o, const Arguments& a, void*&) {
                                      as<TestPanel>(o)->lines.append(a.at(0));
                                      return QString();
                                  },
                                  nullptr});
        // Text is the lines joined with "|", and writing splits at the same character, so a line
        // containing "|" comes back as two. Writing an empty text leaves one empty line, since
        // split keeps empty parts.
        panel->members.push_back(
            {QStringLiteral("Text"), QStringLiteral("Text : String"),
             [](void* o, const Arguments&, void*&) { return as<TestPanel>(o)->lines.join(u'|'); },
             [](void* o, const QString& v, const Arguments&) { as<TestPanel>(o)->lines = v.split(u'|'); }});
        app->name = QStringLiteral("TDAppl");
        app->properties.push_back({QStringLiteral("FetchTimeout"),
                                   PropKind::Integer,
                                   QStringLiteral("Integer"),
                                   {},
                                   {},
                                   [](void* o) {
                                       PropValue v;
                                       v.i = as<TestApp>(o)->fetchTimeout;
                                       return v;
                                   },
                                   [](void* o, const PropValue& v) { as<TestApp>(o)->fetchTimeout = v.i; }});
    }
};

// Holds the described objects by value and registers them by raw address, so they stay put for the
// fixture's life. The classes member keeps the descriptions alive behind the raw pointers passed
// to Register.
struct PropertyFixture : ScriptFixture {
    Classes classes;
    TestPanel panel;
    TestApp app;
    // The number a script stores in a variable to name the panel.
    qint64 handle = 0;
    PropertyFixture()
    {
        auto& r = engine.objects();
        r.RegisterClass(classes.panel);
        r.RegisterClass(classes.font);
        handle = r.Register(&panel, classes.panel.get());
        // The nested font is registered as an object of its own, with its own class, although it
        // lives inside the panel.
        r.Register(&panel.font, classes.font.get());
        r.SetApplication(&app, classes.app.get());
    }
};

TEST(Properties, AppPathsReadAndWrite)
{
    PropertyFixture f;
    auto p = f.compile(QStringLiteral("t = _app.FetchTimeout\ncall message(t)"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("30")});
    // The second argument is the whole path, including the _app prefix, and the value arrives as
    // text: "45" ends up as the number 45.
    f.engine.properties().SetMember(QStringLiteral("_app"), QStringLiteral("_app.FetchTimeout"), QStringLiteral("45"),
                                    Arguments());
    EXPECT_EQ(f.app.fetchTimeout, 45);
}

TEST(Properties, ObjectVariablesReachTheirObject)
{
    PropertyFixture f;
    // The variable first holds a bare handle, and SetClass then ties it to TPanel. The later lines
    // cover a property write, a colour by name, a nested object, method calls and a name TPanel
    // lacks.
    auto p =
        f.compile(QStringLiteral("pnl = %1\npnl.Caption = \"before\"\ncall SetClass(\"pnl\", \"TPanel\")\n"
                                 "pnl.Caption = \"hello\"\npnl.Color = \"clRed\"\nc = pnl.Color\ns = pnl.Font.Size\n"
                                 "call pnl.Add(\"one\")\ncall pnl.Add(\"two\")\nx = pnl.Text\nu = pnl.Nothing")
                      .arg(f.handle));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.panel.caption, QStringLiteral("hello"));
    // clRed is 0xFF because a TColor keeps red in its lowest byte. The initial 0xFFFFFF has to be
    // gone.
    EXPECT_EQ(f.panel.colour, 0xFF);
    EXPECT_EQ(f.var(*p, QStringLiteral("c")), QStringLiteral("clRed"));
    EXPECT_EQ(f.var(*p, QStringLiteral("s")), QStringLiteral("8"));
    EXPECT_EQ(f.var(*p, QStringLiteral("x")), QStringLiteral("one|two"));
    // An unknown member leaves the variable empty. The comparison does not tell a null QString
    // from an empty one.
    EXPECT_EQ(f.var(*p, QStringLiteral("u")), QString());
}

TEST(Properties, DeadHandlesAreScriptErrors)
{
    PropertyFixture f;
    // No object was registered under 999. Reading pnl.Left must record an error and still let the
    // next line send its message.
    auto p = f.compile(
        QStringLiteral("pnl = 999\ncall SetClass(\"pnl\", \"TPanel\")\nv = pnl.Left\ncall message(\"still running\")"));
    p->SetName(QStringLiteral("P"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("still running")});
    EXPECT_TRUE(RunState().LastError.contains(QStringLiteral("names no live object")));
    // Unregistering goes by address, and afterwards the old handle no longer resolves even though
    // the panel itself still exists.
    f.engine.objects().Unregister(&f.panel);
    void* o = nullptr;
    const ScriptClass* c = nullptr;
    EXPECT_FALSE(f.engine.objects().Lookup(QString::number(f.handle), o, c));
}

TEST(Properties, TextFormsByKind)
{
    PropertyFixture f;
    PropertyBridge& b = f.engine.properties();
    const ScriptClass& cls = *f.classes.panel;
    EXPECT_EQ(b.GetPropTextByName(&f.panel, cls, QStringLiteral("Anchors")), QStringLiteral("[]"));
    b.SetPropTextByName(&f.panel, cls, QStringLiteral("Anchors"), QStringLiteral("[akLeft, akBottom]"));
    // The set was written with a space after the comma and reads back without it.
    EXPECT_EQ(b.GetPropTextByName(&f.panel, cls, QStringLiteral("Anchors")), QStringLiteral("[akLeft,akBottom]"));
    b.SetPropTextByName(&f.panel, cls, QStringLiteral("Anchors"), QStringLiteral("[akLeft,akNowhere]"));
    // One unknown name rejects the whole set: akLeft alone would have given 1, but the mask stays
    // at 9.
    EXPECT_EQ(f.panel.anchors, 9);  // unchanged
    b.SetPropTextByName(&f.panel, cls, QStringLiteral("Anchors"), QStringLiteral("[ ]"));
    EXPECT_EQ(f.panel.anchors, 0);
    b.SetPropTextByName(&f.panel, cls, QStringLiteral("Align"), QStringLiteral("alBottom"));
    EXPECT_EQ(b.GetPropTextByName(&f.panel, cls, QStringLiteral("Align")), QStringLiteral("alBottom"));
    b.SetPropTextByName(&f.panel, cls, QStringLiteral("Left"), QStringLiteral("abc"));
    EXPECT_EQ(f.panel.left, 10);
    // Text that is no number leaves the field alone and is reported in the trace as name=value.
    EXPECT_TRUE(f.host.traces.last().endsWith(QStringLiteral("(Left=abc)")));
    EXPECT_EQ(b.GetPropTextByName(&f.panel, cls, QStringLiteral("OnClick")), QString());
    f.panel.onClick = true;
    // An assigned handler has no text form of its own, so it reads as a fixed marker, while an
    // unassigned one reads as empty.
    EXPECT_EQ(b.GetPropTextByName(&f.panel, cls, QStringLiteral("OnClick")), QStringLiteral("[Unknown]"));
    EXPECT_EQ(b.GetPropTextByName(&f.panel, cls, QStringLiteral("Missing")), QStringLiteral("[Access denied]"));
    f.panel.colour = 0x123456;
    // A colour without a name is written as "$" and eight hex digits, padded with zeros.
    EXPECT_EQ(b.GetPropTextByName(&f.panel, cls, QStringLiteral("Color")), QStringLiteral("$00123456"));
}

TEST(Properties, MemberListAndFactory)
{
    PropertyFixture f;
    int count = 0;
    const QStringList list = f.engine.properties().GetClassMemberList(QStringLiteral("TPanel"), count);
    EXPECT_EQ(list.value(0), QStringLiteral("Left : Integer"));
    EXPECT_TRUE(list.contains(QStringLiteral("OnClick(Sender: TObject)")));
    // The count covers the two entries of the members list, Add and Text, not the seven
    // properties. The returned list has properties first, so Left opens it and Text closes it.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list.last(), QStringLiteral("Text : String"));
    EXPECT_EQ(f.eval(QStringLiteral("CreateObject(\"TNothing\")")), QStringLiteral("-1"));
    // Asking for the application's class gives the handle of the application object already
    // registered, while an unknown class gives -1.
    EXPECT_EQ(f.eval(QStringLiteral("CreateObject(\"TDAppl\")")), QString::number(f.engine.objects().HandleOf(&f.app)));
}

}  // namespace
}  // namespace zentra
