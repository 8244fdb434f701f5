// The demo's customer record typed into the way a user does, in process and offscreen after
// the dialog-free login, with the Greek number format (decimal comma): every kind of field
// of the form takes its text, a number is shown grouped and stored as a number, a blank
// date stays blank, text that is no number is refused, the form's change routine and its
// computed field follow the typing, the country is chosen from its drop-down and a new one
// is added through "...", Enter and the arrows move between fields and record lines, a
// paste on an empty order line adds the order, a city the code page cannot hold is refused,
// and the save writes the rest.

#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "forms/field_source.h"
#include "platform/format/format_settings.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "shell/appl_hook.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/form_keys.h"
#include "tests/support/test_support.h"
#include "tests/support/user_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "forms/data_panel.h"
#include <memory>

namespace zentra {
namespace {

using test::fieldOf;

using test::clickInto;
using test::editorOf;
using test::key;
using test::type;
using test::typeInto;

// Text put on the clipboard and pasted with Ctrl+V over what the field holds, the field
// clicked into first.
void pasteInto(TEdit1& field, const QString& text)
{
    QApplication::clipboard()->setText(text);
    ASSERT_NO_FATAL_FAILURE(clickInto(field));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_A, Qt::ControlModifier));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_V, Qt::ControlModifier));
}

// A click into another field, which the field holding the focus may refuse to give up.
void clickAway(TEdit1& to)
{
    test::screen::Click(editorOf(&to));
}

QString fieldKey(const TEdit1* field)
{
    return field ? field->Source().FieldName + u'@' + QString::number(field->Source().LineNumber)
                 : QStringLiteral("none");
}

// Keeps what the program shows and takes the name the program proposes in its input dialogs.
class ProposalTaker : public test::MessageKeeper {
public:
    QString InputText(const QString&, const QString&, const QString& proposed) override
    {
        proposals << proposed;
        return proposed;
    }
    QStringList proposals;
};

