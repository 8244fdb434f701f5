// The demo's customer record worked by keys and mouse on its real widgets, offscreen: dates
// that show whole (a refused one's word read whole at the form's edge), the "Kind" combo
// and the country lookup by keyboard and mouse, Esc and F2 in a field, Tab through a
// record's fields and its order lines, focus frames, the computed total shown as an amount,
// and bad input refused with a word that names the field. Each check looks at what the
// widgets, the focus or the database then hold.

#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_lookup_list.h"
#include "forms/field_source.h"
#include "forms/field_ui_state.h"
#include "platform/ui/keys.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/find_component.h"
#include "tests/support/form_keys.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zentra {
namespace {

using test::editorOf;
using test::fieldOf;
using test::widgetOf;
namespace screen = test::screen;

const QString kCustomer = QStringLiteral("CUSTOMER");

TEdit1* computedField(TDForm& form)
{
    for (TEdit1* field : form.DataFields())
        if (!field->Source().FunctionText.isEmpty())
            return field;
    return nullptr;
}

// The widget of the form's component with `name` (its buttons).
QWidget* named(TDForm& form, const char* name)
{
    return widgetOf(dynamic_cast<TControl*>(form.FindComponent(QString::fromLatin1(name))));
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

// A click of the mouse at a point of `widget` (its centre when not given), through the window
// it shows in: the widget under the pointer takes it.
void click(QWidget* widget, QPoint at = QPoint(-1, -1))
{
    screen::Click(widget, at);
}

// A key pressed in the program's active window: the widget with the focus, or the open
// drop-down, takes it.
void key(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    screen::Key(nullptr, code, modifiers);
}

// Text typed on the keyboard; a letter beyond a plain keyboard's (Greek, an umlaut) comes
// with its key's code as X reports it, the code of its capital.
void type(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            screen::Type(nullptr, QString(c));
            continue;
        }
        const QChar upper = c.toUpper();
        screen::Key(nullptr, upper.isLetterOrNumber() ? int(upper.unicode()) : int(Qt::Key_unknown),
                    c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }
}

// The field whose editor has the keyboard's focus.
TEdit1* focusedField(TDForm& form)
{
    for (TEdit1* field : form.DataFields())
        if (editorOf(field) && editorOf(field) == focused())
            return field;
    return nullptr;
}

// The room a line edit gives its text: the inside of its frame, left of the first icon
// it shows.
int textRoom(QLineEdit& line)
{
    int right = line.width() - 4;
    for (QToolButton* icon : line.findChildren<QToolButton*>())
        if (icon->isVisible())
            right = std::min(right, icon->x());
    return right - 4;
}

// Runs `body` on the demo's customer 3 ("Nordwind") opened for editing in a shown main
// window of a working size, the window active so the widgets take the focus.
void onCustomerRecord(const std::function<void(TDAppl&, TDForm&, test::MessageKeeper&, const QString&)>& body)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Fields-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        appl.Services.RunScript(
            "call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"3=CUSTOMER\")",
            *appl.MainContext, nullptr);
        TDForm* record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        if (!record || !test::showFormWindow(record)) {
            ADD_FAILURE() << "the customer form did not open: " << messages->shown.join('\n').toStdString();
            return 0;
        }
        body(appl, *record, *messages, database);
        return 0;
    });
}

void save(const QString& name, QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->grab().save(test::outputFolder() + u'/' + name));
}

// The word that refuses a field's text, as it stands painted under the field.
TLabel* refusalLabel(const TComponent& owner, TEdit1& field)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        TComponent* part = owner.Components(i);
        if (auto* label = dynamic_cast<TLabel*>(part); label && label->Visible() && label->Parent() == field.Parent()
                                                       && label->Caption().startsWith(field.Title() + u':'))
            return label;
        if (TLabel* found = refusalLabel(*part, field))
            return found;
    }
    return nullptr;
}

QString refusalShown(const TComponent& owner, TEdit1& field)
{
    const TLabel* label = refusalLabel(owner, field);
    return label ? label->Caption() : QString();
}

