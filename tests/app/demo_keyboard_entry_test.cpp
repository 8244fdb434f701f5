// The demo's forms typed in by keyboard alone, on their real widgets offscreen. The invoice:
// the type and the warehouse a new invoice starts with show their names, Tab goes from the
// date to the customer and from the customer to the first goods line, a letter typed into a
// quantity is refused under the field, whole, and the save writes what was typed. A warehouse
// that matches nothing is refused as the quantity's letter is. A saved filter
// with nothing typed: Ctrl+S saves nothing, and a word under the empty field says why. Each
// step looks at the focus, the widgets or the database.

#include "application/appl.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/field_ui_state.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/form_keys.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::editorOf;
using test::fieldOf;
using test::key;
using test::type;

QString textOf(const TEdit1* field)
{
    auto* line = qobject_cast<QLineEdit*>(editorOf(field));
    return line ? line->text().trimmed() : QStringLiteral("<no line edit>");
}

// The field whose editor has the keyboard, by what it shows: "<table>.<field>[line]".
QString focusName(TDForm& form)
{
    for (TEdit1* field : form.DataFields())
        if (editorOf(field) && editorOf(field) == QApplication::focusWidget()) {
            const TDSource& s = field->Source();
            return s.TableName + u'.' + s.FieldName
                   + (s.LineNumber >= 0 ? QStringLiteral("[%1]").arg(s.LineNumber) : "");
        }
    QWidget* w = QApplication::focusWidget();
    return w ? QStringLiteral("not a field: %1 %2").arg(w->metaObject()->className(), w->objectName())
             : QStringLiteral("nothing");
}

// The label under the field that refuses its text, or none.
TLabel* refusalLabelOf(const TComponent& owner, const TEdit1& field)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        TComponent* part = owner.Components(i);
        if (auto* label = dynamic_cast<TLabel*>(part); label && label->Visible() && label->Parent() == field.Parent()
                                                       && label->Caption().startsWith(field.Title() + u':'))
            return label;
        if (TLabel* found = refusalLabelOf(*part, field))
            return found;
    }
    return nullptr;
}

// The word under the field that refuses its text, or empty.
QString refusalOf(const TComponent& owner, const TEdit1& field)
{
    const TLabel* label = refusalLabelOf(owner, field);
    return label ? label->Caption() : QString();
}

// Why the refusal's word is not read whole on the screen, or empty: its widget is narrower
// than its text in the font the widget paints with (the label's own font as the widget
// resolves it against its parents), or some parent up to the window cuts it.
QString cutOfRefusal(const TComponent& owner, const TEdit1& field)
{
    const TLabel* label = refusalLabelOf(owner, field);
    QWidget* widget = label && label->Peer() ? label->Peer()->Widget() : nullptr;
    if (!widget)
        return QStringLiteral("no refusal shown");
    const int advance = widget->fontMetrics().horizontalAdvance(label->Caption());
    if (widget->width() < advance)
        return QStringLiteral("%1 px wide for %2 px of text in %3")
            .arg(widget->width())
            .arg(advance)
            .arg(widget->fontInfo().family());
    QRect r = widget->rect();
    for (QWidget* w = widget; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        r.translate(w->pos());
        if (!w->parentWidget()->rect().contains(r))
            return QStringLiteral("cut by %1").arg(w->parentWidget()->metaObject()->className());
    }
    return {};
}

// Runs `body` on the form `file` opened by `command` in the demo logged in afresh, in a shown
// main window of a working size, the window active so the widgets take the focus.
void onDemoForm(const QString& command, const QString& file,
                const std::function<void(TDAppl&, TDForm&, QWidget&, test::MessageKeeper&, const QString&)>& body)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Keyboard-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        appl.Services.RunScript(command, *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName(file);
        QWidget* window = test::showFormWindow(form);
        if (!window) {
            ADD_FAILURE() << file.toStdString() << " did not open: " << messages->shown.join('\n').toStdString();
            return 0;
        }
        body(appl, *form, *window, *messages, database);
        return 0;
    });
}

