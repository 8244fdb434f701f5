// "Application Parameters" in the demo's client: design_appl opens the settings as an
// inspector, a developer types a new draft printer, picks another value of a pick list and
// chooses a colour and a font in their dialogs, all with the mouse and the keyboard through
// the window, and closing the window saves the application file with them; a user who is
// neither developer nor administrator is refused.

#include "application/appl.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "script/engine.h"
#include "shell/application_parameters_window.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_session.h"
#include "tests/support/screen_input.h"
#include "tests/support/screen_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <utility>

namespace zentra {
namespace {

namespace screen = test::screen;

// While it lives, the first dialog of type `Dialog` that shows (it runs modal, in its own
// loop, inside the click that opened it) has `answer` play the user at it. Nothing waits
// unbounded: one the answer left open is closed, so the click that opened it returns, and
// the scope ending without a dialog fails the test.
template <typename Dialog>
class AnswerDialog {
public:
    explicit AnswerDialog(std::function<void(Dialog&)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answerIfShown(); });
        m_poll.start(20);
    }
    ~AnswerDialog() { EXPECT_TRUE(m_answered) << "no " << Dialog::staticMetaObject.className() << " opened"; }

private:
    void answerIfShown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (QPointer<Dialog> dialog = qobject_cast<Dialog*>(w); dialog && dialog->isVisible()) {
                m_poll.stop();
                m_answered = true;
                m_answer(*dialog);
                if (dialog && dialog->isVisible()) {
                    ADD_FAILURE() << "the answer left the dialog open";
                    dialog->reject();
                }
                return;
            }
    }

    std::function<void(Dialog&)> m_answer;
    QTimer m_poll;
    bool m_answered = false;
};

// The table turned by the mouse wheel until the value cell of `row` is wholly in sight.
void wheelToRow(QTableWidget& table, int row)
{
    QWidget* viewport = table.viewport();
    for (int turn = 0; turn < 100; ++turn) {
        const QRect cell = table.visualRect(table.model()->index(row, 1));
        if (viewport->rect().contains(cell))
            return;
        ASSERT_NO_FATAL_FAILURE(screen::Wheel(viewport, cell.top() < 0 ? 1 : -1));
    }
    FAIL() << "row " << row << " never came in sight";
}

// The value cell of `row` in sight and clicked.
void clickValue(QTableWidget& table, int row)
{
    ASSERT_NO_FATAL_FAILURE(wheelToRow(table, row));
    screen::Click(table.viewport(), table.visualRect(table.model()->index(row, 1)).center());
}

// The dialog's line edit that holds what it shows of the chosen value as text: the colour
// dialog's HTML field ("#rrggbb"), the font dialog's size.
QLineEdit* typedValueField(QDialog& dialog, const std::function<bool(QLineEdit&)>& isIt)
{
    for (QLineEdit* line : dialog.findChildren<QLineEdit*>())
        if (line->isVisible() && !line->isReadOnly() && isIt(*line))
            return line;
    return nullptr;
}

// The visible list of the dialog that holds an item `text`, and that item.
std::pair<QAbstractItemView*, QModelIndex> listItem(QDialog& dialog, const QString& text)
{
    for (QAbstractItemView* list : dialog.findChildren<QAbstractItemView*>()) {
        if (!list->isVisible() || !list->model())
            continue;
        const QModelIndexList found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        if (!found.isEmpty())
            return {list, found.front()};
    }
    return {nullptr, {}};
}

