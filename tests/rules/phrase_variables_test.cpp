// The phrase dialog's boxes offer the expert's variables: its inputs, "_because" and the
// names its rules already use (a "__" name of the engine never). Picked with the keys from a
// box's list, a variable goes into the rule as a name, never as quoted text; a box typed
// over still quotes its words.

#include "tests/rules/rules_world.h"
#include "tests/support/screen_input.h"

#include "workflow/rules/phrase_dialog.h"
#include "workflow/rules/phrase_insertion.h"
#include "workflow/rules/rules_editor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

void clickTool(ExpertRulesEditor& editor, const QString& hint)
{
    for (QToolBar* bar : editor.findChildren<QToolBar*>())
        if (QWidget* button = bar->widgetForAction(editor.Action(hint)))
            QTest::mouseClick(button, Qt::LeftButton);
}

// A click into an editor, its window active as the window manager keeps it.
void clickInto(QPlainTextEdit* editor)
{
    editor->window()->activateWindow();
    QApplication::processEvents();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
}

QStringList listed(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// A double click on the phrase; `work` runs in its dialog once it shows.
void pickPhrase(ExpertRulesEditor& editor, const QString& text, const std::function<void(PhraseDialog&)>& work)
{
    QTreeWidget* tree = editor.PhraseTree();
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    bool shown = false;
    QTimer::singleShot(50, [&] {
        if (auto* dialog = dynamic_cast<PhraseDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            work(*dialog);
            if (dialog->isVisible())
                dialog->reject();  // the work failed before accepting
        }
    });
    const QPoint at = tree->visualItemRect(found.first()).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(shown) << text.toStdString();
}

TEST(PhraseVariables, ABoxOffersTheExpertsVariablesAndAPickedOneGoesInAsAName)
{
    RulesWorld w;
    ExpertRulesEditor editor(*w.world->session, w.world->engine, w.data());
    editor.LoadExpert("DEMO_CREDIT");
    editor.show();
    clickTool(editor, "New Rule");
    ASSERT_EQ(editor.RuleList()->count(), 1);
    // The rule's commands use a variable of their own, and one of the engine's.
    clickInto(editor.Editor(RuleSection::Commands));
    QTest::keyClicks(editor.Editor(RuleSection::Commands), "_limit = 5000 + __params[3]");

    clickInto(editor.Editor(RuleSection::Condition));
    pickPhrase(editor, "the amount x1 is over x2", [](PhraseDialog& dialog) {
        const QList<QComboBox*>& boxes = dialog.Boxes(0);
        ASSERT_EQ(boxes.size(), 2);
        for (const QComboBox* box : boxes)
            EXPECT_EQ(listed(box).mid(1), (QStringList{"_amount", "_country", "_because", "_limit"}));
        EXPECT_EQ(boxes[0]->currentText(), "x1");
        // The first box: two down in its list; the second: its list opened, the last one taken.
        screen::Click(boxes[0]);
        screen::Key(&dialog, Qt::Key_Down);
        screen::Key(&dialog, Qt::Key_Down);
        EXPECT_EQ(boxes[0]->currentText(), "_country");
        screen::Key(&dialog, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), boxes[1]);
        screen::Key(&dialog, Qt::Key_Down, Qt::AltModifier);
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << "the list did not open";
        screen::Key(popup, Qt::Key_End);
        screen::Key(popup, Qt::Key_Return);
        EXPECT_EQ(boxes[1]->currentText(), "_limit");
        screen::Click(dialog.AcceptButton());
    });
    EXPECT_EQ(editor.Editor(RuleSection::Condition)->toPlainText().toStdString(),
              "( the amount _country is over _limit ) και\n");

    // Typed over, a box's word is quoted; the variable picked beside it is not. The caret
    // stands after the phrase inserted last.
    pickPhrase(editor, "the customer x1 is from x2", [](PhraseDialog& dialog) {
        const QList<QComboBox*>& boxes = dialog.Boxes(0);
        ASSERT_EQ(boxes.size(), 2);
        screen::Click(boxes[0]);
        screen::Key(&dialog, Qt::Key_Down);
        screen::Key(&dialog, Qt::Key_Tab);
        screen::Key(&dialog, Qt::Key_A, Qt::ControlModifier);
        screen::Type(&dialog, "Rome");
        screen::Click(dialog.AcceptButton());
    });
    EXPECT_EQ(editor.Editor(RuleSection::Condition)->toPlainText().toStdString(),
              "( the amount _country is over _limit ) και\n( the customer _amount is from \"Rome\" ) και\n");
}

}  // namespace
}  // namespace zentra::test