// The visible fields and captions beside `field` that its refusal's word lies over.
QStringList coveredByRefusal(const TComponent& owner, TEdit1& field)
{
    QStringList covered;
    const TLabel* word = refusalLabel(owner, field);
    if (!word)
        return {"no refusal shown"};
    const TRect w = word->BoundsRect();
    const TWinControl* parent = field.Parent();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        const TControl* other = parent->Controls(i);
        const TRect o = other->BoundsRect();
        if (other == word || other == &field || other == field.Editor() || !other->Visible() || other->Align() != alNone
            || (o.Right <= field.Left() && o.Top <= field.Top() + 1))
            continue;  // the field's own editor, and its caption on its left
        if (w.Left < o.Right && o.Left < w.Right && w.Top < o.Bottom && o.Top < w.Bottom)
            covered << other->Name();
    }
    return covered;
}

// The texts of a drop-down list's first column as it shows them.
QStringList shownRows(TDList& list)
{
    QStringList texts;
    for (int row = list.TopDataRow(); row < list.TopDataRow() + list.FilledRows(); ++row)
        texts << list.Grid()->Cells(1, row);
    return texts;
}

TEST(DemoFieldEntry, DatesTypedByKeysShowWholeBeforeTheCalendarButton)
{
    onCustomerRecord([](TDAppl&, TDForm& record, test::MessageKeeper&, const QString& database) {
        TEdit1* since = fieldOf(record, kCustomer, "SINCE");
        TEdit1* credit = fieldOf(record, kCustomer, "CREDIT");
        TEdit1* orderDate = fieldOf(record, "ORDERS", "ODATE", 0);
        ASSERT_TRUE(since && credit && orderDate);
        auto* sinceLine = qobject_cast<QLineEdit*>(editorOf(since));
        auto* orderLine = qobject_cast<QLineEdit*>(editorOf(orderDate));
        ASSERT_TRUE(sinceLine && orderLine);

        click(sinceLine);
        ASSERT_EQ(focused(), sinceLine);
        type("15/03/2024");
        key(Qt::Key_Tab);
        EXPECT_EQ(focusedField(record), credit);
        EXPECT_EQ(sinceLine->text(), "15/03/2024");
        // The whole date fits left of the calendar button, which is there to click.
        const QFontMetrics metrics(sinceLine->font());
        for (QLineEdit* line : {sinceLine, orderLine}) {
            EXPECT_LE(metrics.horizontalAdvance(line->text()), textRoom(*line)) << line->text().toStdString();
            const QList<QToolButton*> icons = line->findChildren<QToolButton*>();
            EXPECT_EQ(std::count_if(icons.begin(), icons.end(), [](QToolButton* b) { return b->isVisible(); }), 1)
                << "only the calendar's button";
        }
        EXPECT_EQ(orderLine->text(), "03/02/2026");
        save("demo_fields_dates.png", widgetOf(&record));

        // A day the month does not have is refused: the field keeps the focus and a word
        // under it names the field; Esc gives the date back.
        click(sinceLine);
        key(Qt::Key_A, Qt::ControlModifier);
        type("31/02/2024");
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), sinceLine);
        EXPECT_EQ(refusalShown(record, *since), "Since: '31/02/2024' is not a valid date");
        // The word is read whole, inside the form's group, over no other field.
        if (const TLabel* word = refusalLabel(record, *since)) {
            EXPECT_GE(word->Left(), 0);
            EXPECT_LE(word->Left() + word->Width(), word->Parent()->ClientWidth()) << "the word is cut at the edge";
        }
        EXPECT_EQ(coveredByRefusal(record, *since), QStringList()) << "the refusal lies over another field";
        save("demo_fields_date_refused.png", widgetOf(&record));
        key(Qt::Key_Escape);
        EXPECT_EQ(sinceLine->text(), "15/03/2024");
        EXPECT_EQ(refusalShown(record, *since), "");
        key(Qt::Key_Tab);
        EXPECT_EQ(focusedField(record), credit);
        click(sinceLine);
        // Saved by the form's own button, the date reaches the record.
        click(named(record, "SaveButton"));
        EXPECT_EQ(
            test::DemoDatabaseValue(database, "SELECT strftime('%d/%m/%Y', SINCE) FROM CUSTOMER WHERE CUSTOMER = 3"),
            "15/03/2024");
    });
}