TEST(DemoKeyboardEntry, AnInvoiceIsTypedByKeyboardFromDateToCustomerToItsLinesAndSaved)
{
    // The ERP menu's "Invoice".
    const QString command =
        "call OpenFormTop(\"ptAppend\",\"OV_INVOICE_E.FM;CP=Invoice\",\"WORK.OV_EVENT\",\"1\",\"=OV_EVENT\")";
    onDemoForm(command, "OV_INVOICE_E.FM",
               [](TDAppl& appl, TDForm& form, QWidget& window, test::MessageKeeper& messages, const QString& database) {
                   TDForm* invoice = &form;

                   TEdit1* type_ = fieldOf(*invoice, "OV_T_EVENT", "DESCR");
                   TEdit1* warehouse = fieldOf(*invoice, "OV_WAREHOUSE", "DESCR");
                   TEdit1* date = fieldOf(*invoice, "OV_EVENT", "DATE");
                   TEdit1* quantity = fieldOf(*invoice, "OV_KE_GOOD", "QUANT", 0);
                   if (!type_ || !warehouse || !date || !quantity || !editorOf(date)) {
                       ADD_FAILURE() << "the invoice lacks its type, warehouse, date or quantity field";
                       return;
                   }
                   // The keys the invoice starts with read as names, not as numbers.
                   EXPECT_EQ(textOf(type_), "Invoice");
                   EXPECT_EQ(textOf(warehouse), "Main warehouse");

                   ASSERT_NO_FATAL_FAILURE(test::clickInto(*date));
                   EXPECT_EQ(focusName(*invoice), "OV_EVENT.DATE");
                   type("01/12/2026");
                   key(Qt::Key_Tab);
                   EXPECT_EQ(focusName(*invoice), "OV_BUSINESS.DESCR") << "Tab from the date";
                   type("Alp");
                   key(Qt::Key_Return);
                   EXPECT_FALSE(invoice->FieldUi().ListOpen());
                   key(Qt::Key_Tab);
                   EXPECT_EQ(focusName(*invoice), "OV_GOOD.DESCR[0]") << "Tab from the customer";

                   // The first line: goods, a quantity with a letter in it, a price.
                   type("Esp");
                   key(Qt::Key_Return);
                   key(Qt::Key_Tab);
                   EXPECT_EQ(focusName(*invoice), "OV_KE_GOOD.QUANT[0]");
                   type("2x");
                   EXPECT_EQ(textOf(quantity), "2") << "the letter reached the quantity";
                   EXPECT_EQ(refusalOf(*invoice, *quantity), "Quantity: 'x' is not part of a number");
                   EXPECT_EQ(cutOfRefusal(*invoice, *quantity), "");
                   key(Qt::Key_Tab);
                   EXPECT_EQ(focusName(*invoice), "OV_KE_GOOD.PRICE[0]");
                   type("37");
                   // The line's unit and serial numbers, left empty, close the line.
                   key(Qt::Key_Tab);
                   EXPECT_EQ(focusName(*invoice), "OV_UNITMEAS.CODE[0]");
                   key(Qt::Key_Tab);
                   EXPECT_EQ(focusName(*invoice), "OV_KE_GOOD.SERIAL_NUMBER[0]");
                   key(Qt::Key_Tab);
                   EXPECT_EQ(focusName(*invoice), "OV_GOOD.DESCR[1]") << "Tab from the line's last field";
                   EXPECT_TRUE(window.grab().save(test::outputFolder() + QStringLiteral("/demo_invoice_keys.png")));

                   // Ctrl+S saves the invoice and closes it.
                   key(Qt::Key_S, Qt::ControlModifier);
                   QCoreApplication::processEvents();
                   EXPECT_EQ(appl.Services.FindFormByResName("OV_INVOICE_E.FM"), nullptr)
                       << messages.shown.join('\n').toStdString();
                   EXPECT_EQ(test::DemoDatabaseValue(database,
                                                     "SELECT OV_T_EVENT || '|' || FROM_WAREHOUSE || '|' || TO_NAME || "
                                                     "'|' || strftime('%d/%m/%Y', DATE) || '|' || TOTAL_AMOUNT "
                                                     "FROM OV_EVENT"),
                             "1|1|Alpha Ltd|01/12/2026|91.76");
                   EXPECT_EQ(test::DemoDatabaseValue(database,
                                                     "SELECT OV_GOOD || '|' || QUANT || '|' || PRICE FROM OV_KE_GOOD"),
                             "1|2.0|37.0");
               });
}

