// The rule tools' parts that need no server: the language's tree and colours, the phrase
// picker, the rule list's operations, the phrase dialog's layout and quoting, the printed
// rules (to PDF, read back with pdftotext) and the generated expert source (golden).

#include "tests/script/script_fixture.h"
#include "workflow/rules/agent_language.h"
#include "workflow/rules/agent_source.h"
#include "workflow/rules/expert_rules.h"
#include "workflow/rules/phrase_colouring.h"
#include "workflow/rules/phrase_insertion.h"
#include "workflow/rules/rule_report.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextFragment>

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// The texts go through fromUtf8 because some of them are Greek. The key is not set here; a test
// that follows keys through an insertion assigns them itself.
AgentPhrase phrase(int level, int kind, const char* text, const char* script)
{
    AgentPhrase p;
    p.level = level;
    p.kind = kind;
    p.text = QString::fromUtf8(text);
    p.script = QString::fromUtf8(script);
    return p;
}

// The demo's kind of language: headings, a condition of two placeholders, one of a
// variable and a word, a command, a Greek command, and a group heading.
AgentLanguage creditLanguage()
{
    AgentLanguage language;
    // Positions matter: tests address these phrases by index, such as phrases[1] for the "over"
    // condition. Two commands, one English and one Greek, share the script "answer = x1", so rules
    // worded in either language must come out as the same source.
    language.phrases = {
        phrase(0, 1, "Amounts", ""),
        phrase(1, 1, "the amount x1 is over x2", "x1 > x2"),
        phrase(1, 1, "the customer x1 is from x2", "x1 = x2"),
        phrase(0, 2, "Answers", ""),
        phrase(1, 2, "the answer is x1", "answer = x1"),
        phrase(1, 2, "η απάντηση είναι x1", "answer = x1"),
        phrase(1, 2, "*Several answers", ""),
    };
    return language;
}

// `order` is the nesting level, not a position: 0 is a top-level rule and 1 a rule inside the one
// before it. A rule's position is its place in the vector.
ExpertRule rule(int order, const char* name, const char* condition, const char* commands, const char* explanation,
                int index = -1)
{
    ExpertRule r;
    r.order = order;
    r.name = QString::fromUtf8(name);
    r.condition = QString::fromUtf8(condition);
    r.commands = QString::fromUtf8(commands);
    r.explanation = QString::fromUtf8(explanation);
    r.index = index;
    return r;
}

// Four rules at levels 0, 1, 1, 0, so the first encloses the next two. Their texts mix "\r\n" and
// "\n" breaks, trailing "και" joints, an "η" between two conditions and a line after an empty one,
// which together exercise the source generator's handling of lines.
ExpertRules creditExpert()
{
    ExpertRules expert;
    expert.expert.code = QStringLiteral("DEMO_CREDIT");
    expert.expert.description = QStringLiteral("Credit check of an order");
    expert.expert.inputs[0] = QStringLiteral("_amount");
    expert.expert.inputDescriptions[0] = QStringLiteral("the order's amount");
    // Slot 1 stays empty on purpose. An input keeps its slot's number, so slot 2 is read as
    // __params[3] in the generated source, while the report lists the two inputs on consecutive
    // lines.
    expert.expert.inputs[2] = QStringLiteral("_country");
    expert.expert.inputDescriptions[2] = QStringLiteral("the customer's country");
    expert.rules = {
        rule(0, "Large orders",
             "( the amount _amount is over 1000 ) και\r\n( the customer _country is from Greece ) και",
             "the answer is \"review\" και", "the amount _amount needs a look from _country", 0),
        rule(1, "Very large", "( the amount _amount is over 5000 ) η ( the amount _amount is over 9000 )",
             "η απάντηση είναι \"refuse\" και\nanswer2 = 1", "", 1),
        rule(1, "Abroad", "( the customer _country is from Cyprus )", "the answer is \"ship\"", "", 2),
        rule(0, "Small orders", "_amount <= 1000\n\nignored after the empty line", "the answer is \"accept\"",
             "a \"plain\" order", 3),
    };
    return expert;
}

