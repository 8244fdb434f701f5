// The window and picture utilities called by their names from a script, on a window of
// real widgets: each case runs one script line and checks what the window, the file or
// the answer then holds.

#include "builtins/forms/form_access.h"
#include "core/context/gui_mode.h"
#include "general_fixture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"
#include "script/object_registry.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace zentra {
namespace {

using test::GeneralFixture;

// Shows a real form with one panel and runs script lines against it. The fixture f compiles the
// lines; the form and panel are what they act on.
class WindowUtilities : public ::testing::Test {
protected:
    // Interactive and GUI mode are switched on before the form is made, and events are processed
    // after Show so that the window's pending work is done before a test looks at it.
    void SetUp() override
    {
        ui::SetInteractive(true);
        SetGuiMode(true);
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(10, 10, 400, 300);
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        // The odd height is deliberate for the capture at 50 percent: 200 by 101 must give 100 by
        // 50, the half pixel being dropped.
        panel->SetBounds(0, 0, 200, 101);
        form->Show();
        QCoreApplication::processEvents();
    }
    // Undoes SetUp in reverse: the form goes while GUI mode is still on. The modes are
    // process-wide settings as used here, so they are put back for the tests that follow.
    void TearDown() override
    {
        form.reset();
        SetGuiMode(false);
        ui::SetInteractive(false);
    }
    // Puts the panel's address in place of each %1, runs the line and returns the error it left;
    // an empty text means no fault. The old error is cleared first, so the result belongs to this
    // line alone.
    QString run(const QString& line)
    {
        RunState().LastError.clear();
        f.compile(QString(line).replace(QStringLiteral("%1"), AddressOf(panel)))->ExecLine(nullptr);
        return RunState().LastError;
    }
    // Needs the panel's peer to exist, which is why the first test asserts it before use.
    QWidget* widget() const { return panel->Peer()->Widget(); }

