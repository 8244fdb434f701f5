// The demo's lists and record lines worked by keys and mouse through the window system,
// in process and offscreen: the category tree folds by "+", "-" and its
// expanders; the customer browse filters by Enter in its filter row, by its filter dialog
// (every city of the table offered) and shows all again from its right-click menu, says
// that it is filtered and how many rows match, opens a record by Enter and keeps its sort
// and current record when that record is saved; customers and order lines are added and
// deleted by keys, the database showing it. Pictures of each are kept in the test output
// folder.

#include "app/start_application.h"
#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_filter_dialog.h"
#include "controls/list_grid.h"
#include "core/context/gui_mode.h"
#include "core/context/session_pool.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "platform/db/dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "tests/support/demo_run.h"
#include "tests/support/form_keys.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace zentra {
namespace {

using namespace test;

// Ctrl+S in a field of the form: the save runs once the key is done with.
void saveByKeys(TEdit1* field)
{
    sendKey(field ? widgetOf(field->Editor()) : nullptr, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        sendKey(w, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : 0, Qt::NoModifier, QString(c));
}

QPoint cellCentre(TListGrid& grid, int col, int row)
{
    const TRect r = grid.CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Clicks the item of the pop-up menu about to open whose text begins with `caption`: the
// pointer moves onto the item and clicks it, as the mouse does. A menu the click left open
// is closed, so the test goes on.
void clickMenuItemWhenShown(const QString& caption, bool& clicked)
{
    whenMenuShown([caption, &clicked](QMenu& menu) {
        for (QAction* action : menu.actions())
            if (action->text().startsWith(caption)) {
                const QPoint at = menu.actionGeometry(action).center();
                screen::MoveTo(&menu, at);
                screen::Click(&menu, at);
                clicked = !menu.isVisible();
                if (!clicked)
                    menu.close();
                return;
            }
        menu.close();
    });
}

// Once a window of that class shows (a modal one runs its own loop), `act` works it.
template <class Window>
void whenShown(std::function<void(Window&)> act)
{
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, act] {
        for (int i = 0; i < Screen()->FormCount(); ++i)
            if (auto* window = dynamic_cast<Window*>(Screen()->Forms(i)); window && window->Visible()) {
                poll->stop();
                poll->deleteLater();
                act(*window);
                return;
            }
        if (++*tries > 250) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(20);
}

QStringList shownColumn(TDList& list, int col)
{
    QStringList texts;
    for (int row = list.TopDataRow(); row < list.TopDataRow() + list.FilledRows(); ++row)
        texts << list.Grid()->Cells(col, row);
    return texts;
}

TDList* openList(TDAppl& appl, const QString& file, const QString& caption, const QString& table)
{
    appl.Services.RunScript(
        QStringLiteral("call OpenFormTop(\"ptBrowse\",\"%1;CP=%2\",\"%3\")").arg(file, caption, table),
        *appl.MainContext, nullptr);
    TDForm* form = appl.Services.FindFormByResName(file);
    TDList* list = form ? FirstDataList(*form) : nullptr;
    return list && list->Grid() && widgetOf(list->Grid()) ? list : nullptr;
}

TEST(DemoListCommands, TheCategoryTreeFoldsByPlusMinusAndItsExpanders)
{
    RunDemo("Demo-Tree-Pw", [](TDAppl& appl, DemoRun&) {
        TDList* tree = openList(appl, "CATEGORY_T.FM", "Product categories", "WORK.CATEGORY");
        ASSERT_TRUE(tree && tree->IsTree());
        TListGrid& grid = *tree->Grid();
        QWidget* w = widgetOf(&grid);
        const QStringList all{"Ποτά",   "Coffee",        "Espresso", "Τσάι",  "Food",
                              "Bakery", "Γαλακτοκομικά", "Office",   "Paper", "Printer paper"};
        const QStringList drinksFolded{"Ποτά", "Food", "Bakery", "Γαλακτοκομικά", "Office", "Paper", "Printer paper"};
        ASSERT_EQ(shownColumn(*tree, 1), all);
        const int top = tree->TopDataRow();

        // The keypad's "-" folds "Ποτά", the main block's "+" opens it again.
        clickAt(w, cellCentre(grid, 2, top));
        sendKey(w, Qt::Key_Minus, Qt::KeypadModifier, "-");
        EXPECT_EQ(shownColumn(*tree, 1), drinksFolded);
        EXPECT_TRUE(tree->Form()->RenderImage().save(test::outputFolder() + "/demo_tree_folded_by_key.png"));
        sendKey(w, Qt::Key_Plus, Qt::NoModifier, "+");
        EXPECT_EQ(shownColumn(*tree, 1), all);
        // The main block's "-" and the keypad's "+" alike; "-" on a record without
        // children folds nothing.
        sendKey(w, Qt::Key_Minus, Qt::NoModifier, "-");
        EXPECT_EQ(shownColumn(*tree, 1), drinksFolded);
        sendKey(w, Qt::Key_Plus, Qt::KeypadModifier, "+");
        EXPECT_EQ(shownColumn(*tree, 1), all);
        clickAt(w, cellCentre(grid, 2, top + 2));  // Espresso
        sendKey(w, Qt::Key_Minus, Qt::KeypadModifier, "-");
        EXPECT_EQ(shownColumn(*tree, 1), all);

        // A click on "Food"'s expander folds it, a second unfolds it; a click on its text
        // only makes it current.
        const int food = top + 4;
        const TRect cell = grid.CellRect(1, food);
        const QPoint expander(cell.Left + 2 + 2 + 4, (cell.Top + cell.Bottom) / 2);
        clickAt(w, expander);
        EXPECT_EQ(shownColumn(*tree, 1),
                  (QStringList{"Ποτά", "Coffee", "Espresso", "Τσάι", "Food", "Office", "Paper", "Printer paper"}));
        EXPECT_EQ(tree->CursorRow(), food);
        EXPECT_TRUE(tree->Form()->RenderImage().save(test::outputFolder() + "/demo_tree_folded_by_click.png"));
        clickAt(w, expander);
        EXPECT_EQ(shownColumn(*tree, 1), all);
        clickAt(w, cellCentre(grid, 1, food));
        EXPECT_EQ(shownColumn(*tree, 1), all);
    });
}

TEST(DemoListCommands, TheCustomerBrowseFiltersShowsItAndShowsAllAgain)
{
    RunDemo("Demo-Filter-Pw", [](TDAppl& appl, DemoRun& run) {
        TDList* list = openList(appl, "CUSTOMER_B.FM", "Customers", "WORK.CUSTOMER");
        ASSERT_NE(list, nullptr);
        TListGrid& grid = *list->Grid();
        QWidget* w = widgetOf(&grid);
        const int total = list->Rows()->recordCount();
        ASSERT_EQ(total, 10005);
        EXPECT_FALSE(list->FilterOn());
        QApplication::processEvents();
        const QString unfiltered = list->Counter()->Caption();
        EXPECT_EQ(unfiltered, "10005");

        // "Dublin" typed into the city's filter field and Enter: only Dublin's customers.
        auto* cityField = qobject_cast<QLineEdit*>(widgetOf(list->SearchField(2)));
        ASSERT_NE(cityField, nullptr);
        screen::Click(cityField);
        typeText(cityField, "Dublin");
        sendKey(cityField, Qt::Key_Return);
        const int dublin = list->Rows()->recordCount();
        EXPECT_GT(dublin, 0);
        EXPECT_LT(dublin, total);
        for (const QString& city : shownColumn(*list, 3))
            EXPECT_EQ(city, "Dublin");
        EXPECT_TRUE(list->FilterOn());
        QApplication::processEvents();  // the counter counts once the event loop runs
        EXPECT_EQ(list->Counter()->Caption(), QStringLiteral("Filtered: %1").arg(dublin));
        EXPECT_EQ(list->SearchField(2)->Color(), TDList::kFilterColor);
        EXPECT_EQ(list->SearchField(1)->Color(), clWindow);
        EXPECT_TRUE(list->Form()->RenderImage().save(test::outputFolder() + "/demo_list_filtered_by_enter.png"));

        // Right-click "Show All": every customer again, nothing said to filter.
        bool clicked = false;
        clickMenuItemWhenShown("Show All", clicked);
        clickAt(w, cellCentre(grid, 2, list->TopDataRow() + 1), Qt::RightButton);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(list->Rows()->recordCount(), total);
        EXPECT_EQ(list->SearchField(2)->Text(), "");
        EXPECT_FALSE(list->FilterOn());
        QApplication::processEvents();
        EXPECT_EQ(list->Counter()->Caption(), unfiltered);

        // F3 on the city: a dialog titled for the user, every city of the table after
        // "(All)", its buttons at the bottom, OK before Cancel; Cork chosen by the mouse.
        QStringList offered;
        QString title;
        bool buttonsBelow = false, okFirst = false;
        whenShown<TListFilterDialog>([&](TListFilterDialog& dialog) {
            title = dialog.Caption();
            offered = dialog.List()->Items()->List();
            const TControl* buttons = dialog.OkButton()->Parent();
            buttonsBelow = buttons->Top() >= dialog.List()->Top() + dialog.List()->Height();
            okFirst = dialog.OkButton()->Left() < dialog.CancelButton()->Left();
            auto* box = qobject_cast<QListWidget*>(widgetOf(dialog.List()));
            const int cork = int(offered.indexOf("Cork"));
            if (box && cork > 0) {
                box->scrollToItem(box->item(cork));
                clickAt(box->viewport(), box->visualItemRect(box->item(cork)).center());
            }
            EXPECT_TRUE(dialog.RenderImage().save(test::outputFolder() + "/demo_list_filter_dialog_values.png"));
            clickAt(widgetOf(dialog.OkButton()), {10, 10});
        });
        clickAt(w, cellCentre(grid, 3, list->TopDataRow()));
        sendKey(w, Qt::Key_F3);
        EXPECT_EQ(title, "Filter: City");
        EXPECT_EQ(offered.value(0), "(All)");
        EXPECT_EQ(offered.size() - 1,
                  test::DemoDatabaseValue(run.database, "SELECT COUNT(DISTINCT CITY) FROM CUSTOMER").toInt());
        EXPECT_TRUE(buttonsBelow);
        EXPECT_TRUE(okFirst);
        EXPECT_EQ(list->SearchField(2)->Text(), "=\"Cork\"");
        for (const QString& city : shownColumn(*list, 3))
            EXPECT_EQ(city, "Cork");
        EXPECT_TRUE(list->Counter()->Caption().startsWith("Filtered: "));
        EXPECT_TRUE(list->Form()->RenderImage().save(test::outputFolder() + "/demo_list_filtered_by_dialog.png"));

        clicked = false;
        clickMenuItemWhenShown("Show All", clicked);
        clickAt(w, cellCentre(grid, 2, list->TopDataRow()), Qt::RightButton);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(list->Rows()->recordCount(), total);
        EXPECT_FALSE(list->FilterOn());

        EXPECT_TRUE(run.person->shown.isEmpty()) << run.person->shown.join('\n').toStdString();
    });
}

TEdit1* fieldOf(TDForm& form, const QString& name, int line = -1)
{
    for (TEdit1* field : form.DataFields())
        if (field->Source().FieldName == name && field->Source().LineNumber == line)
            return field;
    return nullptr;
}

// "Show All" from the list's right-click menu.
void ShowAllBy(TDList* list)
{
    bool clicked = false;
    clickMenuItemWhenShown("Show All", clicked);
    clickAt(widgetOf(list->Grid()), cellCentre(*list->Grid(), 1, list->TopDataRow()), Qt::RightButton);
    EXPECT_TRUE(clicked);
}

// Greek typed into a city's filter as a user types it, lower case with its accent or in
// capitals without one, finds the city in the browse over the database and in the list
// held in memory alike.
TEST(DemoListCommands, AGreekFilterFindsTheCityWhateverItsCaseAndAccents)
{
    RunDemo("Demo-Greek-Pw", [](TDAppl& appl, DemoRun& run) {
        const int patras =
            test::DemoDatabaseValue(run.database, "SELECT COUNT(*) FROM CUSTOMER WHERE CITY = 'Πάτρα'").toInt();
        ASSERT_GT(patras, 0);
        const struct {
            const char* file;
            const char* table;
        } lists[] = {{"CUSTOMER_B.FM", "WORK.CUSTOMER"}, {"CUSTOMER_L.FM", "QRY.CUSTLOCAL"}};
        for (const auto& where : lists) {
            TDList* list = openList(appl, where.file, "Customers", where.table);
            ASSERT_NE(list, nullptr) << where.file;
            for (const QString& typed : {QStringLiteral("πάτρα"), QStringLiteral("ΠΑΤΡΑ")}) {
                SCOPED_TRACE(QString(where.file + QStringLiteral(": ") + typed).toStdString());
                auto* cityField = qobject_cast<QLineEdit*>(widgetOf(list->SearchField(2)));
                ASSERT_NE(cityField, nullptr);
                screen::Click(cityField);
                sendKey(cityField, Qt::Key_A, Qt::ControlModifier);
                sendKey(cityField, Qt::Key_Delete);
                for (const QChar c : typed)
                    sendKey(cityField, 0, Qt::NoModifier, QString(c));
                sendKey(cityField, Qt::Key_Return);
                EXPECT_EQ(list->Rows()->recordCount(), patras);
                const QStringList shown = shownColumn(*list, 3);
                EXPECT_FALSE(shown.isEmpty());
                for (const QString& city : shown)
                    EXPECT_EQ(city, "Πάτρα");
            }
            EXPECT_TRUE(list->Form()->RenderImage().save(test::outputFolder() + "/demo_list_greek_filter_"
                                                         + QString::fromLatin1(where.file).section('.', 0, 0)
                                                         + ".png"));
            appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, list->Form());
        }
    });
}

TEST(DemoListCommands, CustomersAndOrderLinesAreAddedAndDeletedByKeysAndSaved)
{
    RunDemo("Demo-Records-Pw", [](TDAppl& appl, DemoRun& run) {
        const auto value = [&run](const QString& sql) { return test::DemoDatabaseValue(run.database, sql); };
        TDList* list = openList(appl, "CUSTOMER_B.FM", "Customers", "WORK.CUSTOMER");
        ASSERT_NE(list, nullptr);
        TListGrid& grid = *list->Grid();
        QWidget* w = widgetOf(&grid);

        // Sorted by name, the first row marked, the third row current, Enter opens its record.
        clickAt(w, cellCentre(grid, 2, 0));
        ASSERT_EQ(list->Desc.Columns[1].SortState, 1);
        clickAt(w, cellCentre(grid, 2, list->TopDataRow()), Qt::LeftButton, Qt::ControlModifier);
        ASSERT_EQ(list->Group()->MarkCount(), 1);
        clickAt(w, cellCentre(grid, 2, list->TopDataRow() + 2));
        const QString key = list->KeyOfRow(list->CursorRow());
        const QString name = grid.Cells(2, list->CursorRow());
        ASSERT_FALSE(key.isEmpty());
        sendKey(w, Qt::Key_Return);
        TDForm* record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(fieldOf(*record, "NAME")->EditorText(), name);

        // Insert in an order line adds a line, focused; Ctrl+S saves and closes.
        TEdit1* firstOrder = fieldOf(*record, "ORDER_NO", 0);
        ASSERT_NE(firstOrder, nullptr);
        ASSERT_NO_FATAL_FAILURE(clickInto(*firstOrder));
        sendKey(editorOf(firstOrder), Qt::Key_Insert);
        TEdit1* added = record->CurrentEdit();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->Source().FieldName, "ORDER_NO");
        EXPECT_EQ(added->EditorText(), "");
        const int addedLine = added->Source().LineNumber;
        ASSERT_NO_FATAL_FAILURE(typeInto(*record, *added, "ORD-NEW"));
        ASSERT_NO_FATAL_FAILURE(typeInto(*record, *fieldOf(*record, "TOTAL", addedLine), "99"));
        EXPECT_TRUE(record->RenderImage().save(test::outputFolder() + "/demo_order_line_added.png"));
        saveByKeys(fieldOf(*record, "TOTAL", addedLine));
        EXPECT_EQ(appl.Services.FindFormByResName("CUSTOMER_E.FM"), nullptr) << "Ctrl+S saves and closes";
        EXPECT_EQ(
            value(QStringLiteral("SELECT COUNT(*) FROM ORDERS WHERE ORDER_NO = 'ORD-NEW' AND CUSTOMER = %1").arg(key)),
            "1");
        // The list kept its sort and its current record; the marks are gone.
        EXPECT_EQ(list->Group()->MarkCount(), 0);
        EXPECT_EQ(list->Desc.Columns[1].SortState, 1);
        EXPECT_EQ(list->KeyOfRow(list->CursorRow()), key);
        const QStringList names = shownColumn(*list, 2);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        })) << names.join(", ").toStdString();