TEST(AgentLanguage, TheTreeHangsEachPhraseUnderTheLastOneALevelAbove)
{
    std::vector<AgentPhrase> phrases;
    for (int level : {0, 1, 1, 2, 0, 3, 5})
        phrases.push_back(phrase(level, 1, "p", ""));
    // The level-3 phrase has no level-2 node after the second top one: it hangs under the
    // last level-2 node made, wherever it is; level 5 gets no node.
    EXPECT_EQ(PhraseTreeParents(phrases), (std::vector<int>{-1, 0, 0, 2, -1, 3, -2}));
}

TEST(AgentLanguage, ListingKeepsAKindAndWritesDeeperPhrasesWithTheirScript)
{
    const AgentLanguage language = creditLanguage();
    // With true the scripts are left off and so is the heading "Amounts", although it is of the
    // condition kind as well.
    EXPECT_EQ(language.ListPhrases(kConditionPhrase, true),
              (QStringList{"the amount x1 is over x2", "the customer x1 is from x2"}));
    // With false the headings stay, bare, and each phrase below them carries its script after
    // "_is_". The starred group heading "*Several answers" is left out of the list.
    EXPECT_EQ(
        language.ListPhrases(kEveryPhraseKind, false),
        (QStringList{"Amounts", "the amount x1 is over x2   _is_   x1 > x2",
                     "the customer x1 is from x2   _is_   x1 = x2", "Answers", "the answer is x1   _is_   answer = x1",
                     QString::fromUtf8("η απάντηση είναι x1   _is_   answer = x1")}));
}

TEST(AgentLanguage, ANewPhraseMovesWholeSoTheOthersKeepTheirKeys)
{
    AgentLanguage language = creditLanguage();
    // Distinct keys on the two neighbours show which phrase ended up where; left empty, a key that
    // stayed at its old index would go unnoticed.
    language.phrases[1].key = QStringLiteral("11");
    language.phrases[2].key = QStringLiteral("12");
    // The result is the new phrase's index. The phrase that was at 2 is now at 3 and must have
    // taken its key "12" and its kind along.
    EXPECT_EQ(language.InsertPhrase(1, 1), 2);
    EXPECT_EQ(language.phrases[2].text, "New Expression");
    EXPECT_TRUE(language.phrases[2].key.isEmpty());
    EXPECT_EQ(language.phrases[3].key, "12");
    EXPECT_EQ(language.phrases[3].kind, kConditionPhrase);
}

// The colour each character ends up with, as a letter (R red, B blue, G green, T teal,
// "." plain), the spans laid in order as the editor lays them.
QString colourMap(const QString& text, bool script)
{
    // One letter per UTF-16 unit, the unit in which the spans give their start and length.
    QString map(text.size(), u'.');
    for (const ColouredSpan& span : PhraseColouring(text, script)) {
        // A colour outside the four known ones becomes "?", which no expected map contains, so it
        // fails the comparison.
        const QChar letter = span.colour == QColor(Qt::red)         ? u'R'
                             : span.colour == QColor(Qt::blue)      ? u'B'
                             : span.colour == QColor(Qt::darkGreen) ? u'G'
                             : span.colour == QColor(Qt::darkCyan)  ? u'T'
                                                                    : u'?';
        // A later span overwrites an earlier one, so the order of the spans is part of what is
        // tested: an "=" inside a quoted text has to end up teal even if an operator span covered
        // it first.
        for (int i = span.start; i < span.start + span.length; ++i)
            map[i] = letter;
    }
    return map;
}

