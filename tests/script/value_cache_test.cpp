// The evaluator keeps a plan per expression and a number beside each whole-number value;
// these tests hold their results to the texts the plain token walk gives.

#include "script_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

// Runs a text and gives the values (and type codes) of the named variables. With trace
// the run writes each grammar level, which makes the evaluator walk every expression.
QStringList runAndRead(const QString& text, const QStringList& names, bool trace,
                       const ScriptFormatSettings* fs = nullptr)
{
    ScriptFixture f;
    if (fs)
        f.host.setFormatSettings(*fs);
    f.host.files[QStringLiteral("inc")] = {QStringLiteral("proc Inc(n)"), QStringLiteral("n = n + 1"),
                                           QStringLiteral("end")};
    auto p = f.compile((trace ? QStringLiteral("start_trace\n") : QString()) + text);
    p->ExecLine(nullptr);
    QStringList out;
    for (const QString& name : names) {
        QString v;
        int tc = 0;
        p->GetVar(name, v, tc, 0);
        out.append(name + u'=' + v + u'/' + QString::number(tc));
    }
    return out;
}

TEST(ValueCache, PlansGiveWhatTheWalkGives)
{
    const char* const expressions[] = {
        "1 + 2 * 3",
        "-(4 - 9)",
        "- -3",
        "+7",
        "(1 + 2",
        "(1 + 2] * 3",
        "2 ^ 3 ^ 2",
        "x + 1",
        "x * y",
        "-x",
        "x / 4",
        "x % 4",
        "q + 1",
        "a[2] + a[3]",
        "a[x - 10] * 2",
        "a[b[9]]",
        "a[",
        "\"abc\" < s",
        "s = \"abc\"",
        "x < \"9\"",
        "x = \"12\"",
        "\"007\" + 1",
        "z + 1",
        "m + 0",
        "z",
        "m",
        "\"01/02/2024\" > \"31/01/2024\"",
        "True + x",
        "len(s) + 1",
        "1 + len(s) * 2",
        "a[len(s)]",
        "x and 1",
        "0.1 + 0.2",
        "999999999999999 + 1",
        "1000000 * 1000000 * 1000",
        "f / 3",
        "f * 3",
        "x <> y",
        ") 5",
        "x y",
        "",
    };
    QString text = QStringLiteral("x = 12\ny = 3\ns = \"abc\"\nq = \"a1\"\nz = \"007\"\nm = \"-0\"\nf = 7 / 2\n"
                                  "a[2] = 5\na[3] = \"6\"\nb[1] = 0\n");
    QStringList all;
    for (const char* e : expressions)
        all.append(QString::fromUtf8(e));
    // A long chain of operators (the line's limit is 2000 characters).
    all.append(QStringList(QList<QString>(600, QStringLiteral("x"))).join(u'-'));
    QStringList names;
    int n = 0;
    for (const QString& e : all) {
        const QString name = QStringLiteral("r%1").arg(n++);
        text += name + QStringLiteral(" = ") + e + u'\n';
        names.append(name);
        // The same expression as an element index.
        const QString indexed = QStringLiteral("e%1").arg(n);
        text += indexed + QStringLiteral("[") + e + QStringLiteral("] = 1\n");
    }
    EXPECT_EQ(runAndRead(text, names, false), runAndRead(text, names, true));
    ScriptFormatSettings comma;
    comma.decimalSeparator = u',';
    EXPECT_EQ(runAndRead(text, names, false, &comma), runAndRead(text, names, true, &comma));
}

TEST(ValueCache, KeptNumberFollowsEveryChangeOfTheText)
{
    const QString text =
        QStringLiteral("x = 5\ny = x + 1\n"
                       "x = strcat(x, \"0\")\nz = x + 1\n"               // changed by a text function
                       "call setvar(\"x\", \"8\", 0)\nw = x + 1\n"       // changed by name
                       "call Inc(x)\nv = x + 1\n"                        // changed by reference
                       "for i = 1 to 3\ncall Inc(i)\nnext\nj = i + 0\n"  // a loop counter changed by reference
                       "t = strcat(\"n\", j)\n");
    const QStringList names = {QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w"),
                               QStringLiteral("v"), QStringLiteral("i"), QStringLiteral("t")};
    const QStringList got = runAndRead(text, names, false);
    EXPECT_EQ(got, (QStringList{QStringLiteral("y=6/6"), QStringLiteral("z=51/6"), QStringLiteral("w=9/6"),
                                QStringLiteral("v=10/6"), QStringLiteral("i=4/6"), QStringLiteral("t=n4/1")}));
    EXPECT_EQ(got, runAndRead(text, names, true));
}