        // Ctrl+Delete on the new line, confirmed, and the save deletes it.
        sendKey(w, Qt::Key_Return);
        record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        ASSERT_NE(record, nullptr);
        TEdit1* newOrder = nullptr;
        for (TEdit1* field : record->DataFields())
            if (field->Source().FieldName == "ORDER_NO" && field->EditorText() == "ORD-NEW")
                newOrder = field;
        ASSERT_NE(newOrder, nullptr);
        ASSERT_NO_FATAL_FAILURE(clickInto(*newOrder));
        run.person->yesTo = QStringList{"QUESTION_TO_PROCEED_DELETION"};
        sendKey(editorOf(newOrder), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_TRUE(run.person->asked.contains("QUESTION_TO_PROCEED_DELETION"));
        for (TEdit1* field : record->DataFields())
            EXPECT_NE(field->EditorText(), "ORD-NEW");
        saveByKeys(record->CurrentEdit());
        EXPECT_EQ(value("SELECT COUNT(*) FROM ORDERS WHERE ORDER_NO = 'ORD-NEW'"), "0");

        // Insert on the list: a new customer in its record form, saved by Ctrl+S.
        sendKey(w, Qt::Key_Insert);
        record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Mode(), TTask::ptAppend);
        ASSERT_NO_FATAL_FAILURE(typeInto(*record, *fieldOf(*record, "CODE"), "C99999"));
        ASSERT_NO_FATAL_FAILURE(typeInto(*record, *fieldOf(*record, "NAME"), "Zeta Newcomer"));
        saveByKeys(fieldOf(*record, "NAME"));
        EXPECT_EQ(value("SELECT NAME FROM CUSTOMER WHERE CODE = 'C99999'"), "Zeta Newcomer");
        // The list shows the newest records first, the new one current at the top.
        const QString newKey = value("SELECT CUSTOMER FROM CUSTOMER WHERE CODE = 'C99999'");
        EXPECT_EQ(list->CursorRow(), list->TopDataRow());
        EXPECT_EQ(list->KeyOfRow(list->CursorRow()), newKey);
        EXPECT_EQ(grid.Cells(2, list->TopDataRow()), "Zeta Newcomer");
        EXPECT_EQ(list->Desc.Columns[1].SortState, 0) << "the name sort no longer holds";