TEST(PhraseColours, PlaceholdersOperatorsJointsAndQuotedTexts)
{
    // Each map has one letter per character of its text. In "(x2 or order)" the brackets are at 0
    // and 12, x2 at 1 and 2, "or" at 4 and 5, and the word "order" stays plain. The last case, a
    // phrase's text, leaves its "=" plain, which a script would show in blue.
    const struct {
        const char* text;
        bool script;
        const char* colours;
    } cases[] = {
        {"x1 >= \"a=b\"", true, "RR.BB.TTTTT"},       // a quoted text is teal whatever it holds
        {"(x2 or order)", true, "GRR.GG......G"},     // "or" alone, not inside "order"
        {"x9<=x10 and", true, "RRBB....GGG"},         // x1 is no placeholder inside x10
        {"over x2 = \"x\"", false, ".....RR...TTT"},  // a phrase's text: placeholders and quotes
    };
    for (const auto& c : cases)
        EXPECT_EQ(colourMap(QString::fromUtf8(c.text), c.script), QString::fromUtf8(c.colours)) << c.text;
}

TEST(PhrasePicker, MarkersMakeChildrenOfTheCurrentOrTheLastTopNode)
{
    const QStringList names{QString::fromUtf8("*Customers"),
                            QString::fromUtf8("the customer x1 _γινεται_"),
                            QString::fromUtf8("compound x1 _συνθετη_\t "),
                            QString::fromUtf8("detail x2 _γινεται_"),
                            QStringLiteral("   "),
                            QStringLiteral("plain x1")};
    // The number is the parent's index in the result. "_γινεται_" hangs a phrase under the current
    // parent and "_συνθετη_" also makes it the parent of what follows, so "detail x2" goes under
    // 2. Markers and trailing blanks are cut off, a blank name gives no node, and an unmarked one
    // is a top node.
    EXPECT_EQ(PhrasePickerTree(names),
              (std::vector<PhraseTreeItem>{
                  {"*Customers", -1}, {"the customer x1", 0}, {"compound x1", 0}, {"detail x2", 2}, {"plain x1", -1}}));
}

// The steps build on one another: each index below refers to the list as the calls before it left
// it.
TEST(RuleList, NewRulesNestUnderTopRulesAndOnlyNewOnesAreDeleted)
{
    ExpertRules expert = creditExpert();
    ASSERT_TRUE(expert.NewRule(0));  // under a top-level rule: its child
    // ListLines indents a level-1 rule by two spaces. The new child goes right after its parent,
    // ahead of the children already there.
    EXPECT_EQ(expert.ListLines().mid(0, 3), (QStringList{"Large orders", "  New rule", "  Very large"}));
    EXPECT_EQ(expert.rules[1].link, 0);
    ASSERT_TRUE(expert.NewRule(3));  // under an indented rule: its sibling
    EXPECT_EQ(expert.ListLines().value(4), "  New rule");
    EXPECT_EQ(expert.rules[4].link, -1);

    EXPECT_FALSE(expert.DeleteRule(0));  // loaded from the database
    // This removes the second new rule, the one put after "Abroad", and leaves the four original
    // rules and the first new one.
    EXPECT_TRUE(expert.DeleteRule(4));
    EXPECT_EQ(expert.rules.size(), 5u);

    EXPECT_FALSE(expert.RuleUp(1));  // a level-1 rule under a level-0 one
    EXPECT_FALSE(expert.RuleUp(0));
    // "Very large" at 2 changes places with the new rule at 1, which the next line confirms.
    EXPECT_TRUE(expert.RuleUp(2));  // two level-1 rules
    EXPECT_EQ(expert.rules[1].name, "Very large");
    // Moving down does not compare levels as moving up does: "Abroad" at level 1 goes below "Small
    // orders" at level 0 and so becomes its child in the list.
    EXPECT_TRUE(expert.RuleDown(3));  // whatever the levels
    EXPECT_EQ(expert.ListLines(),
              (QStringList{"Large orders", "  Very large", "  New rule", "Small orders", "  Abroad"}));
    // The last rule has nothing below it to change places with.
    EXPECT_FALSE(expert.RuleDown(4));

    ExpertRules none;
    // With an empty list and -1 for no current rule, the new rule is a top-level one, listed
    // without indentation.
    ASSERT_TRUE(none.NewRule(-1));
    EXPECT_EQ(none.ListLines(), QStringList{"New rule"});
}

