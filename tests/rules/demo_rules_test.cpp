// The credit expert of the running demo (offscreen, in process), written by an analyst
// with the mouse and keys: "Experts › Credit rules" opens its rules editor; two rules are
// written with phrases picked from the tree (a Greek and an English one), their values
// typed into the phrase dialog; "Create Expert Agent" stores the rules through the server
// and makes the expert's agent from the generated source; asking the expert (AskExpert)
// answers by the rules; the print button's window prints the rules to a PDF, which reads
// back. Pictures of the editor, the dialog and the printed page are kept in the test
// output folder.

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "application/appl.h"
#include "platform/ui/menus.h"
#include "tests/support/demo_run.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_support.h"
#include "workflow/expert_answers.h"
#include "workflow/rules/phrase_dialog.h"
#include "workflow/rules/rule_print_window.h"
#include "workflow/rules/rules_editor.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zentra {
namespace {

using namespace test;

void picture(QWidget* window, const QString& name)
{
    EXPECT_TRUE(window->grab().save(outputFolder() + u'/' + name));
}

// The toolbar button of the action with that hint, clicked.
void clickTool(ExpertRulesEditor& editor, const QString& hint)
{
    QAction* action = editor.Action(hint);
    ASSERT_NE(action, nullptr) << hint.toStdString();
    QWidget* button = nullptr;
    for (QToolBar* bar : editor.findChildren<QToolBar*>())
        if (QWidget* w = bar->widgetForAction(action))
            button = w;
    ASSERT_NE(button, nullptr) << hint.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// A click into a field; its window active again first, as the window manager makes it
// once a dialog over it has closed.
void clickInto(QWidget* widget)
{
    widget->window()->activateWindow();
    QApplication::processEvents();
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    QTest::mouseClick(area ? area->viewport() : widget, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QApplication::processEvents();
}

// Replaces the text of a field by typing, as a person selects it all and types over it.
void typeOver(QWidget* field, const QString& text)
{
    test::screen::ClickAndSelectAll(field);
    test::screen::Type(field, text);
}

// Runs `work` on the first window of type T that becomes the active window from now on:
// the window manager's activation, not a guess at how long showing it takes, says when keys
// typed into it reach it. The returned object stops watching when it is destroyed.
template <typename T>
std::unique_ptr<QObject> onActivated(const std::function<void(T&)>& work)
{
    class Watch : public QObject {
    public:
        explicit Watch(std::function<void(T&)> work) : m_work(std::move(work)) { qApp->installEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = qobject_cast<QWidget*>(watched);
            if (m_work && event->type() == QEvent::WindowActivate && window && window->isWindow())
                if (T* found = dynamic_cast<T*>(window)) {
                    // After the activation has been delivered, inside the window's own loop.
                    QMetaObject::invokeMethod(
                        found, [work = std::move(m_work), found] { work(*found); }, Qt::QueuedConnection);
                    m_work = nullptr;
                }
            return false;
        }

    private:
        std::function<void(T&)> m_work;
    };
    return std::make_unique<Watch>(work);
}

QTreeWidgetItem* phraseItem(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The phrase double-clicked in the tree; once its dialog shows, `fill` works it.
void pickPhrase(ExpertRulesEditor& editor, const QString& text, const std::function<void(PhraseDialog&)>& fill)
{
    QTreeWidget* tree = editor.PhraseTree();
    QTreeWidgetItem* item = phraseItem(tree, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    bool filled = false;
    const auto watch = onActivated<PhraseDialog>([&](PhraseDialog& dialog) {
        filled = true;
        fill(dialog);
    });
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(filled) << text.toStdString();
}

// Types the values into the dialog's boxes, the Tab key going from one to the next, and
// accepts the phrase by its button.
std::function<void(PhraseDialog&)> typing(const QStringList& values, const QString& pictureName = {})
{
    return [values, pictureName](PhraseDialog& dialog) {
        const QList<QComboBox*>& boxes = dialog.Boxes(0);
        EXPECT_EQ(boxes.size(), values.size());
        EXPECT_TRUE(dialog.isActiveWindow());
        if (QWidget* first = boxes.value(0))
            test::screen::Click(first);
        for (int i = 0; i < values.size(); ++i) {
            // Each value goes where the keys go: the box the Tab key has reached. A failure
            // still accepts the dialog below, so that its loop ends and the test goes on.
            EXPECT_EQ(QApplication::focusWidget(), boxes.value(i)) << i;
            test::screen::Key(&dialog, Qt::Key_A, Qt::ControlModifier);
            test::screen::Type(&dialog, values.at(i));
            test::screen::Key(&dialog, Qt::Key_Tab);
        }
        if (!pictureName.isEmpty())
            picture(&dialog, pictureName);
        QTest::mouseClick(dialog.AcceptButton(), Qt::LeftButton);
    };
}

TEST(DemoRules, AnAnalystWritesTwoRulesMakesTheExpertAsksItAndPrintsTheRules)
{
    RunDemo("Rules-Demo-Pw-44", [](TDAppl& appl, DemoRun& run) {
        TMenuItem* item = menuItem(appl, {"Experts", "Credit rules"});
        ASSERT_NE(item, nullptr);
        item->Click();
        QApplication::processEvents();
        auto* editor = qobject_cast<QWidget*>([] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == u"ExpertRulesEditor" && w->isVisible())
                    return w;
            return static_cast<QWidget*>(nullptr);
        }());
        ASSERT_NE(editor, nullptr) << run.person->shown.join('\n').toStdString();
        auto& rules = *static_cast<ExpertRulesEditor*>(editor);
        EXPECT_EQ(rules.windowTitle(), "Business Expert : DEMO_CREDIT");
        ASSERT_EQ(rules.RuleList()->count(), 0);

        // The first rule: large orders are reviewed.
        clickTool(rules, "New Rule");
        ASSERT_EQ(rules.RuleList()->count(), 1);
        clickInto(rules.NameEdit());
        typeOver(rules.NameEdit(), "Large orders");
        clickInto(rules.Editor(RuleSection::Condition));
        // Only condition phrases are offered for a condition.
        EXPECT_EQ(rules.PhraseTree()->topLevelItemCount(), 4);
        EXPECT_EQ(phraseItem(rules.PhraseTree(), "the answer is x1"), nullptr);
        pickPhrase(rules, QString::fromUtf8("το ποσό x1 είναι πάνω από x2"),
                   typing({"_amount", "1000"}, "rules_phrase_dialog.png"));
        EXPECT_EQ(rules.Editor(RuleSection::Condition)->toPlainText(),
                  QString::fromUtf8("( το ποσό _amount είναι πάνω από 1000 ) και\n"));
        clickInto(rules.Editor(RuleSection::Commands));
        ASSERT_NE(phraseItem(rules.PhraseTree(), "the answer is x1"), nullptr);
        pickPhrase(rules, QString::fromUtf8("η απάντηση είναι x1"), typing({"review"}));
        EXPECT_EQ(rules.Editor(RuleSection::Commands)->toPlainText(),
                  QString::fromUtf8("η απάντηση είναι \"review\" και\n"));
        clickInto(rules.Editor(RuleSection::Explanation));
        QTest::keyClicks(rules.Editor(RuleSection::Explanation), "an amount of _amount is large");

        // The second, under it: very large orders from abroad are refused.
        clickTool(rules, "New Rule");
        ASSERT_EQ(rules.RuleList()->count(), 2);
        EXPECT_EQ(rules.RuleList()->item(1)->text(), "  New rule");
        QTest::mouseClick(rules.RuleList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          rules.RuleList()->visualItemRect(rules.RuleList()->item(1)).center());
        EXPECT_TRUE(rules.Editor(RuleSection::Condition)->toPlainText().isEmpty());
        clickInto(rules.NameEdit());
        typeOver(rules.NameEdit(), "Very large from abroad");
        clickInto(rules.Editor(RuleSection::Condition));
        pickPhrase(rules, "the amount x1 is over x2", typing({"_amount", "5000"}));
        pickPhrase(rules, "the country x1 is x2", typing({"_country", "x2"}));  // x2 left: filled below
        // The second box left as it was keeps its placeholder; the analyst writes the word.
        QPlainTextEdit* condition = rules.Editor(RuleSection::Condition);
        const QString written = condition->toPlainText();
        ASSERT_TRUE(written.contains("( the country _country is x2 )")) << written.toStdString();
        // The caret stands after the phrase just inserted: one line up, at its end.
        QTest::keyClick(condition, Qt::Key_Up);
        QTest::keyClick(condition, Qt::Key_End);
        for (int i = 0; i < QString::fromUtf8("x2 ) και").size(); ++i)
            QTest::keyClick(condition, Qt::Key_Backspace);
        QTest::keyClicks(condition, QString::fromUtf8("\"Cyprus\" )"));
        EXPECT_EQ(
            condition->toPlainText(),
            QString::fromUtf8("( the amount _amount is over 5000 ) και\n( the country _country is \"Cyprus\" )\n"))
            << condition->toPlainText().toStdString();
        clickInto(rules.Editor(RuleSection::Commands));
        pickPhrase(rules, "the answer is x1", typing({"refuse"}));
        EXPECT_EQ(rules.RuleList()->item(1)->text(), "  Very large from abroad");
        picture(&rules, "rules_editor.png");

        // The expert made from the rules, and asked.
        clickTool(rules, "Create Expert Agent");
        ASSERT_TRUE(run.person->shown.isEmpty()) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(DemoDatabaseValue(run.database, "SELECT COUNT(*) FROM OV_EXPRT_RULE"), "2");
        EXPECT_EQ(DemoDatabaseValue(run.database, "SELECT RNAME FROM OV_EXPRT_RULE WHERE ORDR = 1"),
                  "Very large from abroad");
        QFile source(run.resources + "/DEMO_CREDIT.cd");
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << source.fileName().toStdString();
        EXPECT_TRUE(source.readAll().contains("when ( (   _amount > 1000)) do"));
        const struct {
            QStringList values;
            const char* answer;
            const char* because;
        } asked[] = {
            {{"200", "GR"}, "", ""},
            {{"2000", "Cyprus"}, "review", "an amount of 2000 is large"},
            {{"7000", "GR"}, "review", "an amount of 7000 is large"},
            {{"7000", "Cyprus"}, "refuse", "an amount of 7000 is large"},
        };
        for (const auto& a : asked) {
            TAgent answer(*AgentEngine());
            AskServerExpert(*appl.MainContext, "DEMO_CREDIT", a.values, answer);
            EXPECT_EQ(answer.GetVar("answer", 0), a.answer) << a.values.join(' ').toStdString();
            EXPECT_EQ(answer.GetVar("_because", 0).trimmed(), a.because) << a.values.join(' ').toStdString();
        }

        // Printed to a PDF from the print button's window.
        run.person->pdfFile = outputFolder() + "/credit_rules.pdf";
        QFile::remove(run.person->pdfFile);
        bool printed = false;
        const auto watch = onActivated<RulePrintWindow>([&](RulePrintWindow& window) {
            EXPECT_EQ(window.windowTitle(), "DEMO_CREDIT");
            picture(&window, "rules_print_window.png");
            for (QToolBar* bar : window.findChildren<QToolBar*>())
                if (QWidget* button = bar->widgetForAction(window.PdfAction()))
                    QTest::mouseClick(button, Qt::LeftButton);
            printed = true;
            window.close();
        });
        clickTool(rules, "Print");
        ASSERT_TRUE(printed);
        const QString text = runTool("pdftotext", {"-layout", run.person->pdfFile, "-"});
        for (const char* expected : {"DEMO_CREDIT", "Οταν", "το ποσό _amount είναι πάνω από 1000", "Αν",
                                     "the country _country is \"Cyprus\"", "an amount of _amount is large"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
        runTool("pdftoppm",
                {"-png", "-r", "60", "-f", "1", "-l", "1", run.person->pdfFile, outputFolder() + "/credit_rules_page"});
        rules.close();
    });
}

}  // namespace
}  // namespace zentra