TEST(ValueCache, ArrayElementsGrownAndRewritten)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("a[3] = 5\nb = a[3] + 1\na[10] = 1\nc = a[5] + 1\n"
                                      "call setvar(\"a\", \"x\", 3)\nd = strcat(a[3], \"!\")\ne = a[3] + 1\n"
                                      "for i = 1 to 20\na[i] = i * i\nnext\ng = a[20] - a[19]"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.var(*p, QStringLiteral("b")), QStringLiteral("6"));
    EXPECT_EQ(f.var(*p, QStringLiteral("c")), QStringLiteral("1"));
    EXPECT_EQ(f.var(*p, QStringLiteral("d")), QStringLiteral("x!"));
    EXPECT_EQ(f.var(*p, QStringLiteral("e")), QStringLiteral("1"));
    EXPECT_EQ(f.var(*p, QStringLiteral("g")), QStringLiteral("39"));
    // Texts kept only as numbers are written out for every reader of the variable.
    const TVar* a = p->FindVar(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Values.size(), 21);
    EXPECT_EQ(a->Values[12], QStringLiteral("144"));
    EXPECT_EQ(a->Values.texts().value(20), QStringLiteral("400"));
    EXPECT_EQ(QStringList(a->Values).value(5), QStringLiteral("25"));
}

TEST(ValueCache, NumbersWrittenOtherwiseKeepTheirText)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("x = \"007\"\ny = x + 1\na[x] = \"seven\"\nz = strcat(x, \"\")\n"
                                      "m = \"-0\"\nn = m + 0\nk = strcat(m, \"\")\nh = -0"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.var(*p, QStringLiteral("y")), QStringLiteral("8"));
    EXPECT_EQ(f.var(*p, QStringLiteral("a"), 7), QStringLiteral("seven"));
    EXPECT_EQ(f.var(*p, QStringLiteral("z")), QStringLiteral("007"));
    EXPECT_EQ(f.var(*p, QStringLiteral("n")), QStringLiteral("0"));
    EXPECT_EQ(f.var(*p, QStringLiteral("k")), QStringLiteral("-0"));
    EXPECT_EQ(f.var(*p, QStringLiteral("h")), QStringLiteral("0"));
}

TEST(ValueCache, CommaDecimalSeparator)
{
    ScriptFormatSettings fs;
    fs.decimalSeparator = u',';
    const QString text = QStringLiteral("x = 7 / 2\ny = x * 2\nz = \"2,5\" + 1\nw = 3\nv = w / 2\nu = v + v\n"
                                        "a[x * 2] = 1\nn = len(a)\nfor i = 1 to 2 step 0,5\nnext");
    const QStringList names = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"),
                               QStringLiteral("v"), QStringLiteral("u"), QStringLiteral("i")};
    const QStringList got = runAndRead(text, names, false, &fs);
    EXPECT_EQ(got.mid(0, 5), (QStringList{QStringLiteral("x=3,5/6"), QStringLiteral("y=7/6"), QStringLiteral("z=3,5/6"),
                                          QStringLiteral("v=1,5/6"), QStringLiteral("u=3/6")}));
    EXPECT_EQ(got, runAndRead(text, names, true, &fs));
}

// Fractions are kept as numbers beside texts not yet written: what a script sees stays the
// text FloatToStr writes with the settings of the operation, and a reader whose settings
// have another separator reads that text, not the number.
TEST(ValueCache, FractionsKeepTheTextOfTheSettingsTheyWereMadeWith)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"x", "3.5"},                // made with "."
        {"s", "0.3"},                // 0.1 + 0.2 rounded to 15 digits
        {"d", "0.333333333333333"},  // one third rounded
        {"t", "0.999999999999999"},  // three times the rounded third
        {"big", "1E16"},             // too large for plain digits
        {"neg", "-2.25"},            //
        {"y", "1"},                  // "3.5" read with ",": no number
        {"z", "3.5"},                // the text as written
        {"w", "1"},                  // a copy read with ","
        {"v", "0,25"},               // made with ","
        {"u", "1"},                  // "0,25" read with "."
        {"k", "a0,25"},              //
        {"r", "4.5"},                // "." again: x reads as its number
        {"e", "0"},                  // an index "2.5" is no whole number: element 0
        {"p", "1.1"},                // a loop of fractional sums
    };
    ScriptFixture f;
    f.engine.commands().add(QStringLiteral("setsep"), [&f](CommandCall& call) {
        ScriptFormatSettings fs;
        fs.decimalSeparator = call.args.at(0).at(0);
        f.host.setFormatSettings(fs);
    });
    for (const bool trace : {false, true}) {
        f.host.setFormatSettings(ScriptFormatSettings{});
        auto p = f.compile((trace ? QStringLiteral("start_trace\n") : QString())
                           + QStringLiteral("x = 7 / 2\ns = 0.1 + 0.2\nd = 1 / 3\nt = d * 3\n"
                                            "big = 5000000000000000 * 2\nneg = 0 - 2.25\n"
                                            "call setsep(\",\")\ny = x + 1\nz = strcat(x, \"\")\nc = x\nw = c + 1\n"
                                            "v = 1 / 4\ncall setsep(\".\")\nu = v + 1\nk = strcat(\"a\", v)\n"
                                            "r = x + 1\nh = 5 / 2\na[h] = 7\ne = len(a)\n"
                                            "p = 0\nfor i = 1 to 11\np = p + 0.1\nnext"));
        p->ExecLine(nullptr);
        for (const Case& c : cases)
            EXPECT_EQ(f.var(*p, QString::fromLatin1(c.name)), QString::fromLatin1(c.expected))
                << c.name << (trace ? " (walked)" : "");
    }
}

}  // namespace
}  // namespace zentra