TEST(PhraseInsertion, BoxValuesAreQuotedByTheScriptsRules)
{
    // A value stays bare if the whole of it is a number, a "_" name or one quoted text. Anything
    // else is put in quotes with its inner quotes doubled, so say "hi" becomes "say ""hi""".
    // Starting like a name or a quoted text is not enough, a line break turns into a space, and an
    // empty box stays empty.
    const struct {
        const char* typed;
        const char* value;
    } cases[] = {
        {"10", "10"},
        {"-2.5", "-2.5"},
        {"_total", "_total"},
        {"\"as typed\"", "\"as typed\""},
        {"abc", "\"abc\""},
        {"Αθήνα", "\"Αθήνα\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"open", "\"\"\"open\""},
        {"\"a\" + call x()", "\"\"\"a\"\" + call x()\""},
        {"_x; call evil()", "\"_x; call evil()\""},
        {"two\nlines", "\"two lines\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhraseValue(QString::fromUtf8(c.typed)), QString::fromUtf8(c.value)) << c.typed;
}

TEST(PhraseInsertion, AFilledPhraseJoinsWithKaiAndGoesInAtTheCaret)
{
    const QString phrase = QStringLiteral("set x1 to x2 and x3");
    // A box left at its placeholder's name, or empty, keeps the placeholder.
    const QString filled = FillPhrase(phrase, {"10", "abc", "x3"});
    EXPECT_EQ(filled, "set 10 to \"abc\" and x3");
    // The list may be shorter than the placeholders: x3 has no value here and stays.
    EXPECT_EQ(FillPhrase(phrase, {"", "_v"}), "set x1 to _v and x3");
    // The joint "και" ends every joinable phrase here, but the brackets belong to conditions.
    // GroupPhrase adds the same brackets without the joint.
    EXPECT_EQ(JoinablePhrase(filled, RuleSection::Commands), QString::fromUtf8("set 10 to \"abc\" and x3 και"));
    EXPECT_EQ(JoinablePhrase(QStringLiteral("p"), RuleSection::Condition), QString::fromUtf8("( p ) και"));
    EXPECT_EQ(GroupPhrase(QStringLiteral("p"), RuleSection::Condition), "( p )");
    EXPECT_EQ(GroupPhrase(QStringLiteral("p"), RuleSection::Explanation), "p");

    // Offset 6 is the start of "last", just after "first" and its line break. The insertion adds
    // "new" and a break, four characters, hence the caret at 10, ready for the next phrase to
    // follow this one.
    const EditorText inserted = InsertPhraseLine(QStringLiteral("first\nlast"), 6, QStringLiteral("new"));
    EXPECT_EQ(inserted.text, "first\nnew\nlast");
    EXPECT_EQ(inserted.caret, 10);  // at the start of the line after it
}

TEST(PhraseInsertion, ARowHasALabelPerRunOfWordsAndABoxPerPlaceholder)
{
    test::ScriptFixture f;
    const QList<PhraseRowItem> row =
        LayoutPhraseRow(f.engine, QStringLiteral("the amount x1 is over x2 today"), 30, 10);
    // Label, box, label, box, label: x1 and x2 split the words into three runs.
    ASSERT_EQ(row.size(), 5);
    EXPECT_FALSE(row[0].box);
    EXPECT_EQ(row[0].text, " the amount");
    // The label runs from 15 to 70. The box that follows starts 5 further right, at 75, and 3
    // above the label's line.
    EXPECT_EQ(row[0].geometry, QRect(15, 30, 55, 0));
    EXPECT_TRUE(row[1].box);
    EXPECT_EQ(row[1].text, "x1");
    EXPECT_EQ(row[1].number, 1);
    EXPECT_EQ(row[1].geometry.topLeft(), QPoint(75, 27));
    EXPECT_EQ(row[2].geometry.topLeft(), QPoint(200, 30));  // after the box's right edge
    EXPECT_EQ(row[3].number, 2);
    EXPECT_EQ(row[4].text, " today");
    // For the dialog x9 does not count as a placeholder, although PhraseColouring paints it as
    // one.
    EXPECT_FALSE(HasPlaceholder(f.engine, QStringLiteral("no values x9 here")));
}

TEST(RuleReport, HeadingsInputsAndRulesIndentedByLevel)
{
    ExpertRules expert = creditExpert();
    // Raised to level 2 so that one rule has an indentation of its own: its twelve spaces before
    // "Αν " can be found without meeting another rule's line.
    expert.rules[2].order = 2;
    QTextDocument document;
    WriteRuleReport(expert, document);
    const QStringList lines = document.toPlainText().split(u'\n');
    // Matches a whole line, not a part of one, and gives -1 if there is none. Hence the assertion
    // below: -1 + 1 would quietly read the document's first line.
    const auto at = [&](const char* text) { return lines.indexOf(QString::fromUtf8(text)); };
    ASSERT_GE(at("Δεδομένα"), 0);
    EXPECT_EQ(lines.value(at("Δεδομένα") + 1), "\t_amount : the order's amount");
    EXPECT_EQ(lines.value(at("Δεδομένα") + 2), "\t_country : the customer's country");
    EXPECT_EQ(lines.value(at("Περιγραφή") + 1), "\tCredit check of an order");
    const qsizetype deep = lines.indexOf(QString(12, u' ') + QString::fromUtf8("Αν "));
    ASSERT_GE(deep, 0) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.value(deep + 1),
              QString(12, u' ') + u'\t' + QStringLiteral("( the customer _country is from Cyprus )"));
    // Each line after the first of a section: a tab and the rule's indentation.
    EXPECT_EQ(lines.value(at("Οταν ") + 2), QString::fromUtf8("\t( the customer _country is from Greece ) και"));
    // The keywords red, the quoted texts teal.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().startsWith(QString::fromUtf8("Τότε"))) {
            EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
            break;
        }
    }
    // Text fragments split where the format changes, so a quoted text with a colour of its own is
    // a fragment by itself and can be compared whole.
    bool tealQuote = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text() == u"\"review\"")
                tealQuote = it.fragment().charFormat().foreground().color() == QColor(Qt::darkCyan);
    EXPECT_TRUE(tealQuote);

    // Without inputs the rules' heading follows straight on.
    ExpertRules bare;
    bare.expert.code = QStringLiteral("BARE");
    QTextDocument plain;
    WriteRuleReport(bare, plain);
    const QStringList bareLines = plain.toPlainText().split(u'\n');
    const qsizetype data = bareLines.indexOf(QString::fromUtf8("Δεδομένα"));
    ASSERT_GE(data, 0);
    // value() also gives an empty string past the end of the list; the heading expected at data +
    // 2 proves that this blank line really exists.
    EXPECT_EQ(bareLines.value(data + 1), QString());
    EXPECT_EQ(bareLines.value(data + 2), QString::fromUtf8("Κανόνες λειτουργίας"));
}

