// The agent language's editor driven by the mouse and keys over a hosting instance: the
// first phrase shows when it opens, a phrase clicked in the tree shows with its kind, its
// text typed renames its node, "THEN" makes it a command phrase, a child added under it
// shows there, and "Save Changes" stores exactly the changes.

#include "tests/rules/rules_world.h"

#include "workflow/rules/agent_language_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

void clickTool(AgentLanguageWindow& window, const QString& hint)
{
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        if (QWidget* button = bar->widgetForAction(window.Action(hint)))
            QTest::mouseClick(button, Qt::LeftButton);
}

void clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
}

TEST(LanguageWindow, PhrasesAreShownEditedAddedAndSaved)
{
    RulesWorld w;
    AgentLanguageWindow window(w.data());
    window.show();
    QTreeWidget* tree = window.Tree();
    // Two headings with their phrases under them.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(window.TextEditor()->toPlainText(), "Amounts");

    clickItem(tree, tree->topLevelItem(0)->child(0));
    EXPECT_EQ(window.TextEditor()->toPlainText(), "the amount x1 is over x2");
    EXPECT_EQ(window.ScriptEditor()->toPlainText(), "x1 > x2");
    EXPECT_TRUE(window.IfBox()->isChecked());
    EXPECT_FALSE(window.ThenBox()->isChecked());

    QTest::mouseClick(window.TextEditor()->viewport(), Qt::LeftButton);
    QTest::keyClick(window.TextEditor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(window.TextEditor(), " today");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "the amount x1 is over x2 today");
    QTest::mouseClick(window.ThenBox(), Qt::LeftButton);
    EXPECT_FALSE(window.IfBox()->isChecked());

    clickTool(window, "New Expression as child");
    ASSERT_EQ(tree->topLevelItem(0)->child(0)->childCount(), 1);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(0)->child(0));
    QTest::mouseClick(window.ScriptEditor()->viewport(), Qt::LeftButton);
    QTest::keyClicks(window.ScriptEditor(), "x1 < x2");
    // Only the last phrase of its level gets a sibling, shown after it.
    clickItem(tree, tree->topLevelItem(0)->child(0));
    clickTool(window, "New Expression");
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    clickItem(tree, tree->topLevelItem(0)->child(1));
    clickTool(window, "New Expression");
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->child(2)->text(0), "New Expression");

    clickTool(window, "Save Changes");
    clickTool(window, "Save Changes");
    EXPECT_EQ(w.world->value("SELECT COUNT(*) FROM OV_SEXPRESSION"), "8");
    EXPECT_EQ(w.world->value("SELECT ETYPE || ':' || EXPR FROM OV_SEXPRESSION WHERE ESCRIPT = 'x1 > x2' AND EORDER = 1 "
                             "AND EXPR LIKE '%today'"),
              "2:the amount x1 is over x2 today");
    EXPECT_EQ(w.world->value("SELECT EORDER || ':' || EXPR FROM OV_SEXPRESSION WHERE ESCRIPT = 'x1 < x2'"),
              "2:New Expression");
}

}  // namespace
}  // namespace zentra::test
