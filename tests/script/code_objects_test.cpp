/*
 * Covers the engine's code object trees by three routes: script built-ins, the CodeObjects store
 * called directly, and an export that writes nodes as text through a translator's grammar. Each
 * test has its own fixture and so builds its nodes from nothing. A selection is kept apart from
 * the tree: Select records matches from any depth below a root, and Child then reads them by
 * position, so the latest Select on that root decides what Child returns.
 */
#include "script_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

// Aggregate initialisation follows the member order of GrammarElement, so the kind comes before
// the text, and the third member stays null.
GrammarElement el(const char* kind, const char* text)
{
    return GrammarElement{QString::fromLatin1(kind), QString::fromLatin1(text), nullptr};
}

TEST(CodeObjects, TreeBuiltAndQueriedFromScript)
{
    ScriptFixture f;
    // The tree's shape comes from AddChildCObj: root holds fn and fn holds st. Selecting "stmt"
    // from root therefore has to reach two levels down.
    auto p = f.compile(QStringLiteral("root = CreateCObjObject(0, 0, \"\", \"prog\")\n"
                                      "fn = CreateCObjObject(0, 0, \"\", \"func\")\n"
                                      "call AddChildCObj(0, root, fn)\n"
                                      "call AddVariableCObj(0, fn, \"name\", \"main\")\n"
                                      "st = CreateCObjObject(0, 0, \"\", \"stmt\")\n"
                                      "call AddChildCObj(0, fn, st)\n"
                                      "call AddVariableCObj(0, st, \"text\", \"x = 1\")\n"
                                      "n = SelectCObjChilds(0, root, \"stmt\", \"\", \"\", \"\")\n"
                                      "c0 = GetCObjChild(0, root, 0)\n"
                                      "c1 = GetCObjChild(0, root, 1)\n"
                                      "v = GetCObjValue(0, root, \"prog.func.name\")\n"
                                      "t = GetCObjValue(0, root, \"func.stmt.text\")"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.var(*p, QStringLiteral("n")), QStringLiteral("1"));
    EXPECT_EQ(f.var(*p, QStringLiteral("c0")), f.var(*p, QStringLiteral("st")));
    // With one match, position 0 gives st and position 1, past the end, gives 0 instead of an
    // error.
    EXPECT_EQ(f.var(*p, QStringLiteral("c1")), QStringLiteral("0"));
    // A value path may start at the root's own kind (prog.func.name) or at a child's
    // (func.stmt.text); its last part names the variable.
    EXPECT_EQ(f.var(*p, QStringLiteral("v")), QStringLiteral("main"));
    EXPECT_EQ(f.var(*p, QStringLiteral("t")), QStringLiteral("x = 1"));
}

TEST(CodeObjects, SelectionModes)
{
    ScriptFixture f;
    CodeObjects& s = f.engine.codeObjects();
    // Two branches end in the same kind, R-A-X and R-B-X, and x2 alone carries k, so the modes
    // must tell the X nodes apart by parent or by variable.
    const qint64 root = s.Create(QStringLiteral("R"));
    const qint64 a = s.Create(QStringLiteral("A"));
    const qint64 b = s.Create(QStringLiteral("B"));
    const qint64 x1 = s.Create(QStringLiteral("X"));
    const qint64 x2 = s.Create(QStringLiteral("X"));
    s.AddChild(root, a);
    s.AddChild(root, b);
    s.AddChild(a, x1);
    s.AddChild(b, x2);
    s.AddVariable(x2, QStringLiteral("k"), QStringLiteral("2"));
    EXPECT_EQ(s.Select(root, QString(), QStringLiteral("object_seir"), QStringLiteral("B.X"), QString()), 2);
    EXPECT_EQ(s.Child(root, 0), 0);  // x1's parent is no B: emptied, the count stays
    EXPECT_EQ(s.Child(root, 1), x2);
    EXPECT_EQ(s.Select(root, QString(), QStringLiteral("field_value"), QStringLiteral("B.X.k"), QStringLiteral("2")),
              1);
    // The path reaches k in x2, but the node selected is b, where the path starts. The next mode
    // likewise yields a, because x1 has no k.
    EXPECT_EQ(s.Child(root, 0), b);
    EXPECT_EQ(s.Select(root, QString(), QStringLiteral("no_field_exists"), QStringLiteral("A.X.k"), QString()), 1);
    EXPECT_EQ(s.Child(root, 0), a);
    s.Select(root, QString(), QString(), QString(), QString());
    const qint64 w = s.Create(QStringLiteral("W"));
    EXPECT_EQ(s.Select(w, QStringLiteral("X"), QStringLiteral("with_child_object"), QStringLiteral("Y"), QString()), 0);
    // Moving and deleting keep the indexes in order and free whole subtrees.
    s.Move(a, b);
    EXPECT_EQ(s.Node(root)->children, (std::vector<qint64>{a, b}));
    // Taken before a is deleted: the copy lists x1 itself, not a clone, so after Delete(a) it
    // still holds the handle of a freed node.
    const qint64 copy = s.CreateCopy(a, QStringLiteral("full"), QString());
    s.Delete(a);
    EXPECT_EQ(s.Node(x1), nullptr);
    EXPECT_EQ(s.Node(root)->children, std::vector<qint64>{b});
    // Deleting a closes the gap, so b's stored index drops from 1 to 0.
    EXPECT_EQ(s.Node(b)->index, 0);
    s.Delete(copy);  // its child was freed with its source: not freed twice
    EXPECT_EQ(s.Node(copy), nullptr);
}

TEST(CodeObjects, ExportThroughGrammarWithWrappingAndHook)
{
    ScriptFixture f;
    CodeObjects& s = f.engine.codeObjects();
    TTranslator x;
    x.quoteMode = QStringLiteral("DOUBLE");
    GrammarRule assign;
    assign.name = QStringLiteral("assign");
    assign.definition.elements = {el("get_defined_var", "name"), el("get_res_symbol", " = "),
                                  el("get_defined_var", "A_STRING"), el("command", "nl")};
    x.rules.push_back(assign);
    const qint64 root = s.Create(QStringLiteral("prog"));
    const char* const values[][2] = {
        {"x", "short"}, {"drop", "me"}, {"long", "one two three four five six seven eight"}};
    for (const auto& v : values) {
        const qint64 n = s.Create(QStringLiteral("assign"));
        s.AddChild(root, n);
        s.AddVariable(n, QStringLiteral("name"), QString::fromLatin1(v[0]));
        s.AddVariable(n, QStringLiteral("A_STRING"), QString::fromLatin1(v[1]));
    }
    // The hook sees the line's first token, here the node's name, and leaves the line out by
    // setting _drop_line.
    auto hook = f.compile(QStringLiteral("if _first_token = \"drop\" then\n_drop_line = 1\nendif"));
    x.hook = hook.get();
    x.maxWidth = 20;
    const qint64 xh = s.RegisterTranslator(&x);
    auto p = f.compile(
        QStringLiteral("n = SelectCObjChilds(0, %1, \"assign\", \"\", \"\", \"\")\ncall ExportCObjChilds(%2, %1)")
            .arg(root)
            .arg(xh));
    p->ExecLine(nullptr);
    QStringList texts;
    std::vector<int> indents;
    for (const TOutLine& l : x.lines) {
        if (l.text.isEmpty())
            continue;
        texts.append(l.text);
        indents.push_back(l.indent);
    }
    // 48 characters at width 20: two pieces, each running on through the next blank
    // after its 20 characters; the second one reaches the end of the text.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("x = \"short\""), QStringLiteral("long = \"one two three "),
                                  QStringLiteral("four five six seven eight\"")}));
    EXPECT_EQ(indents, (std::vector<int>{0, 0, 1}));
    // The engine knows x by address, and x is destroyed before f because locals die in reverse
    // order, so the registration has to end here.
    f.engine.objects().Unregister(&x);
}

}  // namespace
}  // namespace zentra