TEST(DemoFieldEntry, TheKindComboDropsTheChoicesItsScriptLoadsByMouseAndByKeys)
{
    onCustomerRecord([](TDAppl& appl, TDForm& record, test::MessageKeeper&, const QString& database) {
        TEdit1* kind = fieldOf(record, kCustomer, "KIND");
        TEdit1* country = fieldOf(record, "COUNTRY", "NAME");
        ASSERT_TRUE(kind && country);
        auto* box = qobject_cast<QComboBox*>(editorOf(kind));
        ASSERT_NE(box, nullptr);
        const QStringList choices{"Retail", "Wholesale", "Public sector"};

        // The mouse opens the drop-down, which shows the choices the form's start loaded.
        click(box, QPoint(box->width() - 8, box->height() / 2));
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(view->isVisible()) << "the click dropped nothing";
        QStringList shown;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            shown << view->model()->index(row, 0).data().toString();
        EXPECT_EQ(shown, choices);
        save("demo_fields_kind_dropped.png", box->window());
        key(Qt::Key_Escape);
        ASSERT_FALSE(view->isVisible()) << "Escape left the drop-down open";

        // By keys: Tab from the country reaches the combo, F4 drops it, Down and Enter choose.
        click(editorOf(country));
        key(Qt::Key_Tab);
        ASSERT_EQ(focused(), box);
        key(Qt::Key_F4);
        ASSERT_TRUE(view->isVisible()) << "F4 dropped nothing";
        key(Qt::Key_Down);
        const QString highlighted = view->currentIndex().data().toString();
        EXPECT_TRUE(choices.contains(highlighted)) << highlighted.toStdString();
        key(Qt::Key_Return);
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(box->currentText(), highlighted);
        key(Qt::Key_Tab);
        appl.Services.RunScript("call CloseForm(\"1\")", *appl.MainContext, &record);
        EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT KIND FROM CUSTOMER WHERE CUSTOMER = 3"), highlighted);
    });
}

TEST(DemoFieldEntry, TheCountryLookupNarrowsOnGreekTakesTheHighlightedRowAndClosesWhenLeft)
{
    onCustomerRecord([](TDAppl&, TDForm& record, test::MessageKeeper&, const QString& database) {
        TEdit1* country = fieldOf(record, "COUNTRY", "NAME");
        TEdit1* kind = fieldOf(record, kCustomer, "KIND");
        ASSERT_TRUE(country && kind);
        auto* line = qobject_cast<QLineEdit*>(editorOf(country));
        ASSERT_NE(line, nullptr);
        TFieldUiState& ui = record.FieldUi();
        const auto openList = [&]() -> TDList* {
            return ui.ListOpen() ? dynamic_cast<TDList*>(ui.OpenList->ListControl()) : nullptr;
        };

        // Latin letters narrow the list; Down highlights the next row and Enter takes it.
        click(line);
        key(Qt::Key_A, Qt::ControlModifier);
        type("e");
        TDList* list = openList();
        ASSERT_NE(list, nullptr) << "typing opened no list";
        EXPECT_EQ(shownRows(*list), (QStringList{"Deutschland", "Ireland"}));
        key(Qt::Key_Down);
        const QString highlighted = list->Grid()->Cells(1, list->Grid()->Row());
        EXPECT_EQ(highlighted, "Ireland");
        key(Qt::Key_Return);
        EXPECT_FALSE(ui.ListOpen());
        EXPECT_EQ(line->text(), highlighted);
        EXPECT_EQ(focused(), line);

        // Greek letters narrow it too.
        key(Qt::Key_A, Qt::ControlModifier);
        type("Ελ");
        list = openList();
        ASSERT_NE(list, nullptr) << "Greek typing opened no list";
        EXPECT_EQ(shownRows(*list), QStringList{"Ελλάδα"});
        save("demo_fields_country_greek.png", widgetOf(&record));

        // Leaving the field closes the list it opened and takes the country the typed text
        // finds first, as the list showed it (never the one chosen before, silently).
        click(editorOf(kind));
        EXPECT_FALSE(ui.ListOpen()) << "the list stayed open over the form";
        EXPECT_EQ(line->text(), "Ελλάδα");
        save("demo_fields_country_left.png", widgetOf(&record));
        click(named(record, "SaveButton"));
        EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNTRY FROM CUSTOMER WHERE CUSTOMER = 3"), "1");
    });
}