TEST(DemoRecordEntry, AUserTypesIntoEveryFieldOfTheCustomerAndSaves)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Entry-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    auto messages = std::make_shared<ProposalTaker>();
    // The forms show their widgets, so the keys go in as a user's do.
    ui::SetInteractive(true);
    const std::shared_ptr<void> restore(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        test::SizeMainWindowAsOnAScreen(appl);
        // The application takes its number format from the system's locale, Greek here
        // (the test runs with LC_ALL=el_GR.UTF-8): a decimal comma, a full stop between thousands.
        if (AppFormatSettings().decimalSeparator != u',' || AppFormatSettings().thousandSeparator != u'.') {
            ADD_FAILURE() << "the application's format is not Greek: run with LC_ALL=el_GR.UTF-8";
            return 0;
        }
        appl.Services.RunScript(
            "call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"3=CUSTOMER\")",
            *appl.MainContext, nullptr);
        TDForm* record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        if (!record) {
            ADD_FAILURE() << "the record form did not open: " << messages->shown.join('\n').toStdString();
            return 0;
        }
        const QString customer = QStringLiteral("CUSTOMER");
        TEdit1* code = fieldOf(*record, customer, "CODE");
        TEdit1* name = fieldOf(*record, customer, "NAME");
        TEdit1* kind = fieldOf(*record, customer, "KIND");
        TEdit1* active = fieldOf(*record, customer, "ACTIVE");
        TEdit1* since = fieldOf(*record, customer, "SINCE");
        TEdit1* credit = fieldOf(*record, customer, "CREDIT");
        TEdit1* total = nullptr;  // the computed sum of the orders
        for (TEdit1* field : record->DataFields())
            if (!field->Source().FunctionText.isEmpty())
                total = field;
        TEdit1* notes = fieldOf(*record, customer, "NOTES");
        TEdit1* country = fieldOf(*record, QStringLiteral("COUNTRY"), "NAME");
        TEdit1* firstTotal = fieldOf(*record, QStringLiteral("ORDERS"), "TOTAL", 0);
        TEdit1* firstNumber = fieldOf(*record, QStringLiteral("ORDERS"), "ORDER_NO", 0);
        TEdit1* secondNumber = fieldOf(*record, QStringLiteral("ORDERS"), "ORDER_NO", 1);
        TEdit1* secondTotal = fieldOf(*record, QStringLiteral("ORDERS"), "TOTAL", 1);
        if (!code || !name || !kind || !active || !since || !credit || !total || !notes || !country || !firstTotal
            || !firstNumber || !secondNumber || !secondTotal) {
            ADD_FAILURE() << "the record form lacks a field";
            return 0;
        }
        // The editors by kind, and the form's start filled the kinds of customer.
        EXPECT_EQ(kind->Typ, TEdType::etCombo);
        EXPECT_EQ(active->Typ, TEdType::etCheck);
        EXPECT_EQ(since->Typ, TEdType::etDate);
        EXPECT_EQ(notes->Typ, TEdType::etMemo);
        EXPECT_EQ(kind->DropDownItems(), (QStringList{"Retail", "Wholesale", "Public sector"}));
        // The computed field shows the sum of the customer's orders (one of 374).
        EXPECT_EQ(total->EditorText().trimmed(), "374,00");

        // Enter steps to the next field by tab number.
        if (!test::showFormWindow(record)) {
            ADD_FAILURE() << "the record form shows nothing";
            return 0;
        }
        clickInto(*code);
        key(Qt::Key_Return);
        EXPECT_EQ(fieldKey(record->CurrentEdit()), "NAME@-1");

        // The name's change routine runs as the user types: the caption follows.
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Nordwind Handel AG"));
        EXPECT_EQ(record->Caption(), "Customer: Nordwind Handel AG");

        typeInto(*record, *kind, QStringLiteral("Wholesale"));
        test::screen::Click(editorOf(active));  // the box ticked by a click
        EXPECT_TRUE(static_cast<TCheckBox*>(active->Editor())->Checked());
        typeInto(*record, *notes, QStringLiteral("Prefers delivery on Mondays\nCall before noon"));

        // A blank date stays blank.
        clickInto(*since);
        clickInto(*credit);
        EXPECT_EQ(since->EditorText(), "");

        // A number with the Greek decimal comma is shown grouped; text that is no number is
        // refused: the field keeps the focus and the record its value.
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("1234,5"));
        clickInto(*notes);
        EXPECT_EQ(credit->EditorText().trimmed(), "1.234,50");
        pasteInto(*credit, QStringLiteral("12x4"));
        clickAway(*notes);
        EXPECT_EQ(record->CurrentEdit(), credit);
        EXPECT_FALSE(credit->RefusalReason().isEmpty());
        EXPECT_EQ(credit->Editor()->Hint(), credit->RefusalReason());
        typeInto(*record, *credit, QStringLiteral("1234,5"));
        clickInto(*notes);
        EXPECT_EQ(record->CurrentEdit(), notes);

        // The country's drop-down filters on what is typed ("%" is a wildcard), Enter takes the row.
        typeInto(*record, *country, QStringLiteral("%lan"));
        EXPECT_TRUE(record->FieldUi().ListOpen());
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Ir"));
        key(Qt::Key_Return);
        EXPECT_FALSE(record->FieldUi().ListOpen());
        EXPECT_EQ(country->EditorText(), "Ireland");
        EXPECT_EQ(country->Source().GetFieldText(), "3");

        // The user empties the country and adds a new one through "...": the country form
        // opens to append, and the saved country comes back into the customer.
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        clickInto(*notes);
        EXPECT_EQ(country->Source().GetFieldText(), "");
        clickInto(*country);
        if (!record->FieldUi().EllipsisButton) {
            ADD_FAILURE() << "the country field shows no \"...\"";
            return 0;
        }
        test::screen::Click(test::widgetOf(record->FieldUi().EllipsisButton));
        TDForm* countryForm = appl.Services.FindFormByResName("COUNTRY_E.FM");
        if (!countryForm) {
            ADD_FAILURE() << "\"...\" opened no country form";
            return 0;
        }
        EXPECT_EQ(countryForm->Mode(), TTask::ptAppend);
        TEdit1* countryName = fieldOf(*countryForm, QStringLiteral("COUNTRY"), "NAME");
        if (!countryName || !test::showFormWindow(countryForm)) {
            ADD_FAILURE() << "the country form shows no name to type";
            return 0;
        }
        typeInto(*countryForm, *countryName, QStringLiteral("Κύπρος"));
        key(Qt::Key_S, Qt::ControlModifier);  // saves and closes the country form
        EXPECT_EQ(appl.Services.FindFormByResName("COUNTRY_E.FM"), nullptr);
        const QString newCountry =
            test::DemoDatabaseValue(database, "SELECT COUNTRY FROM COUNTRY WHERE NAME = 'Κύπρος'");
        EXPECT_FALSE(newCountry.isEmpty());
        EXPECT_EQ(country->EditorText(), "Κύπρος");
        EXPECT_EQ(country->Source().GetFieldText(), newCountry);

        // The order lines: the arrows move between lines, a total typed on the first line
        // updates the computed sum, a paste on the empty second line adds an order.
        clickInto(*firstNumber);
        key(Qt::Key_Down);
        EXPECT_EQ(fieldKey(record->CurrentEdit()), "ORDER_NO@1");
        key(Qt::Key_Up);
        EXPECT_EQ(fieldKey(record->CurrentEdit()), "ORDER_NO@0");
        typeInto(*record, *firstTotal, QStringLiteral("400,25"));
        clickInto(*firstNumber);
        EXPECT_EQ(total->EditorText().trimmed(), "400,25");
        pasteInto(*secondNumber, QStringLiteral("ORD-9001"));
        typeInto(*record, *secondTotal, QStringLiteral("10"));
        clickInto(*secondNumber);
        EXPECT_EQ(total->EditorText().trimmed(), "410,25");

        EXPECT_TRUE(record->RenderImage().save(test::outputFolder() + "/demo_customer_typed.png"));
        // "Set as default form content" keeps the form's values for the next new customer.
        appl.Services.RunScript("call MenuExec(11029)", *appl.MainContext, record);
        EXPECT_EQ(messages->proposals, QStringList{"CUSTOMER_E0.DF"});
        // The application keeps its texts in code page 1253 (Greek): a city it cannot hold
        // would be saved as "?sterreich". The field refuses it and names the character; the
        // save leaves the city as it was.
        TEdit1* city = fieldOf(*record, customer, "CITY");
        if (!city) {
            ADD_FAILURE() << "the record form lacks the city";
            return 0;
        }
        typeInto(*record, *city, QStringLiteral("Österreich"));
        clickAway(*notes);
        EXPECT_EQ(record->CurrentEdit(), city);
        EXPECT_TRUE(city->RefusalReason().endsWith(QStringLiteral(": Ö"))) << city->RefusalReason().toStdString();
        EXPECT_EQ(city->Editor()->Hint(), city->RefusalReason());
        EXPECT_EQ(city->EditorText(), "Österreich") << "the refused text stays for the user to correct";
        clickAway(*notes);  // leaving again without a change checks again
        EXPECT_EQ(record->CurrentEdit(), city);
        // Saving does not drop the refused change silently: the form stays open and says why.
        appl.Services.RunScript("call CloseForm(\"1\")", *appl.MainContext, record);
        EXPECT_EQ(appl.Services.FindFormByResName("CUSTOMER_E.FM"), record) << "the form closed over a refused field";
        EXPECT_TRUE(messages->shown.join('\n').contains(QStringLiteral(": Ö")))
            << messages->shown.join('\n').toStdString();
        messages->shown.clear();
        typeInto(*record, *city, QStringLiteral("Hamburg"));
        appl.Services.RunScript("call CloseForm(\"1\")", *appl.MainContext, record);
        EXPECT_EQ(appl.Services.FindFormByResName("CUSTOMER_E.FM"), nullptr) << "the record form stayed open";
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->shown.join('\n').toStdString();

        // A new customer starts with the kept values.
        appl.Services.RunScript(
            "call OpenFormTop(\"ptAppend\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"=CUSTOMER\")",
            *appl.MainContext, nullptr);
        TDForm* fresh = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        if (fresh) {
            EXPECT_EQ(fresh->Mode(), TTask::ptAppend);
            TEdit1* freshKind = fieldOf(*fresh, customer, "KIND");
            TEdit1* freshCity = fieldOf(*fresh, customer, "CITY");
            EXPECT_EQ(freshKind ? freshKind->EditorText() : QString(), "Wholesale");
            EXPECT_EQ(freshCity ? freshCity->EditorText() : QString(), "Hamburg");
            appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, fresh);
        } else {
            ADD_FAILURE() << "no form to append a customer: " << messages->shown.join('\n').toStdString();
        }

        const auto value = [&](const char* sql) { return test::DemoDatabaseValue(database, QString::fromUtf8(sql)); };
        EXPECT_EQ(value("SELECT NAME FROM CUSTOMER WHERE CUSTOMER = 3"), "Nordwind Handel AG");
        EXPECT_EQ(value("SELECT KIND FROM CUSTOMER WHERE CUSTOMER = 3"), "Wholesale");
        EXPECT_EQ(value("SELECT CITY FROM CUSTOMER WHERE CUSTOMER = 3"), "Hamburg");
        EXPECT_EQ(value("SELECT ACTIVE FROM CUSTOMER WHERE CUSTOMER = 3"), "1");
        EXPECT_EQ(value("SELECT SINCE IS NULL FROM CUSTOMER WHERE CUSTOMER = 3"), "1");
        // Numbers are stored as numbers (read here through SQLite's own text of them).
        EXPECT_EQ(value("SELECT typeof(CREDIT) || ' ' || CREDIT FROM CUSTOMER WHERE CUSTOMER = 3"), "real 1234.5");
        EXPECT_EQ(value("SELECT NOTES FROM CUSTOMER WHERE CUSTOMER = 3"),
                  "Prefers delivery on Mondays\nCall before noon");
        EXPECT_EQ(value("SELECT COUNTRY FROM CUSTOMER WHERE CUSTOMER = 3"), newCountry);
        EXPECT_EQ(value("SELECT group_concat(ORDER_NO || '/' || typeof(TOTAL) || '/' || TOTAL, ' ') FROM "
                        "(SELECT * FROM ORDERS WHERE CUSTOMER = 3 ORDER BY ORDER_NO)"),
                  "ORD-0002/real/400.25 ORD-9001/real/10.0");
        return 0;
    });
}

}  // namespace
}  // namespace zentra