// A warehouse typed that matches none: Tab refuses it under the field and the keyboard
// stays there, the invoice keeps its warehouse, Esc gives the warehouse's name back and Tab
// then goes on to the number, the next field in the order the form shows.
TEST(DemoKeyboardEntry, ALookupTextThatMatchesNothingIsRefusedAndKeepsTheKeyboard)
{
    const QString command =
        "call OpenFormTop(\"ptAppend\",\"OV_INVOICE_E.FM;CP=Invoice\",\"WORK.OV_EVENT\",\"1\",\"=OV_EVENT\")";
    onDemoForm(command, "OV_INVOICE_E.FM",
               [](TDAppl&, TDForm& invoice, QWidget& window, test::MessageKeeper& messages, const QString&) {
                   TEdit1* warehouse = fieldOf(invoice, "OV_WAREHOUSE", "DESCR");
                   ASSERT_TRUE(warehouse && editorOf(warehouse));
                   ASSERT_NO_FATAL_FAILURE(test::clickInto(*warehouse));
                   ASSERT_EQ(focusName(invoice), "OV_WAREHOUSE.DESCR");
                   key(Qt::Key_A, Qt::ControlModifier);
                   type("zzz");
                   key(Qt::Key_Tab);
                   EXPECT_EQ(focusName(invoice), "OV_WAREHOUSE.DESCR") << "Tab left the refused warehouse";
                   EXPECT_EQ(textOf(warehouse), "zzz") << "the typed text was given back without a word";
                   EXPECT_EQ(refusalOf(invoice, *warehouse), "Warehouse: 'zzz' matches no record");
                   EXPECT_EQ(cutOfRefusal(invoice, *warehouse), "");
                   EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
                   EXPECT_TRUE(
                       window.grab().save(test::outputFolder() + QStringLiteral("/demo_invoice_warehouse.png")));

                   key(Qt::Key_Escape);
                   EXPECT_EQ(textOf(warehouse), "Main warehouse");
                   EXPECT_EQ(refusalOf(invoice, *warehouse), "");
                   // The warehouse stands beside the type: the number under the type comes next.
                   key(Qt::Key_Tab);
                   EXPECT_EQ(focusName(invoice), "OV_EVENT.NUMBER");
               });
}

// A new saved filter (the browse's filter menu opens it so) with nothing typed: Ctrl+S
// keeps the form open, the keyboard goes to the empty "Form", a word under it says why and
// no row is written; typed in, the filter saves.
TEST(DemoKeyboardEntry, ASavedFilterWithNothingTypedIsRefusedWithAWordUnderTheField)
{
    const QString command = "call OpenFormTop(\"ptAppend\",\"OV_FORM_BR_SQL_E.FM\",\"WORK.OV_FORM_BR_SQL\",\"1\","
                            "\"?=OV_FORM_BR_SQL\")";
    onDemoForm(command, "OV_FORM_BR_SQL_E.FM",
               [](TDAppl& appl, TDForm& form, QWidget&, test::MessageKeeper&, const QString& database) {
                   TEdit1* name = fieldOf(form, "OV_FORM_BR_SQL", "FRMNAME");
                   TEdit1* title = fieldOf(form, "OV_FORM_BR_SQL", "FTITLE");
                   ASSERT_TRUE(name && title && editorOf(title));
                   ASSERT_NO_FATAL_FAILURE(test::clickInto(*title));
                   key(Qt::Key_S, Qt::ControlModifier);
                   QCoreApplication::processEvents();
                   ASSERT_EQ(appl.Services.FindFormByResName("OV_FORM_BR_SQL_E.FM"), &form)
                       << "the empty filter closed";
                   EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT COUNT(*) FROM OV_FORM_BR_SQL"), "0");
                   EXPECT_EQ(focusName(form), "OV_FORM_BR_SQL.FRMNAME");
                   EXPECT_EQ(refusalOf(form, *name), "Form: a value is needed to save");

                   type("CUSTOMER_B.FM");
                   key(Qt::Key_Tab);
                   type("Dublin");
                   key(Qt::Key_Tab);
                   type("CITY = 'Dublin'");
                   key(Qt::Key_S, Qt::ControlModifier);
                   QCoreApplication::processEvents();
                   EXPECT_EQ(appl.Services.FindFormByResName("OV_FORM_BR_SQL_E.FM"), nullptr);
                   EXPECT_EQ(test::DemoDatabaseValue(
                                 database, "SELECT FRMNAME || '|' || FTITLE || '|' || FCODE FROM OV_FORM_BR_SQL"),
                             "CUSTOMER_B.FM|Dublin|CITY = 'Dublin'");
               });
}

}  // namespace
}  // namespace zentra