// The customer form docked in its page of the main window: the row of menu buttons that
// takes the place of its menu bar stands above the form's contents, so the title of its
// group at the top is seen whole.
TEST(DemoFieldEntry, TheDockedFormsMenuRowLeavesTheTitleOfItsFirstGroupInView)
{
    onCustomerRecord([](TDAppl&, TDForm& record, test::MessageKeeper&, const QString&) {
        QWidget* menuRow = widgetOf(dynamic_cast<TControl*>(record.FindComponent(QStringLiteral("MainMenuPanel"))));
        TDPanel* group = record.GroupPanel(0);
        ASSERT_TRUE(menuRow && group && group->TitleBar);
        QWidget* title = widgetOf(group->TitleBar);
        ASSERT_TRUE(title && title->isVisible());
        QWidget* window = title->window();
        const QRect row(menuRow->mapTo(window, QPoint(0, 0)), menuRow->size());
        const QRect bar(title->mapTo(window, QPoint(0, 0)), title->size());
        EXPECT_FALSE(row.intersects(bar))
            << "the menu row covers the group's title: row " << row.bottom() << ", title " << bar.top();
        EXPECT_EQ(bar.height(), 20);
        save("demo_fields_group_title.png", widgetOf(&record));
    });
}

// The country's list opened by a click on its drop-down button, then worked by the keys:
// the field keeps the keys, Enter takes the highlighted row and Tab goes on to the field
// after the country, as it does when no list was open.
TEST(DemoFieldEntry, AfterAChoiceFromTheDropDownButtonTabGoesOnToTheNextField)
{
    onCustomerRecord([](TDAppl&, TDForm& record, test::MessageKeeper&, const QString&) {
        TEdit1* country = fieldOf(record, "COUNTRY", "NAME");
        ASSERT_NE(country, nullptr);
        auto* line = qobject_cast<QLineEdit*>(editorOf(country));
        ASSERT_NE(line, nullptr);
        TFieldUiState& ui = record.FieldUi();

        // Where Tab leads from the country when no list was open.
        click(line);
        key(Qt::Key_Tab);
        TEdit1* next = focusedField(record);
        ASSERT_NE(next, nullptr);
        ASSERT_NE(next, country);

        click(line);
        ASSERT_TRUE(ui.DropDownButton);
        click(widgetOf(ui.DropDownButton.get()));
        ASSERT_TRUE(ui.ListOpen()) << "the button opened no list";
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        EXPECT_FALSE(ui.ListOpen());
        EXPECT_EQ(focused(), line) << "the button kept the keys";
        const QString chosen = line->text();
        EXPECT_FALSE(chosen.isEmpty());
        key(Qt::Key_Tab);
        EXPECT_EQ(focusedField(record), next)
            << "Tab left the focus on " << (focused() ? focused()->metaObject()->className() : "nothing");
        EXPECT_EQ(line->text(), chosen);
    });
}