        // Found by its code and deleted by Delete, once confirmed; a "no" keeps it.
        auto* codeField = qobject_cast<QLineEdit*>(widgetOf(list->SearchField(0)));
        ASSERT_NE(codeField, nullptr);
        screen::Click(codeField);
        typeText(codeField, "C99999");
        sendKey(codeField, Qt::Key_Return);
        ASSERT_EQ(list->Rows()->recordCount(), 1);
        clickAt(w, cellCentre(grid, 1, list->TopDataRow()));
        run.person->yesTo.clear();
        sendKey(w, Qt::Key_Delete);
        EXPECT_EQ(value("SELECT COUNT(*) FROM CUSTOMER WHERE CODE = 'C99999'"), "1");
        run.person->yesTo = QStringList{"QUESTION_TO_PROCEED_DELETION"};
        sendKey(w, Qt::Key_Delete);
        EXPECT_EQ(value("SELECT COUNT(*) FROM CUSTOMER WHERE CODE = 'C99999'"), "0");
        EXPECT_EQ(list->Rows()->recordCount(), 0);

        // A record closed by its Close button with an edit offers to save it.
        ShowAllBy(list);
        clickAt(w, cellCentre(grid, 1, list->TopDataRow()));
        sendKey(w, Qt::Key_Return);
        record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        ASSERT_NE(record, nullptr);
        const QString opened = record->DataGroups()[0]->GetFieldText(QStringLiteral("CODE"));
        ASSERT_NO_FATAL_FAILURE(typeInto(*record, *fieldOf(*record, "PHONE"), "210 555 0000"));
        ASSERT_NO_FATAL_FAILURE(clickInto(*fieldOf(*record, "NAME")));
        run.person->yesTo = QStringList{"QUESTION_TO_SAVE_DATA"};
        run.person->asked.clear();
        clickAt(widgetOf(dynamic_cast<TControl*>(record->FindComponent(u"CloseButton"))), {5, 5});
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(run.person->asked, QStringList{"QUESTION_TO_SAVE_DATA"});
        EXPECT_EQ(value(QStringLiteral("SELECT PHONE FROM CUSTOMER WHERE CODE = '%1'").arg(opened)), "210 555 0000");
        EXPECT_TRUE(run.person->shown.isEmpty()) << run.person->shown.join('\n').toStdString();
    });
}

}  // namespace
}  // namespace zentra