    GeneralFixture f;
    QTemporaryDir dir;
    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
};

TEST_F(WindowUtilities, EachUtilityDoesItsWorkFromAScript)
{
    ASSERT_TRUE(panel->Peer());
    // Read before any case runs, as the topmost case must leave the window at this size.
    const QSize windowSize = widget()->window()->size();
    const QString shot = dir.filePath("shot.png"), turned = dir.filePath("turned.png"), pdf = dir.filePath("p.pdf");
    struct Case {
        QString line;  // %1: the panel's address
        std::function<void()> check;
    };
    // The order matters: the capture writes the picture that RotateBitmap reads, the turned
    // picture is the one printed, and the PDF serves after the loop as a file that is no picture.
    // The angle is in radians, and a quarter turn (half of pi) swaps 100 by 50 into 50 by 100.
    // Colours keep red in the lowest byte, so 255 becomes #ff0000. The tip is rich text, so "<10>"
    // must arrive escaped.
    const std::vector<Case> cases = {
        {"call SetControlRedraw(%1, False)", [&] { EXPECT_FALSE(widget()->updatesEnabled()); }},
        {"call SetControlRedraw(%1, True)", [&] { EXPECT_TRUE(widget()->updatesEnabled()); }},
        // Icon 6 is 6 modulo 4: the warning; colours are the application's numbers (red
        // text on white).
        {"call AddBalloonToolTip(%1, 6, \"Stock\", 255, 16777215, \"Below <10>\")",
         [&] {
             const QString tip = widget()->toolTip();
             EXPECT_TRUE(tip.contains("Warning: Stock")) << tip.toStdString();
             EXPECT_TRUE(tip.contains("Below &lt;10&gt;")) << tip.toStdString();
             EXPECT_TRUE(tip.contains("color:#ff0000; background-color:#ffffff")) << tip.toStdString();
         }},
        {"call MakeControlTopmost(%1)",
         [&] {
             EXPECT_TRUE(widget()->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
             EXPECT_EQ(widget()->window()->size(), windowSize);
         }},
        {"call BeginScreenUpdate()\ncall EndScreenUpdate()", [] {}},  // no main window: nothing to lock
        {"call CaptureControlBitmap(%1, 50, \"" + shot + "\")",
         [&] { EXPECT_EQ(QImage(shot).size(), QSize(100, 50)); }},
        {"call RotateBitmap(\"" + shot + "\", \"1.5707963267948966\", \"" + turned + "\")",
         [&] { EXPECT_EQ(QImage(turned).size(), QSize(50, 100)); }},
        {"call PrintBitmapAt(\"" + turned + "\", \"" + pdf + "\")",
         [&] {
             QFile file(pdf);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             EXPECT_TRUE(file.read(4) == "%PDF");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The error is checked before the effect, so a line that faulted shows its message and not
        // just a missing result.
        EXPECT_EQ(run(c.line), QString());
        c.check();
    }
    // A file that holds no picture is refused by name.
    EXPECT_TRUE(run("call RotateBitmap(\"" + pdf + "\", \"1\", \"" + turned + "\")").contains("is no picture"));
}

// A tree node is named by its tree's handle and the texts from its root down: the named
// node alone turns bold and back, a second node of the same text elsewhere stays as it is,
// and a path that leads nowhere (or a handle that is no tree) changes nothing.
TEST_F(WindowUtilities, ATreeNodeNamedByItsPathTurnsBoldAndBack)
{
    auto* tree = new TTreeView(form.get());
    tree->SetParent(form.get());
    TTreeNodes& nodes = *tree->Items();
    TTreeNode* tasks = nodes.Add(nullptr, QStringLiteral("Tasks"));
    // Both roots get a child called "Open", so a search by text alone could turn the wrong node
    // bold.
    TTreeNode* open = nodes.AddChild(tasks, QStringLiteral("Open"));
    TTreeNode* mail = nodes.Add(nullptr, QStringLiteral("Mail"));
    TTreeNode* mailOpen = nodes.AddChild(mail, QStringLiteral("Open"));
    const QString address = AddressOf(tree);
    // Fills in the tree's address itself, so no %1 is left for run to replace with the panel's.
    const auto line = [&](const QString& path, const char* flag) {
        return QStringLiteral("call SetTreeNodeBold(%1, \"%2\", %3)").arg(address, path, QString::fromLatin1(flag));
    };

    // The doubled backslash is one character in the path and separates the levels.
    EXPECT_EQ(run(line("Tasks\\Open", "True")), QString());
    EXPECT_TRUE(open->Bold());
    EXPECT_FALSE(mailOpen->Bold());
    EXPECT_FALSE(tasks->Bold());
    EXPECT_EQ(run(line("Mail", "True")), QString());
    EXPECT_TRUE(mail->Bold());
    EXPECT_EQ(run(line("Tasks\\Open", "False")), QString());
    EXPECT_FALSE(open->Bold());

    // The last step of the path does not exist. Its parent must not turn bold instead, and no
    // error is raised.
    EXPECT_EQ(run(line("Tasks\\Closed", "True")), QString());
    EXPECT_EQ(run(line("Open", "True")), QString());                         // not a root
    // Here %1 is left in the line on purpose, and run puts the panel's address there.
    EXPECT_EQ(run("call SetTreeNodeBold(%1, \"Tasks\", True)"), QString());  // the panel is no tree
    EXPECT_FALSE(tasks->Bold());
    EXPECT_FALSE(open->Bold());
    EXPECT_FALSE(mailOpen->Bold());
}

TEST_F(WindowUtilities, AMessageBoxAnswersWithThePressedButtonsCode)
{
    // The type is a sum as in the Windows message box: 36 is 4 (Yes and No) plus 32 (the question
    // icon). The answers are the Windows button codes, such as 6 for Yes and 7 for No.
    struct Case {
        int type;
        QMessageBox::StandardButton pressed;
        const char* answer;
    } const cases[] = {{0, QMessageBox::Ok, "1"},
                       {36, QMessageBox::No, "7"},
                       {36, QMessageBox::Yes, "6"},
                       {1, QMessageBox::Cancel, "2"},
                       {2, QMessageBox::Retry, "4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QString title;
        // The timer has to be set before the call: MsgBox does not return until a button is
        // pressed, so the click must come from the event loop that the box itself runs.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The title is copied while the box is open and checked after the call has returned.
            title = box->windowTitle();
            box->button(c.pressed)->click();
        });
        EXPECT_EQ(f.eval(QStringLiteral("MsgBox(\"Delete the order?\", \"Orders\", %1)").arg(c.type)),
                  QString::fromLatin1(c.answer));
        EXPECT_EQ(title, "Orders");
    }
}

TEST(WindowUtilitiesWithoutAScreen, AMessageBoxAnswersNothingAndTheLineOfAnEventIsFormatted)
{
    GeneralFixture f;
    // Outside interactive mode no button can be pressed, and the answer is 0, which is none of the
    // button codes above.
    EXPECT_EQ(f.eval(QStringLiteral("MsgBox(\"text\", \"caption\", 4)")), "0");
    // For a key event the third argument appears twice, as the character (65 is A) and as the
    // number. For the mouse event below, the second and third arguments are printed as they are.
    // The last argument, 100, reads as 2000 in both.
    EXPECT_EQ(f.eval(QStringLiteral("FormatMacroEventLine(256, 0, 65, 100)")),
              "KEYDOWN=256,ParamL=A,ParamH=65,Time=2000,hwnd=0");
    EXPECT_EQ(f.eval(QStringLiteral("FormatMacroEventLine(514, 12, 30, 100)")),
              "LBUTTONUP=514,ParamL=12,ParamH=30,Time=2000,hwnd=1111111111");
}

TEST(WindowUtilitiesWithoutAScreen, TextTurnedOnACanvasByItsHandle)
{
    GeneralFixture f;
    auto cls = std::make_shared<ScriptClass>();
    cls->name = QStringLiteral("TCanvas");
    f.engine.objects().RegisterClass(cls);
    // Draws the text at the given angle on a fresh white picture and returns the size of the inked
    // area, so the two angles can be compared without relying on exact pixels of a font.
    const auto drawn = [&](const QString& angle) {
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        TCanvas canvas;
        canvas.Begin(&image);
        canvas.Font()->SetSize(14);
        // The script gets the canvas as a plain number, which the registry leads back to the
        // object and its class.
        const QString handle = QString::number(f.engine.objects().Register(&canvas, cls.get()));
        f.compile(QStringLiteral("call TextOutRotated(%1, %2, 30, \"WWW\", 30)").arg(handle, angle))->ExecLine(nullptr);
        canvas.End();
        // The canvas is a local object, so its entry must go before the function returns and
        // leaves the registry with a dead address.
        f.engine.objects().Unregister(&canvas);
        // The inked rows and columns: a level text is wide, a turned one tall.
        int top = 60, bottom = -1, left = 60, right = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (QColor(image.pixel(x, y)) != QColor(Qt::white)) {
                    // Any pixel that is not pure white counts, so the soft edges of the letters
                    // belong to the area too.
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
        // Both ends are included, hence the + 1. If nothing was drawn, both sides come to -1 - 60
        // + 1 = -60, and neither comparison below can hold.
        return QSize(right - left + 1, bottom - top + 1);
    };
    const QSize level = drawn("0"), upright = drawn("90");
    EXPECT_GT(level.width(), level.height());
    EXPECT_GT(upright.height(), upright.width());
}

}  // namespace
}  // namespace zentra