// A colour typed into the colour dialog's HTML field, and the dialog left by `key`.
void typeColour(QColorDialog& dialog, const QString& html, Qt::Key key)
{
    QLineEdit* field = typedValueField(dialog, [](QLineEdit& line) { return line.text().startsWith(u'#'); });
    ASSERT_NE(field, nullptr) << "the colour dialog shows no HTML field";
    screen::ClickAndSelectAll(field);
    screen::Type(field, html);
    ASSERT_EQ(dialog.currentColor().name(), html) << "the typed colour was not taken";
    screen::Key(&dialog, key);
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

            // The draft printer typed over its cell: a click takes the cell, F2 opens it with
            // its text chosen, Enter commits it and closes the editor.
            const int printer = window->RowOf(QStringLiteral("Draft Printer"));
            ASSERT_GE(printer, 0);
            ASSERT_NO_FATAL_FAILURE(clickValue(*table, printer));
            ASSERT_EQ(table->currentRow(), printer) << "the click took another cell";
            screen::Key(window, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr) << "F2 opened no editor: the focus is on "
                                       << (QApplication::focusWidget()
                                               ? QApplication::focusWidget()->metaObject()->className()
                                               : "nothing");
            screen::Type(window, QStringLiteral("ZEBRA"));
            screen::Key(window, Qt::Key_Return);
            EXPECT_EQ(appl.Settings.DraftPrinter, QStringLiteral("ZEBRA"));
            EXPECT_EQ(table->item(printer, 1)->text(), QStringLiteral("ZEBRA"));
            EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget())) << "Enter left the editor open";

            // Another value of a pick list chosen from its drop-down with the mouse.
            const int dateTime = window->RowOf(QStringLiteral("Print DateTime"));
            ASSERT_GE(dateTime, 0);
            auto* pick = qobject_cast<QComboBox*>(table->cellWidget(dateTime, 1));
            ASSERT_NE(pick, nullptr);
            ASSERT_GE(pick->count(), 2);
            const int before = appl.Settings.PrintDateTime;
            ASSERT_NO_FATAL_FAILURE(wheelToRow(*table, dateTime));
            ASSERT_NO_FATAL_FAILURE(screen::Choose(pick, pick->itemText(pick->currentIndex() == 0 ? 1 : 0)));
            const int after = appl.Settings.PrintDateTime;
            EXPECT_NE(after, before);

            // A colour typed into the dialog its row's button opens; a dialog cancelled by
            // Escape keeps what the row holds.
            auto* formColour = table->findChild<QPushButton*>(QStringLiteral("edit:Color of Forms"));
            ASSERT_NE(formColour, nullptr);
            const qint32 recordColour = appl.Settings.RecordColor;
            ASSERT_NO_FATAL_FAILURE(wheelToRow(*table, window->RowOf(QStringLiteral("Color of Forms"))));
            {
                AnswerDialog<QColorDialog> typed([](QColorDialog& dialog) {
                    ASSERT_NO_FATAL_FAILURE(typeColour(dialog, QStringLiteral("#123456"), Qt::Key_Return));
                });
                screen::Click(formColour);
            }
            EXPECT_EQ(appl.Settings.FormColor, 0x563412);
            EXPECT_EQ(table->item(window->RowOf(QStringLiteral("Color of Forms")), 1)->text(),
                      QString::number(0x563412));
            auto* recordButton = table->findChild<QPushButton*>(QStringLiteral("edit:Color of Records"));
            ASSERT_NE(recordButton, nullptr);
            ASSERT_NO_FATAL_FAILURE(wheelToRow(*table, window->RowOf(QStringLiteral("Color of Records"))));
            {
                AnswerDialog<QColorDialog> cancelled([](QColorDialog& dialog) {
                    ASSERT_NO_FATAL_FAILURE(typeColour(dialog, QStringLiteral("#ff0000"), Qt::Key_Escape));
                });
                screen::Click(recordButton);
            }
            EXPECT_EQ(appl.Settings.RecordColor, recordColour);

            // A font chosen the same way: its size typed, its italic style clicked in the
            // list of styles, the button showing its name.
            auto* fieldFont = table->findChild<QPushButton*>(QStringLiteral("edit:Font of Fields"));
            ASSERT_NE(fieldFont, nullptr);
            QString family;
            ASSERT_NO_FATAL_FAILURE(wheelToRow(*table, window->RowOf(QStringLiteral("Font of Fields"))));
            {
                AnswerDialog<QFontDialog> chosen([&family](QFontDialog& dialog) {
                    QLineEdit* size = typedValueField(dialog, [](QLineEdit& line) {
                        bool number = false;
                        line.text().toInt(&number);
                        return number;
                    });
                    ASSERT_NE(size, nullptr) << "the font dialog shows no size field";
                    screen::ClickAndSelectAll(size);
                    screen::Type(size, QStringLiteral("14"));
                    auto [styles, italic] = listItem(dialog, QStringLiteral("Italic"));
                    ASSERT_NE(styles, nullptr) << "the font dialog offers no italic style";
                    screen::Click(styles->viewport(), styles->visualRect(italic).center());
                    family = dialog.currentFont().family();
                    screen::Key(&dialog, Qt::Key_Return);
                });
                screen::Click(fieldFont);
            }
            EXPECT_FALSE(family.isEmpty());
            EXPECT_EQ(appl.Settings.FieldFont.Name, family);
            EXPECT_EQ(appl.Settings.FieldFont.Size, 14);
            EXPECT_EQ(appl.Settings.FieldFont.Height, -19);
            EXPECT_TRUE(appl.Settings.FieldFont.Italic);
            EXPECT_TRUE(fieldFont->text().startsWith(family)) << fieldFont->text().toStdString();

            // Closed by its close box, the session ends and the file holds them all.
            screen::CloseBox(window);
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
