// The credit expert's rules editor on a real (virtual) X display with a window manager,
// driven by key presses and clicks (xdotool) as an analyst works it: the main window's
// menu "Experts › Credit rules" opens the editor in a window of its own; "New Rule", a
// click into the condition, a double click on a phrase of the tree opens the phrase
// dialog, whose boxes take a variable and a number by typing; Return on its button puts
// the phrase into the condition; "Save Expert Rules" stores the rule, which the database
// then holds. Screenshots of each step go to the test output folder.
//
// Skipped when Xvfb is not installed (scripts/setup installs it with openbox and xdotool).

#include "tests/support/demo_session.h"
#include "tests/support/real_display.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

const QString kEditorTitle = QStringLiteral("^Business Expert : DEMO_CREDIT$");
const QString kDialogTitle = QStringLiteral("^Fill in variable elements$");

// Where the editor's parts stand in its window's client area, which the window manager
// gives the size the editor asks for (1100 × 640; screenshot "rules_condition_phrases"):
// the toolbar's "New" and "Save", the condition's box in the middle column, and the
// phrase tree's lines on the left, the condition phrases at the top level.
constexpr QPoint kNewRuleButton(37, 26);
constexpr QPoint kSaveButton(280, 26);
constexpr QPoint kCondition(550, 210);
constexpr int kTreeX = 110;
constexpr int kFirstTreeLine = 74;
constexpr int kTreeLineHeight = 14;

class RulesRealDisplayTest : public RealDisplayTest {
protected:
    void pause(int ms) { QThread::msleep(ulong(ms)); }
    void clickAt(const QString& window, QPoint at, int clicks = 1)
    {
        m_display.X(QStringLiteral("xdotool"),
                    {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), "click",
                     "--repeat", QString::number(clicks), "--delay", "80", "1"});
    }
    QString database()
    {
        QDirIterator files(m_root.filePath("demo"), {"DEMO.sqlite"}, QDir::Files, QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    }
};

TEST_F(RulesRealDisplayTest, APhrasePickedInTheTreeAndFilledByTypingIsSavedWithTheRule)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));
    QProcess* client = nullptr;
    const QString window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "no main window after the login";
    const QString file = database();
    ASSERT_FALSE(file.isEmpty()) << "the demo's database is not where it was installed";

    // Alt+X drops the menu "Experts" (its E is ERP's) with its first item, "Credit
    // rules", highlighted.
    m_display.Activate(window);
    pause(1500);
    m_display.Keys({"alt+x"});
    pause(500);
    EXPECT_TRUE(camera.Save(shot("rules_menu")));
    m_display.Keys({"Return"});
    const QString editor = m_display.WaitForWindow(kEditorTitle, 20000);
    ASSERT_FALSE(editor.isEmpty()) << "the rules editor did not open";
    m_display.Activate(editor);
    pause(1000);
    EXPECT_TRUE(camera.Save(shot("rules_editor_opened")));

    // A new rule, the condition's box clicked: the tree offers the condition phrases.
    clickAt(editor, kNewRuleButton);
    pause(300);
    clickAt(editor, kCondition);
    pause(500);
    EXPECT_TRUE(camera.Save(shot("rules_condition_phrases")));
    // "the amount x1 is over x2", the first line.
    clickAt(editor, QPoint(kTreeX, kFirstTreeLine + 0 * kTreeLineHeight), 2);
    const QString dialog = m_display.WaitForWindow(kDialogTitle, 10000);
    ASSERT_FALSE(dialog.isEmpty()) << "the double click opened no phrase dialog";
    m_display.Activate(dialog);
    pause(300);
    // The first box has the keyboard: typed over, Tab to the next, then to the button.
    m_display.Keys({"ctrl+a"});
    m_display.Type("_amount");
    m_display.Keys({"Tab", "ctrl+a"});
    m_display.Type("1000");
    pause(200);
    EXPECT_TRUE(camera.Save(shot("rules_phrase_dialog")));
    m_display.Keys({"Tab", "Return"});
    EXPECT_TRUE(waitFor([&] { return m_display.FindWindow(kDialogTitle).isEmpty(); }, 5000))
        << "the phrase dialog stayed open";
    pause(300);
    EXPECT_TRUE(camera.Save(shot("rules_phrase_inserted")));

    // Saved: the rule and its condition are in the database.
    clickAt(editor, kSaveButton);
    const QString rule = QStringLiteral("SELECT RNAME || '|' || IFSEC FROM OV_EXPRT_RULE");
    EXPECT_TRUE(waitFor([&] { return DemoDatabaseValue(file, rule) != u"<none>"; }, 10000));
    pause(300);
    EXPECT_TRUE(camera.Save(shot("rules_saved")));
    EXPECT_EQ(DemoDatabaseValue(file, rule), QString::fromUtf8("New rule|( the amount _amount is over 1000 ) και\n"));
    client->kill();
}

}  // namespace
}  // namespace zentra
