// "Application Parameters" in the demo's client: design_appl opens the settings as an
// inspector, a developer types a new draft printer, picks another value of a pick list and
// chooses a colour and a font in their dialogs by keys, and closing the window saves the
// application file with them; a user who is
// neither developer nor administrator is refused.

#include "application/appl.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "script/engine.h"
#include "shell/application_parameters_window.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_session.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>
#include <functional>

namespace zentra {
namespace {

// Once the dialog of type `Dialog` shows, `answer` is given it (it chooses and presses a key).
template <typename Dialog>
void answerDialog(std::function<void(Dialog&)> answer)
{
    QTimer::singleShot(0, [answer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<Dialog*>(w); dialog && dialog->isVisible()) {
                answer(*dialog);
                return;
            }
        ADD_FAILURE() << "no dialog opened";
    });
}

TEST(DemoApplicationParameters, EditedParametersAreSavedWhenTheWindowCloses)
{
    ASSERT_NO_FATAL_FAILURE(test::RunDemoClient(
        QStringLiteral("Demo-Appl-Params-Pw"), nullptr, [&](TDAppl& appl, test::MessageKeeper& messages) {
            TZThread& session = *appl.MainContext;
            session.State<UserRights>().Developer = true;
            appl.Services.RunScript(QStringLiteral("call design_appl()"), session, nullptr);
            ApplicationParametersWindow* window = OpenedApplicationParameters();
            ASSERT_NE(window, nullptr) << messages.shown.join('\n').toStdString();
            EXPECT_TRUE(window->isVisible());
            QTableWidget* table = window->Table();

            // The draft printer typed over its cell: F2 opens the cell with its text chosen, Enter
            // commits it and closes the editor.
            const int printer = window->RowOf(QStringLiteral("Draft Printer"));
            ASSERT_GE(printer, 0);
            window->activateWindow();
            QApplication::setActiveWindow(window);
            table->setFocus();
            table->setCurrentCell(printer, 1);
            QTest::keyClick(table, Qt::Key_F2);
            QCoreApplication::processEvents();
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr) << "F2 opened no editor: the focus is on "
                                       << (QApplication::focusWidget()
                                               ? QApplication::focusWidget()->metaObject()->className()
                                               : "nothing");
            QTest::keyClicks(editor, QStringLiteral("ZEBRA"));
            QTest::keyClick(editor, Qt::Key_Return);
            EXPECT_EQ(appl.Settings.DraftPrinter, QStringLiteral("ZEBRA"));
            EXPECT_EQ(table->item(printer, 1)->text(), QStringLiteral("ZEBRA"));
            EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget())) << "Enter left the editor open";

            // A pick list moved one item down by its arrow key.
            const int dateTime = window->RowOf(QStringLiteral("Print DateTime"));
            ASSERT_GE(dateTime, 0);
            auto* pick = qobject_cast<QComboBox*>(table->cellWidget(dateTime, 1));
            ASSERT_NE(pick, nullptr);
            const int before = appl.Settings.PrintDateTime;
            pick->setFocus();
            QTest::keyClick(pick, before == 0 ? Qt::Key_Down : Qt::Key_Up);
            const int after = appl.Settings.PrintDateTime;
            EXPECT_NE(after, before);

            // A colour chosen in the dialog its row's button opens by the space bar; a dialog
            // cancelled by Escape keeps what the row holds.
            auto* formColour = table->findChild<QPushButton*>(QStringLiteral("edit:Color of Forms"));
            ASSERT_NE(formColour, nullptr);
            const qint32 recordColour = appl.Settings.RecordColor;
            answerDialog<QColorDialog>([](QColorDialog& dialog) {
                dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
                QTest::keyClick(&dialog, Qt::Key_Return);
            });
            formColour->setFocus();
            QTest::keyClick(formColour, Qt::Key_Space);
            EXPECT_EQ(appl.Settings.FormColor, 0x563412);
            EXPECT_EQ(table->item(window->RowOf(QStringLiteral("Color of Forms")), 1)->text(),
                      QString::number(0x563412));
            auto* recordButton = table->findChild<QPushButton*>(QStringLiteral("edit:Color of Records"));
            ASSERT_NE(recordButton, nullptr);
            answerDialog<QColorDialog>([](QColorDialog& dialog) {
                dialog.setCurrentColor(Qt::red);
                QTest::keyClick(&dialog, Qt::Key_Escape);
            });
            recordButton->setFocus();
            QTest::keyClick(recordButton, Qt::Key_Space);
            EXPECT_EQ(appl.Settings.RecordColor, recordColour);

            // A font chosen the same way: its family, size and style, the button showing its name.
            auto* fieldFont = table->findChild<QPushButton*>(QStringLiteral("edit:Font of Fields"));
            ASSERT_NE(fieldFont, nullptr);
            QString family;
            answerDialog<QFontDialog>([&family](QFontDialog& dialog) {
                QFont wanted = dialog.currentFont();
                wanted.setPointSize(14);
                wanted.setItalic(true);
                dialog.setCurrentFont(wanted);
                family = dialog.currentFont().family();
                QTest::keyClick(&dialog, Qt::Key_Return);
            });
            fieldFont->setFocus();
            QTest::keyClick(fieldFont, Qt::Key_Space);
            EXPECT_FALSE(family.isEmpty());
            EXPECT_EQ(appl.Settings.FieldFont.Name, family);
            EXPECT_EQ(appl.Settings.FieldFont.Size, 14);
            EXPECT_EQ(appl.Settings.FieldFont.Height, -19);
            EXPECT_TRUE(appl.Settings.FieldFont.Italic);
            EXPECT_TRUE(fieldFont->text().startsWith(family)) << fieldFont->text().toStdString();

            // Closed, the session ends and the file holds them all.
            window->close();
            QCoreApplication::processEvents();
            EXPECT_EQ(OpenedApplicationParameters(), nullptr);
            appl.Settings.DraftPrinter = QStringLiteral("not read");
            appl.Settings.PrintDateTime = before;
            appl.Settings.FormColor = 0;
            appl.Settings.FieldFont = ApplFont{};
            appl.ReadApplicationFile();
            EXPECT_EQ(appl.Settings.DraftPrinter, QStringLiteral("ZEBRA"));
            EXPECT_EQ(appl.Settings.PrintDateTime, after);
            EXPECT_EQ(appl.Settings.FormColor, 0x563412);
            EXPECT_EQ(appl.Settings.FieldFont.Name, family);
            EXPECT_EQ(appl.Settings.FieldFont.Size, 14);
            EXPECT_TRUE(appl.Settings.FieldFont.Italic);

            // Someone who designs nothing is refused, and no window opens.
            session.State<UserRights>().Developer = false;
            session.State<UserRights>().Administrator = false;
            RunState().LastError.clear();
            QString error;
            try {
                appl.Services.RunScript(QStringLiteral("call design_appl()"), session, nullptr);
                error = RunState().LastError;
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            EXPECT_TRUE(error.contains(QStringLiteral("only developers and administrators"))) << error.toStdString();
            EXPECT_EQ(OpenedApplicationParameters(), nullptr);
        }));
}

}  // namespace
}  // namespace zentra