TEST(DemoFieldEntry, KeysUndoEditAndStepThroughFieldsAndOrderLinesWithAVisibleFocus)
{
    onCustomerRecord([](TDAppl&, TDForm& record, test::MessageKeeper&, const QString&) {
        TEdit1* name = fieldOf(record, kCustomer, "NAME");
        TEdit1* city = fieldOf(record, kCustomer, "CITY");
        TEdit1* credit = fieldOf(record, kCustomer, "CREDIT");
        TEdit1* notes = fieldOf(record, kCustomer, "NOTES");
        TEdit1* active = fieldOf(record, kCustomer, "ACTIVE");
        TEdit1* kind = fieldOf(record, kCustomer, "KIND");
        TEdit1* lastOfFirstLine = fieldOf(record, "ORDERS", "TOTAL", 0);
        TEdit1* firstOfSecondLine = fieldOf(record, "ORDERS", "ORDER_NO", 1);
        ASSERT_TRUE(name && city && credit && notes && active && kind && lastOfFirstLine && firstOfSecondLine);
        auto* nameLine = qobject_cast<QLineEdit*>(editorOf(name));
        auto* cityLine = qobject_cast<QLineEdit*>(editorOf(city));
        ASSERT_TRUE(nameLine && cityLine);

        // Esc takes back what was typed into the field, which keeps the focus.
        click(nameLine);
        key(Qt::Key_End);
        type(" AG");
        EXPECT_EQ(nameLine->text(), "Nordwind Handel GmbH AG");
        key(Qt::Key_Escape);
        EXPECT_EQ(nameLine->text(), "Nordwind Handel GmbH");
        EXPECT_EQ(focused(), nameLine);
        EXPECT_EQ(record.Caption(), "Customer: Nordwind Handel GmbH");

        // F2 puts the caret after the old text: typing goes on after it.
        click(cityLine, QPoint(3, cityLine->height() / 2));
        key(Qt::Key_Home);
        key(Qt::Key_F2);
        EXPECT_FALSE(cityLine->hasSelectedText());
        EXPECT_EQ(cityLine->cursorPosition(), cityLine->text().size());
        type("-Altona");
        EXPECT_EQ(cityLine->text(), "Hamburg-Altona");
        key(Qt::Key_Escape);
        EXPECT_EQ(cityLine->text(), "Hamburg");

        // Tab passes the computed total by, both ways.
        click(editorOf(credit));
        key(Qt::Key_Tab);
        EXPECT_EQ(focusedField(record), notes);
        key(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(focusedField(record), credit);

        // From an order line's last field Tab goes on to the next line.
        click(editorOf(lastOfFirstLine));
        key(Qt::Key_Tab);
        EXPECT_EQ(focusedField(record), firstOfSecondLine);

        // A check box and a button show where the focus is.
        QWidget* box = editorOf(active);
        QWidget* greet = named(record, "GreetButton");
        ASSERT_TRUE(box && greet);
        const QImage boxAway = box->grab().toImage(), greetAway = greet->grab().toImage();
        click(editorOf(kind));
        key(Qt::Key_Tab);
        ASSERT_EQ(focused(), box);
        EXPECT_NE(box->grab().toImage(), boxAway) << "the check box shows no focus";
        save("demo_fields_check_focus.png", box->parentWidget());
        click(editorOf(notes));
        key(Qt::Key_Tab);
        ASSERT_EQ(focused(), greet);
        EXPECT_NE(greet->grab().toImage(), greetAway) << "the button shows no focus";
        save("demo_fields_button_focus.png", greet->parentWidget());
    });
}

// A button's shortcut works from any field of its form: Ctrl+G in the name field runs the
// "Greet" button's command, and the field keeps the focus and its text.
TEST(DemoFieldEntry, AButtonsShortcutRunsItsCommandFromAnyFieldOfTheForm)
{
    onCustomerRecord([](TDAppl&, TDForm& record, test::MessageKeeper& messages, const QString&) {
        TEdit1* name = fieldOf(record, kCustomer, "NAME");
        ASSERT_TRUE(name);
        click(editorOf(name));
        ASSERT_EQ(focusedField(record), name);
        const QString text = name->EditorText();
        key(Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(messages.shown.join('\n').contains("Greetings from the customer form"))
            << messages.shown.join('\n').toStdString();
        EXPECT_EQ(focusedField(record), name);
        EXPECT_EQ(name->EditorText(), text) << "the shortcut is not typed into the field";
        // A key no button carries runs nothing.
        const qsizetype shown = messages.shown.size();
        key(Qt::Key_J, Qt::ControlModifier);
        EXPECT_EQ(messages.shown.size(), shown);
    });
}

TEST(DemoFieldEntry, BadInputIsRefusedWithAWordNamingTheFieldAndTotalsReadAsAmounts)
{
    onCustomerRecord([](TDAppl& appl, TDForm& record, test::MessageKeeper& messages, const QString& database) {
        TEdit1* credit = fieldOf(record, kCustomer, "CREDIT");
        TEdit1* city = fieldOf(record, kCustomer, "CITY");
        TEdit1* total = computedField(record);
        TEdit1* orderTotal = fieldOf(record, "ORDERS", "TOTAL", 0);
        ASSERT_TRUE(credit && city && total && orderTotal);
        auto* creditLine = qobject_cast<QLineEdit*>(editorOf(credit));
        auto* totalLine = qobject_cast<QLineEdit*>(editorOf(total));
        ASSERT_TRUE(creditLine && totalLine);

        // The computed total reads as the amounts beside it, and follows a line typed in.
        EXPECT_EQ(totalLine->text().trimmed(), "374.00");
        EXPECT_TRUE(totalLine->alignment() & Qt::AlignRight);
        click(editorOf(orderTotal));
        key(Qt::Key_A, Qt::ControlModifier);
        type("1250.5");
        key(Qt::Key_Tab);
        EXPECT_EQ(totalLine->text().trimmed(), "1,250.50");

        // Letters in a number field are refused as they are typed.
        click(creditLine);
        key(Qt::Key_A, Qt::ControlModifier);
        type("12abc");
        EXPECT_EQ(creditLine->text(), "12");
        EXPECT_EQ(refusalShown(record, *credit), "Credit limit: 'c' is not part of a number");
        EXPECT_EQ(coveredByRefusal(record, *credit), QStringList()) << "the refusal lies over another field";
        type("34.56");
        key(Qt::Key_Tab);
        EXPECT_EQ(creditLine->text().trimmed(), "1,234.56");
        EXPECT_EQ(refusalShown(record, *credit), "");

        // A city the code page cannot hold: the word under the field, and the save names
        // the form and the field, never the form's file.
        click(editorOf(city));
        key(Qt::Key_A, Qt::ControlModifier);
        type("Österreich");
        key(Qt::Key_Tab);
        EXPECT_TRUE(refusalShown(record, *city).startsWith("City: ")) << refusalShown(record, *city).toStdString();
        EXPECT_EQ(coveredByRefusal(record, *city), QStringList()) << "the refusal lies over another field";
        save("demo_fields_city_refused.png", widgetOf(&record));
        click(named(record, "SaveButton"));
        const QString said = messages.shown.join('\n');
        EXPECT_TRUE(said.contains("Customer") && said.contains("City: ")) << said.toStdString();
        EXPECT_FALSE(said.contains("CUSTOMER_E.FM")) << said.toStdString();
        key(Qt::Key_Escape);
        click(named(record, "SaveButton"));
        EXPECT_EQ(appl.Services.FindFormByResName("CUSTOMER_E.FM"), nullptr);
        EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT CITY || '/' || CREDIT FROM CUSTOMER WHERE CUSTOMER = 3"),
                  "Hamburg/1234.56");

        // The list of customers held in memory shows the credit as an amount.
        appl.Services.RunScript(
            "call OpenFormTop(\"ptBrowse\",\"CUSTOMER_L.FM;CP=Customers in memory\",\"QRY.CUSTLOCAL\")",
            *appl.MainContext, nullptr);
        TDForm* local = appl.Services.FindFormByResName("CUSTOMER_L.FM");
        TDList* held = local ? test::FindOwned<TDList>(*local) : nullptr;
        ASSERT_TRUE(held && held->Grid());
        // The customer's code typed into the list's search field, F4 filters the held rows.
        click(widgetOf(held->SearchField(0)));
        type("C003");
        key(Qt::Key_F4);
        QStringList credits;
        for (int row = held->TopDataRow(); row < held->TopDataRow() + held->FilledRows(); ++row)
            if (held->Grid()->Cells(1, row) == "C003")
                credits << held->Grid()->Cells(5, row);
        EXPECT_EQ(credits, QStringList{"1,234.56"});
        save("demo_fields_local_credit.png", widgetOf(local));
    });
}

}  // namespace
}  // namespace zentra