TEST(RuleReport, PrintsToAPdfThatReadsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTextDocument document;
    WriteRuleReport(creditExpert(), document);
    const QString pdf = dir.filePath(QStringLiteral("rules.pdf"));
    PrintRuleReportToPdf(document, pdf);
    QProcess text;
    // Needs pdftotext on the machine. The final "-" sends the text to standard output, which is
    // read once the process has ended.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString read = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"DEMO_CREDIT", "Κανόνες λειτουργίας", "Οταν", "Τότε", "Επεξηγήσεις",
                                 "the answer is \"review\" και", "_amount : the order's amount"})
        EXPECT_TRUE(read.contains(QString::fromUtf8(expected))) << expected << "\n" << read.toStdString();
    // A folder that does not exist must raise an exception, not end in silence without a PDF.
    EXPECT_THROW(PrintRuleReportToPdf(document, dir.filePath(QStringLiteral("no/such/folder/x.pdf"))), std::exception);
}

TEST(ExpertSource, TheGeneratedSourceOfNestedRules)
{
    test::ScriptFixture f;
    const GeneratedSource source = GenerateAgentSource(f.engine, creditExpert(), creditLanguage());
    // The first twelve lines, up to the blank one before "start_action", describe the agent; the
    // test without rules skips them by that count. In the action code the two level-1 rules open
    // and close inside the first rule's "when", and its "endwhen" comes after theirs.
    const QStringList expected = {
        "{....................................AGENT INFO..............................................}",
        "",
        "start_agent_info",
        "   AgentName = \"DEMO_CREDIT\"",
        "   AgentDescr = \"Credit check of an order\"",
        "   AgentLanguage = \"\"",
        "   __timer_interval = 0  {....define (in seconds) the timer interval for the wake up}",
        "   __delete_on_termination = 0 {....1=the agent frees itself when terminates its task}",
        "end_agent_info",
        "",
        "{....................................ACTION CODE..............................................}",
        "",
        "start_action",
        "       _because = \"\"",
        "       _amount = __params[1]  ' ...the order's amount",
        "       _country = __params[3]  ' ...the customer's country",
        "",
        // Two condition lines joined by "και", the last one's joint dropped; explanation
        // variables as arguments of their own.
        "       when ( (   _amount > 1000) and  (   _country = \"Greece\")) do",
        "          answer = \"review\"",
        "          _because = strcatln(_because,\"the amount \",_amount,\" needs a look from \",_country,\"\")",
        // A line translates by its first matching phrase only; " η " is "or".
        "          when ( (   _amount > 5000) or ( the amount _amount is over 9000 ) ) do",
        "             answer = \"refuse\"",
        "             answer2 = 1",
        "          endwhen",
        "          when ( (   _country = \"Cyprus\") ) do",
        "             answer = \"ship\"",
        "          endwhen",
        "       endwhen",
        // No phrase matches: the line stays as written; a quote in an explanation doubled.
        "       when ( _amount <= 1000) do",
        "          answer = \"accept\"",
        "          _because = strcatln(_because,\"a \"\"plain\"\" order\")",
        "       endwhen",
        "",
        "end_action",
    };
    EXPECT_EQ(source.lines, expected) << source.Text().toStdString();
    // The tokens of phrase 1 as ListPhrases writes it with its script, "_is_" included, each
    // followed by ";".
    EXPECT_EQ(source.phraseTokens.value(1), "the;amount;x1;is;over;x2;_is_;x1;>;x2;");

    // Kept in the resources folder as the expert's script, with the phrases' tokens.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KeepGeneratedSource(source, QStringLiteral("DEMO_CREDIT"), dir.path());
    QFile kept(dir.filePath(QStringLiteral("DEMO_CREDIT.cd")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Splitting gives as many pieces as there are lines only if no line break follows the last
    // one.
    EXPECT_EQ(kept.readAll().split('\n').size(), expected.size());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("tok_temp.txt"))));
    // The expert's code becomes the file's name, so a code that leads out of the folder is
    // refused.
    EXPECT_THROW(KeepGeneratedSource(source, QStringLiteral("../DEMO_CREDIT"), dir.path()), std::exception);
}

TEST(ExpertSource, WithoutRulesOnlyTheInputsAreRead)
{
    test::ScriptFixture f;
    ExpertRules expert = creditExpert();
    expert.rules.clear();
    // Even with no rules the inputs are still assigned. The two blank lines are the one after the
    // inputs and the one before "end_action", with no "when" between them.
    const QStringList lines = GenerateAgentSource(f.engine, expert, creditLanguage()).lines;
    EXPECT_EQ(
        lines.mid(12),
        (QStringList{"start_action", "       _because = \"\"", "       _amount = __params[1]  ' ...the order's amount",
                     "       _country = __params[3]  ' ...the customer's country", "", "", "end_action"}));
}

}  // namespace
}  // namespace zentra
