// The demo's small ERP as its user works it, in process and offscreen after the
// dialog-free login, with the Greek number and date format: an invoice with two goods
// lines typed in (the goods picked from their drop-down; each line's value and VAT and
// the invoice's net, VAT and total worked out as the user types) and saved keeps them and
// posts the customer's account leg, its entry in the company's books, the customer's
// partner row and balance, and takes the next number of its type; found again in the
// "Invoices" list (a double click) and given another customer it moves the balance from the
// old customer to the new; found again (Enter) and deleted from its menu it leaves no ledger
// row and every balance as before. Its goods lines
// post their stock rows and, through their goods' accounting categories, the sales and VAT
// rows the "Ledger" list shows; a changed quantity moves them. A receipt covers an invoice;
// an invoice dated outside the fiscal year or in the locked part of the journal is refused
// with the check's message and writes nothing. Deleted from the "Invoices" list it goes with
// its lines and books, or, its journal locked, is refused and stays whole. A receipt with only
// its net typed posts its total; one without any amount is refused. Each list shows its own
// type's events. An invoice sells a serial-numbered grinder and milk by the crate, and is
// paid by a cheque the bank covers in two parts; another cheque is handed on to a supplier,
// who holds it from then on. The forms are pictured into the test output folder.

#include "application/appl.h"
#include "builtins/forms/form_access.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "forms/field_source.h"
#include "platform/format/format_settings.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "shell/appl_hook.h"
#include "shell/main_form.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/form_keys.h"
#include "tests/support/test_support.h"
#include "tests/support/user_screen.h"

#include <QDate>
#include <QImage>

#include <functional>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::doubleClickRow;
using test::fieldOf;
using test::typeInto;

// Picks the row of a looked-up field's drop-down that the typed start finds: the list
// opens on the keys typed, Enter takes its row.
void pick(TDForm& form, TEdit1& field, const QString& start)
{
    ASSERT_NO_FATAL_FAILURE(typeInto(form, field, start));
    ASSERT_NO_FATAL_FAILURE(test::key(Qt::Key_Return));
}

// Keeps what the program shows and answers its questions as the user does: yes.
class YesSayer : public test::MessageKeeper {
public:
    bool Ask(const QString&, const QString& body, const QStringList&, const QString&, const QString&) override
    {
        asked << body;
        return true;
    }
    // The close of a form with edits: the edits let go when told so, else the form stays.
    UnsavedChanges AskSaveChanges(const QString&) override
    {
        return discardOnClose ? UnsavedChanges::Discard : UnsavedChanges::Cancel;
    }
    QStringList asked;
    bool discardOnClose = false;
};

// Clicks the entry of the main window's "ERP" menu as the user does; false without it.
bool clickErpMenu(TDAppl& appl, const QString& caption)
{
    auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMenuItem* erp = window && window->Menu() ? window->Menu()->Items()->Find(QStringLiteral("ERP")) : nullptr;
    TMenuItem* item = erp ? erp->Find(caption) : nullptr;
    if (!item)
        return false;
    item->Click();
    return true;
}

// Clicks the form's button as the mouse does.
void click(TDForm& form, const char* name)
{
    auto* button = dynamic_cast<TButton*>(FindOwnedComponent(form, QLatin1String(name)));
    ASSERT_NE(button, nullptr) << name;
    button->Click();
}

// Clicks the entry of the form's own menu as the user does; false without it.
bool clickFormMenu(TDForm& form, const QString& menu, const QString& caption)
{
    TMenuItem* top = form.Menu() ? form.Menu()->Items()->Find(menu) : nullptr;
    TMenuItem* item = top ? top->Find(caption) : nullptr;
    if (!item)
        return false;
    item->Click();
    return true;
}

// The rows a form's list shows: the texts of those columns, "|" between them, ";" between rows.
std::string shownRows(TDForm& form, std::initializer_list<int> columns)
{
    QStringList shown;
    TDList* rows = FirstDataList(form);
    if (!rows || !rows->Grid())
        return {};
    TListGrid& grid = *rows->Grid();
    for (int row = rows->TopDataRow(); row <= rows->LastRow(); ++row) {
        QStringList cells;
        for (int column : columns)
            cells << grid.Cells(column, row).trimmed();
        if (!cells.join(QString()).isEmpty())  // the grid's rows below the data stay empty
            shown << cells.join(u'|');
    }
    return shown.join(u';').toStdString();
}

class ErpDemo {
public:
    ErpDemo(TDAppl& appl, test::MessageKeeper& messages, const QString& database)
        : appl(appl), messages(messages), database(database)
    {}

    TDForm* open(const QString& command, const QString& file)
    {
        appl.Services.RunScript(command, *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName(file);
        EXPECT_NE(form, nullptr) << file.toStdString() << " did not open: " << messages.shown.join('\n').toStdString();
        return form;
    }
    // The form an entry of the main window's "ERP" menu opens, clicked as the user does;
    // null, with the failure said, when the entry or the form is missing.
    TDForm* openFromMenu(const QString& caption, const QString& file)
    {
        if (!clickErpMenu(appl, caption)) {
            ADD_FAILURE() << "the main window's ERP menu has no entry \"" << caption.toStdString() << '"';
            return nullptr;
        }
        TDForm* form = appl.Services.FindFormByResName(file);
        if (!form)
            ADD_FAILURE() << file.toStdString() << " did not open: " << messages.shown.join('\n').toStdString();
        return form;
    }
    TDForm* openInvoice(const char* mode, const QString& key)
    {
        return open(QStringLiteral("call OpenFormTop(\"%1\",\"OV_INVOICE_E.FM;CP=Invoice\",\"WORK.OV_EVENT\",\"1\","
                                   "\"%2=OV_EVENT\")")
                        .arg(QLatin1String(mode), key),
                    QStringLiteral("OV_INVOICE_E.FM"));
    }
    QString value(const QString& sql) { return test::DemoDatabaseValue(database, sql); }
    std::string text(const QString& sql) { return value(sql).toStdString(); }
    // Every row of a statement, "|" between values and ";" between rows.
    std::string rows(const QString& columns, const QString& from)
    {
        return text(QStringLiteral("SELECT group_concat(R, ';') FROM (SELECT %1 AS R FROM %2)")
                        .arg(columns.split(u',').join(QStringLiteral(" || '|' || ")), from));
    }
    std::string balances()
    {
        return rows(QStringLiteral("OV_BUSINESS,DEBIT,GREDIT,DEBIT_Y,GREDIT_Y"),
                    QStringLiteral("OV_BUSINESS1 ORDER BY OV_BUSINESS"));
    }
    std::string ledger(const QString& event)
    {
        return rows(
            QStringLiteral("OV_ACCOUNT,DEBIT,GREDIT"),
            QStringLiteral("OV_K_ACCOUNT WHERE OV_EVENT = %1 ORDER BY ARTH_NO, OV_K_ACCOUNT").arg(event.toInt()));
    }
    // The goods ledger's rows of an event: goods, warehouse, quantity out, value out and the
    // accounts the value went to.
    std::string stock(const QString& event)
    {
        return rows(QStringLiteral("OV_GOOD,WAREHOUSE,GREDIT_Q,GREDIT,LOG_EMP,LOG_FPA"),
                    QStringLiteral("OV_K_GOOD WHERE OV_EVENT = %1 ORDER BY OV_GOOD").arg(event.toInt()));
    }
    // A goods line typed in as the user does: the quantity, the goods picked from the
    // drop-down, the price.
    bool typeLine(TDForm& form, int row, const QString& quantity, const QString& goods, const QString& price)
    {
        const QString line = QStringLiteral("OV_KE_GOOD");
        TEdit1* count = fieldOf(form, line, QStringLiteral("QUANT"), row);
        TEdit1* item = fieldOf(form, QStringLiteral("OV_GOOD"), QStringLiteral("DESCR"), row);
        TEdit1* each = fieldOf(form, line, QStringLiteral("PRICE"), row);
        if (!count || !item || !each) {
            ADD_FAILURE() << "the invoice lacks the fields of line " << row;
            return false;
        }
        typeInto(form, *count, quantity);
        pick(form, *item, goods);
        EXPECT_TRUE(item->EditorText().startsWith(goods)) << item->EditorText().toStdString();
        typeInto(form, *each, price);
        return true;
    }
    // Header fields typed in the order a user goes through them; an empty text is passed over.
    void typeHeader(TDForm& form, const QString& number, const QString& date, const QString& customer,
                    const QString& net, const QString& vat, const QString& total)
    {
        const QString e = QStringLiteral("OV_EVENT");
        for (const auto& [name, text] : {std::pair{"NUMBER", number}, {"DATE", date}})
            if (TEdit1* field = fieldOf(form, e, QLatin1String(name)); field && !text.isEmpty())
                typeInto(form, *field, text);
        if (TEdit1* field = fieldOf(form, QStringLiteral("OV_BUSINESS"), QStringLiteral("DESCR")))
            pick(form, *field, customer);
        else
            ADD_FAILURE() << "no customer field";
        for (const auto& [name, text] : {std::pair{"NET_AMOUNT", net}, {"VAT_AMOUNT", vat}, {"TOTAL_AMOUNT", total}})
            if (TEdit1* field = fieldOf(form, e, QLatin1String(name)); field && !text.isEmpty())
                typeInto(form, *field, text);
            else if (!field)
                ADD_FAILURE() << "no field " << name;
    }
    // A customer's cheque received from the ERP menu's "Cheque", typed and saved as the user
    // does; the key of the security its save made, empty with the failure said.
    QString receiveCheque(const QString& day, const QString& customer, const QString& number, const QString& maturity,
                          const QString& amount, const QString& pictureName)
    {
        TDForm* cheque = openFromMenu(QStringLiteral("Cheque"), QStringLiteral("OV_CHEQUE_E.FM"));
        if (!cheque)
            return {};
        const QString line = QStringLiteral("OV_KE_SECUR");
        TEdit1* numberField = fieldOf(*cheque, line, QStringLiteral("NUMBER"), 0);
        TEdit1* maturityField = fieldOf(*cheque, line, QStringLiteral("FINAL_DATE"), 0);
        TEdit1* amountField = fieldOf(*cheque, line, QStringLiteral("AMOUNT"), 0);
        TEdit1* date = fieldOf(*cheque, QStringLiteral("OV_EVENT"), QStringLiteral("DATE"));
        TEdit1* drawer = fieldOf(*cheque, QStringLiteral("OV_BUSINESS"), QStringLiteral("DESCR"));
        if (!numberField || !maturityField || !amountField || !date || !drawer) {
            ADD_FAILURE() << "the cheque form lacks its fields";
            return {};
        }
        typeInto(*cheque, *date, day);
        pick(*cheque, *drawer, customer);
        typeInto(*cheque, *numberField, number);
        typeInto(*cheque, *maturityField, maturity);
        typeInto(*cheque, *amountField, amount);
        picture(*cheque, pictureName);
        click(*cheque, "SaveButton");
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_CHEQUE_E.FM")), nullptr)
            << messages.shown.join('\n').toStdString();
        const QString security = value(QStringLiteral("SELECT OV_SECUR FROM OV_SECUR WHERE NUMBER = '%1'").arg(number));
        if (security.isEmpty())
            ADD_FAILURE() << "the cheque's save made no security: " << messages.shown.join('\n').toStdString();
        return security;
    }
    // The "Cheques" list opened from the ERP menu: number, status, amount, covered, remaining,
    // drawer and holder of each row; pictured, then closed.
    std::string chequesList(const QString& pictureName)
    {
        TDForm* list = openFromMenu(QStringLiteral("Cheques"), QStringLiteral("OV_SECUR_B.FM"));
        if (!list)
            return {};
        const std::string shown = shownRows(*list, {1, 2, 3, 4, 5, 6, 7});
        picture(*list, pictureName);
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, list);
        return shown;
    }
    void picture(TDForm& form, const QString& name)
    {
        EXPECT_TRUE(form.RenderImage().save(test::outputFolder() + u'/' + name));
    }

    TDAppl& appl;
    test::MessageKeeper& messages;
    QString database;
};

// Runs `scenario` in the demo installed afresh and logged in (in process, offscreen), with
// the ERP's driver and the keeper of what the program shows and asks.
void RunErpDemo(const std::function<int(TDAppl&, ErpDemo&, YesSayer&)>& scenario)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Erp-Pw")));
    auto messages = std::make_shared<YesSayer>();
    // The forms show their widgets, so the keys and clicks go in as a user's do.
    ui::SetInteractive(true);
    const std::shared_ptr<void> restore(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        test::SizeMainWindowAsOnAScreen(appl);
        ErpDemo erp(appl, *messages, demo.root.filePath("demo/DEMO.sqlite"));
        return scenario(appl, erp, *messages);
    });
}

TEST(DemoErp, AnInvoiceIsEnteredChangedAndDeletedAndItsBooksFollow)
{
    RunErpDemo([&](TDAppl& appl, ErpDemo& erp, YesSayer& messages) {
        if (AppFormatSettings().decimalSeparator != u',') {
            ADD_FAILURE() << "the application's format is not Greek: run with LC_ALL=el_GR.UTF-8";
            return 0;
        }
        const std::string before = erp.balances();

        // A new invoice from the ERP menu, with two goods lines; its number is the next of
        // its type, shown as the form opens.
        TDForm* invoice = erp.openFromMenu(QStringLiteral("Invoice"), QStringLiteral("OV_INVOICE_E.FM"));
        if (!invoice)
            return 0;
        const QString e = QStringLiteral("OV_EVENT");
        const auto shownNumber = [&](TDForm& form) {
            TEdit1* number = fieldOf(form, e, QStringLiteral("NUMBER"));
            return number ? number->EditorText().trimmed().toStdString() : std::string("no number field");
        };
        EXPECT_EQ(shownNumber(*invoice), "1");
        erp.typeHeader(*invoice, QString(), QStringLiteral("1/12/2026"), QStringLiteral("Alpha"), QString(), QString(),
                       QString());
        for (const auto& [row, quantity, goods, price] : {std::tuple{0, "2", "Esp", "37"}, {1, "5", "Paper", "5,2"}})
            if (!erp.typeLine(*invoice, row, QLatin1String(quantity), QLatin1String(goods), QLatin1String(price)))
                return 0;
        erp.picture(*invoice, QStringLiteral("demo_erp_invoice.png"));
        click(*invoice, "SaveButton");
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM")), nullptr)
            << messages.shown.join('\n').toStdString();
        const QString key = erp.value(QStringLiteral("SELECT MAX(OV_EVENT) FROM OV_EVENT"));
        EXPECT_EQ(
            erp.rows(QStringLiteral("OV_T_EVENT,NUMBER,BUSINESS_TO,TO_NAME,TOTAL_AMOUNT"), QStringLiteral("OV_EVENT")),
            "1|1|2|Alpha Ltd|124.0");
        EXPECT_EQ(erp.rows(QStringLiteral("OV_EVENT,OV_GOOD,QUANT,PRICE"), QStringLiteral("OV_KE_GOOD ORDER BY QUANT")),
                  key.toStdString() + "|1|2.0|37.0;" + key.toStdString() + "|2|5.0|5.2");
        EXPECT_EQ(erp.ledger(key), "30.00|124.0|0.0;70.00|0.0|100.0;54.00|0.0|24.0");
        EXPECT_EQ(erp.rows(QStringLiteral("OV_COMPANY,OV_EVENT"), QStringLiteral("OV_ECOMP")),
                  "1|" + key.toStdString());
        EXPECT_EQ(erp.rows(QStringLiteral("OV_BUSINESS,DEBIT,GREDIT"), QStringLiteral("OV_K_BUSINESS")), "2|124.0|0.0");
        EXPECT_EQ(erp.balances(), "2|124.0|0.0|124.0|0.0");
        EXPECT_EQ(erp.text(QStringLiteral("SELECT AUTONUM FROM OV_T_EVENT WHERE OV_T_EVENT = 1")), "2");

        // The saved invoice in the "Invoices" list, with its number; a double click opens it.
        TDForm* invoices = erp.openFromMenu(QStringLiteral("Invoices"), QStringLiteral("OV_INVOICE_B.FM"));
        if (!invoices)
            return 0;
        EXPECT_EQ(shownRows(*invoices, {1, 2, 3, 4}), "1/12/2026|1|Alpha Ltd|124,00");
        erp.picture(*invoices, QStringLiteral("demo_erp_invoices.png"));
        doubleClickRow(*invoices, 0);
        invoice = appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM"));
        if (!invoice) {
            ADD_FAILURE() << "the double click opened no invoice: " << messages.shown.join('\n').toStdString();
            return 0;
        }
        EXPECT_EQ(invoice->Mode(), TTask::ptEdit) << messages.shown.join('\n').toStdString();
        EXPECT_EQ(shownNumber(*invoice), "1");
        // Another customer: the old customer's balance goes back, the list shows the new one.
        erp.typeHeader(*invoice, QString(), QString(), QStringLiteral("Beta"), QString(), QString(), QString());
        click(*invoice, "SaveButton");
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM")), nullptr)
            << messages.shown.join('\n').toStdString();
        EXPECT_EQ(erp.ledger(key), "30.00|124.0|0.0;70.00|0.0|100.0;54.00|0.0|24.0");
        EXPECT_EQ(erp.balances(), "2|0.0|0.0|0.0|0.0;3|124.0|0.0|124.0|0.0");
        EXPECT_EQ(erp.rows(QStringLiteral("NUMBER,BUSINESS_TO"), QStringLiteral("OV_EVENT")), "1|3");
        EXPECT_EQ(shownRows(*invoices, {1, 2, 3, 4}), "1/12/2026|1|Beta SA|124,00");

        // The partner balance list shows it.
        if (TDForm* list = erp.openFromMenu(QStringLiteral("Partner balance"), QStringLiteral("OV_PARTBAL_B.FM"))) {
            erp.picture(*list, QStringLiteral("demo_erp_partner_balance.png"));
            appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, list);
        }

        // Found again with Enter on its row and deleted from the form's menu, which asks
        // first: no ledger holds its rows and the balances are as before the invoice.
        FirstDataList(*invoices)->Grid()->DefaultKeyDown(VK_RETURN, 0);
        invoice = appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM"));
        if (!invoice) {
            ADD_FAILURE() << "Enter opened no invoice: " << messages.shown.join('\n').toStdString();
            return 0;
        }
        EXPECT_EQ(shownNumber(*invoice), "1");
        messages.asked.clear();
        if (!clickFormMenu(*invoice, QStringLiteral("Records"), QStringLiteral("Delete record"))) {
            ADD_FAILURE() << "the invoice's menu has no entry \"Delete record\"";
            return 0;
        }
        EXPECT_EQ(messages.asked, QStringList{"QUESTION_TO_PROCEED_DELETION"});
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM")), nullptr);
        EXPECT_EQ(erp.text(QStringLiteral("SELECT COUNT(*) FROM OV_EVENT")), "0")
            << messages.shown.join('\n').toStdString();
        for (const char* ledger :
             {"OV_K_ACCOUNT", "OV_K_BUSINESS", "OV_ECOMP", "OV_EVENT_CUR", "OV_KE_GOOD", "OV_K_GOOD"})
            EXPECT_EQ(erp.text(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(ledger))), "0") << ledger;
        EXPECT_EQ(erp.balances(), "2|0.0|0.0|0.0|0.0;3|0.0|0.0|0.0|0.0");
        EXPECT_NE(before, erp.balances());  // the balances did not exist before: now they are at zero
        EXPECT_EQ(shownRows(*invoices, {1, 2, 3, 4}), "");
        return 0;
    });
}

TEST(DemoErp, AReceiptCoversAnInvoiceAndClosedDatesAreRefused)
{
    RunErpDemo([&](TDAppl& appl, ErpDemo& erp, YesSayer& messages) {
        TDForm* invoice = erp.open(QStringLiteral("call OpenFormTop(\"ptAppend\",\"OV_INVOICE_E.FM;CP=Invoice\","
                                                  "\"WORK.OV_EVENT\",\"1\",\"=OV_EVENT\")"),
                                   QStringLiteral("OV_INVOICE_E.FM"));
        if (!invoice)
            return 0;
        // One line of 1000 in sales and 240 in VAT.
        erp.typeHeader(*invoice, QStringLiteral("1"), QStringLiteral("2/12/2026"), QStringLiteral("Gamma"),
                       QStringLiteral("1000"), QStringLiteral("240"), QStringLiteral("1240"));
        if (!erp.typeLine(*invoice, 0, QStringLiteral("50"), QStringLiteral("Esp"), QStringLiteral("20")))
            return 0;
        click(*invoice, "SaveButton");

        TDForm* receipt = erp.openFromMenu(QStringLiteral("Receipt"), QStringLiteral("OV_RECEIPT_E.FM"));
        if (!receipt)
            return 0;
        erp.typeHeader(*receipt, QStringLiteral("1"), QStringLiteral("3/12/2026"), QStringLiteral("Gamma"),
                       QStringLiteral("1240"), QStringLiteral("0"), QStringLiteral("1240"));
        // Tab from the last field goes on to Save, the next in the Enter order.
        if (TEdit1* total = fieldOf(*receipt, QStringLiteral("OV_EVENT"), QStringLiteral("TOTAL_AMOUNT"))) {
            EXPECT_NO_FATAL_FAILURE(test::clickInto(*total));
            EXPECT_NO_FATAL_FAILURE(test::key(Qt::Key_Tab));
            EXPECT_EQ(static_cast<TComponent*>(Screen()->ActiveControl()),
                      FindOwnedComponent(*receipt, QStringLiteral("SaveButton")));
        }
        erp.picture(*receipt, QStringLiteral("demo_erp_receipt.png"));
        click(*receipt, "SaveButton");
        EXPECT_EQ(erp.balances(), "4|1240.0|1240.0|0.0|0.0") << messages.shown.join('\n').toStdString();
        EXPECT_EQ(erp.rows(QStringLiteral("OV_ACCOUNT,SUM(DEBIT),SUM(GREDIT)"),
                           QStringLiteral("OV_K_ACCOUNT GROUP BY OV_ACCOUNT ORDER BY OV_ACCOUNT")),
                  "30.00|1240.0|1240.0;38.00|1240.0|0.0;54.00|0.0|240.0;70.00|0.0|1000.0");

        // A date outside the fiscal year, or in the locked part of the journal, is refused with
        // its message; nothing of the invoice stays.
        const QString events = erp.value(QStringLiteral("SELECT COUNT(*) FROM OV_EVENT"));
        const QString rows = erp.value(QStringLiteral("SELECT COUNT(*) FROM OV_K_ACCOUNT"));
        struct Refusal {
            const char* date;
            const char* message;
        } const refusals[] = {
            {"31/12/2025", "Date is invalid for this fiscal period !"},
            {"1/3/2026", "Το Ημερολόγιο έχει κλειδωμένη την"},
        };
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.date);
            messages.shown.clear();
            invoice = erp.open(QStringLiteral("call OpenFormTop(\"ptAppend\",\"OV_INVOICE_E.FM;CP=Invoice\","
                                              "\"WORK.OV_EVENT\",\"1\",\"=OV_EVENT\")"),
                               QStringLiteral("OV_INVOICE_E.FM"));
            if (!invoice)
                return 0;
            erp.typeHeader(*invoice, QStringLiteral("2"), QLatin1String(r.date), QStringLiteral("Alpha"),
                           QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("10"));
            click(*invoice, "SaveButton");
            EXPECT_NE(appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM")), nullptr);
            EXPECT_TRUE(messages.shown.join('\n').contains(QString::fromUtf8(r.message)))
                << messages.shown.join('\n').toStdString();
            EXPECT_EQ(erp.value(QStringLiteral("SELECT COUNT(*) FROM OV_EVENT")), events) << "an event was written";
            EXPECT_EQ(erp.value(QStringLiteral("SELECT COUNT(*) FROM OV_K_ACCOUNT")), rows)
                << "ledger rows were written";
            erp.picture(*invoice, QStringLiteral("demo_erp_refused.png"));
            // The refused invoice closed, its edits let go: the next one is a new form.
            messages.discardOnClose = true;
            appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, invoice);
            messages.discardOnClose = false;
            EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM")), nullptr);
        }
        return 0;
    });
}

// A receipt with only its net amount typed works out its total as the invoice does and posts
// it; one saved with no amount at all is refused with the posting's message, stays open and
// writes nothing. The "Invoices" and "Receipts" lists each show only their own events.
TEST(DemoErp, AReceiptPostsTheTotalOfItsNetAndOneWithoutAmountsIsRefused)
{
    RunErpDemo([&](TDAppl& appl, ErpDemo& erp, YesSayer& messages) {
        TDForm* invoice = erp.openFromMenu(QStringLiteral("Invoice"), QStringLiteral("OV_INVOICE_E.FM"));
        if (!invoice)
            return 0;
        erp.typeHeader(*invoice, QString(), QStringLiteral("2/12/2026"), QStringLiteral("Gamma"), QString(), QString(),
                       QString());
        if (!erp.typeLine(*invoice, 0, QStringLiteral("50"), QStringLiteral("Esp"), QStringLiteral("20")))
            return 0;
        click(*invoice, "SaveButton");
        EXPECT_EQ(erp.balances(), "4|1240.0|0.0|1240.0|0.0") << messages.shown.join('\n').toStdString();

        // Only "Net amount" typed: the total follows it on the form and the save posts it.
        TDForm* receipt = erp.openFromMenu(QStringLiteral("Receipt"), QStringLiteral("OV_RECEIPT_E.FM"));
        if (!receipt)
            return 0;
        erp.typeHeader(*receipt, QString(), QStringLiteral("3/12/2026"), QStringLiteral("Gamma"),
                       QStringLiteral("1240"), QString(), QString());
        // Tab on to the next field, as the user goes on: the total has followed the net.
        TAppMessage tab{TAppMessageKind::KeyDown, VK_TAB};
        bool handled = false;
        HandleAppMessage(appl, tab, handled);
        TEdit1* total = fieldOf(*receipt, QStringLiteral("OV_EVENT"), QStringLiteral("TOTAL_AMOUNT"));
        EXPECT_EQ(total ? total->EditorText().trimmed().toStdString() : "no total field", "1.240,00");
        erp.picture(*receipt, QStringLiteral("demo_erp_receipt_net_only.png"));
        click(*receipt, "SaveButton");
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_RECEIPT_E.FM")), nullptr)
            << messages.shown.join('\n').toStdString();
        const QString key = erp.value(QStringLiteral("SELECT MAX(OV_EVENT) FROM OV_EVENT"));
        EXPECT_EQ(erp.rows(QStringLiteral("OV_T_EVENT,NET_AMOUNT,TOTAL_AMOUNT"),
                           QStringLiteral("OV_EVENT WHERE OV_EVENT = %1").arg(key.toInt())),
                  "2|1240.0|1240.0");
        EXPECT_EQ(erp.ledger(key), "30.00|0.0|1240.0;38.00|1240.0|0.0");
        EXPECT_EQ(erp.balances(), "4|1240.0|1240.0|0.0|0.0");

        // No amount at all: refused with the message, the form stays, nothing is written.
        const std::string books =
            erp.rows(QStringLiteral("OV_EVENT,OV_T_EVENT,TOTAL_AMOUNT"), QStringLiteral("OV_EVENT ORDER BY OV_EVENT"));
        const QString rows = erp.value(QStringLiteral("SELECT COUNT(*) FROM OV_K_ACCOUNT"));
        messages.shown.clear();
        receipt = erp.openFromMenu(QStringLiteral("Receipt"), QStringLiteral("OV_RECEIPT_E.FM"));
        if (!receipt)
            return 0;
        erp.typeHeader(*receipt, QString(), QStringLiteral("4/12/2026"), QStringLiteral("Gamma"), QString(), QString(),
                       QString());
        click(*receipt, "SaveButton");
        EXPECT_NE(appl.Services.FindFormByResName(QStringLiteral("OV_RECEIPT_E.FM")), nullptr)
            << "the refused receipt closed as if saved";
        EXPECT_TRUE(messages.shown.join('\n').contains(QStringLiteral("Every amount of the event is zero")))
            << messages.shown.join('\n').toStdString();
        EXPECT_EQ(
            erp.rows(QStringLiteral("OV_EVENT,OV_T_EVENT,TOTAL_AMOUNT"), QStringLiteral("OV_EVENT ORDER BY OV_EVENT")),
            books);
        EXPECT_EQ(erp.value(QStringLiteral("SELECT COUNT(*) FROM OV_K_ACCOUNT")), rows);
        EXPECT_EQ(erp.balances(), "4|1240.0|1240.0|0.0|0.0");
        erp.picture(*receipt, QStringLiteral("demo_erp_receipt_refused.png"));
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, receipt);

        // Each list shows its own type's events only.
        if (TDForm* invoices = erp.openFromMenu(QStringLiteral("Invoices"), QStringLiteral("OV_INVOICE_B.FM"))) {
            EXPECT_EQ(shownRows(*invoices, {1, 2, 3, 4}), "2/12/2026|1|Gamma Stores|1.240,00");
        }
        if (TDForm* receipts = erp.openFromMenu(QStringLiteral("Receipts"), QStringLiteral("OV_RECEIPT_B.FM"))) {
            EXPECT_EQ(shownRows(*receipts, {1, 2, 3, 4}), "3/12/2026|1|Gamma Stores|1.240,00");
        }
        return 0;
    });
}

// Deleted from the "Invoices" list, the invoice goes as its form deletes it: its lines and
// every ledger, partner and company row with it, the balance back; a delete the posting
// refuses (its journal locked) is shown and deletes nothing.
TEST(DemoErp, AnInvoiceDeletedFromItsListTakesItsBooksAlongOrStaysWhenRefused)
{
    RunErpDemo([&](TDAppl& appl, ErpDemo& erp, YesSayer& messages) {
        const QString database = erp.database;
        TDForm* invoice = erp.openFromMenu(QStringLiteral("Invoice"), QStringLiteral("OV_INVOICE_E.FM"));
        if (!invoice)
            return 0;
        erp.typeHeader(*invoice, QString(), QStringLiteral("1/12/2026"), QStringLiteral("Alpha"), QStringLiteral("100"),
                       QStringLiteral("24"), QStringLiteral("124"));
        for (const auto& [row, quantity, goods, price] : {std::tuple{0, "2", "Esp", "37"}, {1, "5", "Paper", "5,2"}})
            if (!erp.typeLine(*invoice, row, QLatin1String(quantity), QLatin1String(goods), QLatin1String(price)))
                return 0;
        click(*invoice, "SaveButton");
        const QString key = erp.value(QStringLiteral("SELECT MAX(OV_EVENT) FROM OV_EVENT"));
        const char* const books[] = {"OV_EVENT",      "OV_KE_GOOD", "OV_K_GOOD",   "OV_K_ACCOUNT",
                                     "OV_K_BUSINESS", "OV_ECOMP",   "OV_EVENT_CUR"};
        const auto counts = [&] {
            std::string all;
            for (const char* table : books)
                all += erp.text(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) + ' ';
            return all;
        };
        const std::string posted = counts();
        EXPECT_EQ(erp.balances(), "2|124.0|0.0|124.0|0.0") << messages.shown.join('\n').toStdString();
        EXPECT_EQ(erp.ledger(key), "30.00|124.0|0.0;70.00|0.0|100.0;54.00|0.0|24.0");

        TDForm* invoices = erp.openFromMenu(QStringLiteral("Invoices"), QStringLiteral("OV_INVOICE_B.FM"));
        if (!invoices)
            return 0;
        EXPECT_EQ(shownRows(*invoices, {1, 2, 3, 4}), "1/12/2026|1|Alpha Ltd|124,00");
        const auto setJournalClosing = [&](const char* day) {
            db::Connection connection;
            connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
            connection.open();
            connection.execute(QStringLiteral("UPDATE HMER_XRHSHS SET KLEISIMO = '%1'").arg(QLatin1String(day)));
        };

        // The journal locked up to the end of the year: Delete on the row, answered yes, is
        // refused with the posting's message and every row of the invoice stays.
        setJournalClosing("2026-12-31");
        messages.asked.clear();
        messages.shown.clear();
        FirstDataList(*invoices)->Grid()->DefaultKeyDown(VK_DELETE, 0);
        EXPECT_EQ(messages.asked, QStringList{"QUESTION_TO_PROCEED_DELETION"});
        EXPECT_TRUE(messages.shown.join('\n').contains(QStringLiteral("Το Ημερολόγιο έχει κλειδωμένη την")))
            << messages.shown.join('\n').toStdString();
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM")), nullptr);
        EXPECT_EQ(counts(), posted);
        EXPECT_EQ(erp.ledger(key), "30.00|124.0|0.0;70.00|0.0|100.0;54.00|0.0|24.0");
        EXPECT_EQ(erp.balances(), "2|124.0|0.0|124.0|0.0");
        EXPECT_EQ(shownRows(*invoices, {1, 2, 3, 4}), "1/12/2026|1|Alpha Ltd|124,00");

        // Open again: Records › Delete on the row, answered yes, takes the invoice, its lines
        // and every row it posted, and the customer's balance goes back to nothing.
        setJournalClosing("2026-03-31");
        messages.asked.clear();
        messages.shown.clear();
        if (!clickFormMenu(*invoices, QStringLiteral("Records"), QStringLiteral("Delete"))) {
            ADD_FAILURE() << "the invoices' menu has no entry \"Delete\"";
            return 0;
        }
        EXPECT_EQ(messages.asked, QStringList{"QUESTION_TO_PROCEED_DELETION"});
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM")), nullptr);
        EXPECT_EQ(counts(), "0 0 0 0 0 0 0 ");
        EXPECT_EQ(erp.balances(), "2|0.0|0.0|0.0|0.0");
        EXPECT_EQ(shownRows(*invoices, {1, 2, 3, 4}), "");
        return 0;
    });
}

// The rows of the "Ledger" list as it shows them: account, debit and credit, ";" between rows.
std::string ledgerListRows(TDForm& list)
{
    return shownRows(list, {2, 4, 5});
}

TEST(DemoErp, AnInvoicesGoodsLinesPostTheirStockRowsAndTheirSalesAndVatByCategory)
{
    RunErpDemo([&](TDAppl& appl, ErpDemo& erp, YesSayer& messages) {
        TDForm* invoice = erp.openFromMenu(QStringLiteral("Invoice"), QStringLiteral("OV_INVOICE_E.FM"));
        if (!invoice)
            return 0;
        // Espresso (coffee) and cups (supplies): two categories whose sales kind posts to the
        // same sales and VAT accounts, so each account gets one row.
        erp.typeHeader(*invoice, QStringLiteral("7"), QStringLiteral("4/12/2026"), QStringLiteral("Alpha"), QString(),
                       QString(), QString());
        if (!erp.typeLine(*invoice, 0, QStringLiteral("3"), QStringLiteral("Esp"), QStringLiteral("18,5"))
            || !erp.typeLine(*invoice, 1, QStringLiteral("10"), QStringLiteral("Paper"), QStringLiteral("1,45")))
            return 0;
        erp.picture(*invoice, QStringLiteral("demo_erp_goods_invoice.png"));
        click(*invoice, "SaveButton");
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM")), nullptr)
            << messages.shown.join('\n').toStdString();
        const QString key = erp.value(QStringLiteral("SELECT MAX(OV_EVENT) FROM OV_EVENT"));
        EXPECT_EQ(erp.rows(QStringLiteral("NET_AMOUNT,VAT_AMOUNT,TOTAL_AMOUNT"), QStringLiteral("OV_EVENT")),
                  "70.0|16.8|86.8");
        EXPECT_EQ(erp.rows(QStringLiteral("OV_GOOD,OV_UNITMEAS,AMOUNT1,VAT1,TK_GOOD1"),
                           QStringLiteral("OV_KE_GOOD ORDER BY OV_GOOD")),
                  "1|1|55.5|13.32|1;2|1|14.5|3.48|1");
        // One stock row per line, out of the main warehouse in the goods' unit.
        EXPECT_EQ(erp.stock(key), "1|1|3.0|55.5|70.00|54.00;2|1|10.0|14.5|70.00|54.00");
        EXPECT_EQ(erp.ledger(key), "30.00|86.8|0.0;70.00|0.0|70.0;54.00|0.0|16.8");
        EXPECT_EQ(erp.balances(), "2|86.8|0.0|86.8|0.0");

        // The "Ledger" list shows the customer's debit and the sales and VAT credits.
        if (TDForm* list = erp.openFromMenu(QStringLiteral("Ledger"), QStringLiteral("OV_LEDGER_B.FM"))) {
            EXPECT_EQ(ledgerListRows(*list), "30.00|86,80|0,00;70.00|0,00|70,00;54.00|0,00|16,80");
            erp.picture(*list, QStringLiteral("demo_erp_goods_ledger.png"));
            appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, list);
        }

        // Five espresso instead of three: the line's value and the totals follow as the
        // quantity is typed, and the save moves the stock row and the sales, VAT and
        // customer rows; no row of the old figures stays.
        invoice = erp.openInvoice("ptEdit", key);
        if (!invoice)
            return 0;
        const QString line = QStringLiteral("OV_KE_GOOD"), header = QStringLiteral("OV_EVENT");
        auto shown = [&](const QString& table, const char* name, int row = -1) {
            TEdit1* field = fieldOf(*invoice, table, QLatin1String(name), row);
            return field ? field->EditorText().toStdString() : std::string("(no field)");
        };
        EXPECT_EQ(shown(line, "AMOUNT", 0), "55,50");  // the saved line as it was
        EXPECT_EQ(shown(header, "TOTAL_AMOUNT"), "86,80");
        if (TEdit1* count = fieldOf(*invoice, line, QStringLiteral("QUANT"), 0))
            typeInto(*invoice, *count, QStringLiteral("5"));
        else
            ADD_FAILURE() << "no quantity on the first line";
        if (TEdit1* price = fieldOf(*invoice, line, QStringLiteral("PRICE"), 0)) {
            EXPECT_NO_FATAL_FAILURE(test::clickInto(*price));
        }
        EXPECT_EQ(shown(line, "AMOUNT", 0), "92,50");
        EXPECT_EQ(shown(line, "VAT", 0), "22,20");
        EXPECT_EQ(shown(header, "NET_AMOUNT"), "107,00");
        EXPECT_EQ(shown(header, "VAT_AMOUNT"), "25,68");
        EXPECT_EQ(shown(header, "TOTAL_AMOUNT"), "132,68");
        click(*invoice, "SaveButton");
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM")), nullptr)
            << messages.shown.join('\n').toStdString();
        EXPECT_EQ(erp.stock(key), "1|1|5.0|92.5|70.00|54.00;2|1|10.0|14.5|70.00|54.00");
        EXPECT_EQ(erp.ledger(key), "30.00|132.68|0.0;70.00|0.0|107.0;54.00|0.0|25.68");
        EXPECT_EQ(erp.balances(), "2|132.68|0.0|132.68|0.0");

        // Deleted: neither ledger keeps a row of it.
        invoice = erp.openInvoice("ptDelete", key);
        if (!invoice)
            return 0;
        click(*invoice, "SaveButton");
        for (const char* ledger : {"OV_EVENT", "OV_KE_GOOD", "OV_K_GOOD", "OV_K_ACCOUNT", "OV_K_BUSINESS"})
            EXPECT_EQ(erp.text(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(ledger))), "0") << ledger;
        EXPECT_EQ(erp.balances(), "2|0.0|0.0|0.0|0.0");
        return 0;
    });
}

// The user types goods, quantity and price only: each line shows its value and VAT as they
// are typed, the header the net, VAT and total of its lines, and the save posts them.
TEST(DemoErp, AnInvoiceWorksOutItsLinesAndTotalsAsTheUserTypes)
{
    RunErpDemo([&](TDAppl& appl, ErpDemo& erp, YesSayer& messages) {
        TDForm* invoice = erp.openFromMenu(QStringLiteral("Invoice"), QStringLiteral("OV_INVOICE_E.FM"));
        if (!invoice)
            return 0;
        const QString line = QStringLiteral("OV_KE_GOOD"), header = QStringLiteral("OV_EVENT");
        auto shown = [&](const QString& table, const char* name, int row = -1) {
            TEdit1* field = fieldOf(*invoice, table, QLatin1String(name), row);
            return field ? field->EditorText().toStdString() : std::string("(no field)");
        };
        erp.typeHeader(*invoice, QStringLiteral("8"), QStringLiteral("5/12/2026"), QStringLiteral("Alpha"), QString(),
                       QString(), QString());
        if (!erp.typeLine(*invoice, 0, QStringLiteral("3"), QStringLiteral("Esp"), QStringLiteral("18,5")))
            return 0;
        // The price is still in focus: its line and the totals follow as it is left.
        if (TEdit1* next = fieldOf(*invoice, line, QStringLiteral("QUANT"), 1)) {
            EXPECT_NO_FATAL_FAILURE(test::clickInto(*next));
        }
        EXPECT_EQ(shown(line, "AMOUNT", 0), "55,50");
        EXPECT_EQ(shown(line, "VAT", 0), "13,32");
        EXPECT_EQ(shown(header, "NET_AMOUNT"), "55,50");
        EXPECT_EQ(shown(header, "TOTAL_AMOUNT"), "68,82");
        if (!erp.typeLine(*invoice, 1, QStringLiteral("1000"), QStringLiteral("Paper"), QStringLiteral("1,45")))
            return 0;
        // Saved with the last price still in focus: the totals take it first.
        click(*invoice, "SaveButton");
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM")), nullptr)
            << messages.shown.join('\n').toStdString();
        const QString key = erp.value(QStringLiteral("SELECT MAX(OV_EVENT) FROM OV_EVENT"));
        EXPECT_EQ(erp.rows(QStringLiteral("NET_AMOUNT,VAT_AMOUNT,TOTAL_AMOUNT"), QStringLiteral("OV_EVENT")),
                  "1505.5|361.32|1866.82");
        EXPECT_EQ(erp.rows(QStringLiteral("OV_GOOD,AMOUNT,VAT"), QStringLiteral("OV_KE_GOOD ORDER BY OV_GOOD")),
                  "1|55.5|13.32;2|1450.0|348.0");
        EXPECT_EQ(erp.ledger(key), "30.00|1866.82|0.0;70.00|0.0|1505.5;54.00|0.0|361.32");
        return 0;
    });
}

// A serial-numbered grinder and milk sold by the crate of 12: the serial numbers become one
// row each and the crates leave stock as pieces. The customer pays by cheque: the cheque is
// in hand on 38.10, listed under "Cheques" as received; the bank pays it in two parts (cash
// in, the cheque's part out of 38.10), and once nothing remains (the list's remaining amount
// 0) it is covered. Pictures of each form and of the list at each step.
TEST(DemoErp, AnInvoiceWithSerialNumbersAndCratesIsPaidByAChequeThatIsCovered)
{
    RunErpDemo([&](TDAppl& appl, ErpDemo& erp, YesSayer& messages) {
        TDForm* invoice = erp.openFromMenu(QStringLiteral("Invoice"), QStringLiteral("OV_INVOICE_E.FM"));
        if (!invoice)
            return 0;
        const QString line = QStringLiteral("OV_KE_GOOD");
        erp.typeHeader(*invoice, QString(), QStringLiteral("15/12/2026"), QStringLiteral("Alpha"), QString(), QString(),
                       QString());
        if (!erp.typeLine(*invoice, 0, QStringLiteral("2"), QStringLiteral("Grin"), QStringLiteral("120"))
            || !erp.typeLine(*invoice, 1, QStringLiteral("2"), QStringLiteral("Fresh"), QStringLiteral("15")))
            return 0;
        TEdit1* serials = fieldOf(*invoice, line, QStringLiteral("SERIAL_NUMBER"), 0);
        TEdit1* unit = fieldOf(*invoice, QStringLiteral("OV_UNITMEAS"), QStringLiteral("CODE"), 1);
        if (!serials || !unit) {
            ADD_FAILURE() << "the invoice's lines have no serial numbers or unit";
            return 0;
        }
        typeInto(*invoice, *serials, QStringLiteral("G100-7,G100-8"));
        pick(*invoice, *unit, QStringLiteral("cr"));
        EXPECT_EQ(unit->EditorText().toStdString(), "crate");
        erp.picture(*invoice, QStringLiteral("demo_erp_serial_crate_invoice.png"));
        click(*invoice, "SaveButton");
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_INVOICE_E.FM")), nullptr)
            << messages.shown.join('\n').toStdString();
        const QString sale = erp.value(QStringLiteral("SELECT MAX(OV_EVENT) FROM OV_EVENT"));
        EXPECT_EQ(erp.text(QStringLiteral("SELECT group_concat(R, ';') FROM (SELECT OV_GOOD || '|' || QUANT || '|' || "
                                          "OV_UNITMEAS || '|' || AMOUNT || '|' || IFNULL(SERIAL_NUMBER, '') AS R "
                                          "FROM OV_KE_GOOD ORDER BY OV_KE_GOOD)")),
                  "4|2.0|1|240.0|G100-7,G100-8;3|2.0|2|30.0|");
        EXPECT_EQ(erp.rows(QStringLiteral("S.SEIR"),
                           QStringLiteral("OV_KE_GOOD_SEIR S INNER JOIN OV_KE_GOOD L ON S.OV_KE_GOOD = L.OV_KE_GOOD "
                                          "WHERE L.OV_GOOD = 4 ORDER BY S.SEIR")),
                  "G100-7;G100-8");
        EXPECT_EQ(erp.stock(sale), "3|1|24.0|30.0|70.00|54.00;4|1|2.0|240.0|70.00|54.00")
            << "two crates of milk leave stock as 24 pieces";
        EXPECT_EQ(erp.ledger(sale), "30.00|334.8|0.0;70.00|0.0|270.0;54.00|0.0|64.8");

        // The customer's cheque for the whole invoice, due in a month.
        const QString security = erp.receiveCheque(QStringLiteral("16/12/2026"), QStringLiteral("Alpha"),
                                                   QStringLiteral("AB-1001"), QStringLiteral("15/1/2027"),
                                                   QStringLiteral("334,8"), QStringLiteral("demo_erp_cheque.png"));
        if (security.isEmpty())
            return 0;
        const QString received = erp.value(QStringLiteral("SELECT MAX(OV_EVENT) FROM OV_EVENT"));
        const QString chequeLine = QStringLiteral("OV_KE_SECUR");
        // number|amount|covered|status|holder|drawer
        const auto record = [&] {
            return erp.rows(QStringLiteral("NUMBER,AMOUNT,GREDIT,OV_SECUR_STATUS,COWNER,BUSINESS2"),
                            QStringLiteral("OV_SECUR"));
        };
        EXPECT_EQ(record(), "AB-1001|334.8|0.0|2|1|2") << "held by the company, drawn by Alpha, nothing covered";
        EXPECT_EQ(erp.ledger(received), "30.00|0.0|334.8;38.10|334.8|0.0");
        EXPECT_EQ(erp.balances(), "2|334.8|334.8|0.0|0.0") << "the customer owes nothing more";
        const auto movements = [&] {
            return erp.rows(QStringLiteral("ACCOUNT_DEBIT,COVER_AM"),
                            QStringLiteral("OV_K_SECUR WHERE OV_SECUR = %1 ORDER BY OV_K_SECUR").arg(security.toInt()));
        };
        EXPECT_EQ(movements(), "38.10|0.0");
        EXPECT_EQ(erp.chequesList(QStringLiteral("demo_erp_cheques_received.png")),
                  "AB-1001|received|334,80|0,00|334,80|Alpha Ltd|Zentra Trading SA");

        // Its bank pays it in two parts, each picked by the cheque's number.
        const auto cover = [&](const QString& day, const QString& paid, const QString& picture) {
            TDForm* form = erp.openFromMenu(QStringLiteral("Cheque covered"), QStringLiteral("OV_CHQCOVER_E.FM"));
            if (!form)
                return;
            TEdit1* when = fieldOf(*form, QStringLiteral("OV_EVENT"), QStringLiteral("DATE"));
            TEdit1* from = fieldOf(*form, QStringLiteral("OV_BUSINESS"), QStringLiteral("DESCR"));
            TEdit1* which = fieldOf(*form, QStringLiteral("OV_SECUR"), QStringLiteral("NUMBER"), 0);
            TEdit1* sum = fieldOf(*form, chequeLine, QStringLiteral("AMOUNT"), 0);
            if (!when || !from || !which || !sum) {
                ADD_FAILURE() << "the covering form lacks its fields";
                return;
            }
            typeInto(*form, *when, day);
            pick(*form, *from, QStringLiteral("Alpha"));
            pick(*form, *which, QStringLiteral("AB"));
            EXPECT_EQ(which->EditorText().toStdString(), "AB-1001");
            typeInto(*form, *sum, paid);
            erp.picture(*form, picture);
            click(*form, "SaveButton");
            EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_CHQCOVER_E.FM")), nullptr)
                << messages.shown.join('\n').toStdString();
        };
        cover(QStringLiteral("17/12/2026"), QStringLiteral("300"), QStringLiteral("demo_erp_cheque_part.png"));
        const QString part = erp.value(QStringLiteral("SELECT MAX(OV_EVENT) FROM OV_EVENT"));
        EXPECT_EQ(erp.ledger(part), "38.10|0.0|300.0;38.00|300.0|0.0") << "cash in, the cheque's part out";
        EXPECT_EQ(record(), "AB-1001|334.8|300.0|2|1|2") << "34.80 remains: still received";
        EXPECT_EQ(erp.chequesList(QStringLiteral("demo_erp_cheques_part.png")),
                  "AB-1001|received|334,80|300,00|34,80|Alpha Ltd|Zentra Trading SA");

        cover(QStringLiteral("18/12/2026"), QStringLiteral("34,8"), QStringLiteral("demo_erp_cheque_rest.png"));
        EXPECT_EQ(record(), "AB-1001|334.8|334.8|3|1|2") << "nothing remains: covered, still the company's";
        EXPECT_EQ(movements(), "38.10|0.0;0|300.0;0|34.8");
        EXPECT_EQ(erp.chequesList(QStringLiteral("demo_erp_cheques_covered.png")),
                  "AB-1001|covered|334,80|334,80|0,00|Alpha Ltd|Zentra Trading SA");
        return 0;
    });
}

// A cheque received from Beta is passed to the supplier Delta Supplies in payment ("Cheque to a
// supplier" in the ERP menu): the cheque leaves 38.10 for the supplier's account 50.00, the
// supplier holds it, nothing of it is covered and all of it remains, its status "handed on";
// the supplier's balance takes the debit. The list shows the new holder.
TEST(DemoErp, AChequeReceivedIsPassedToASupplierWhoHoldsItFromThenOn)
{
    RunErpDemo([&](TDAppl& appl, ErpDemo& erp, YesSayer& messages) {
        const QString security = erp.receiveCheque(QStringLiteral("10/12/2026"), QStringLiteral("Beta"),
                                                   QStringLiteral("BE-2002"), QStringLiteral("10/2/2027"),
                                                   QStringLiteral("150"), QStringLiteral("demo_erp_cheque_beta.png"));
        if (security.isEmpty())
            return 0;
        TDForm* form = erp.openFromMenu(QStringLiteral("Cheque to a supplier"), QStringLiteral("OV_CHQENDORSE_E.FM"));
        if (!form)
            return 0;
        const QString line = QStringLiteral("OV_KE_SECUR");
        TEdit1* when = fieldOf(*form, QStringLiteral("OV_EVENT"), QStringLiteral("DATE"));
        TEdit1* supplier = fieldOf(*form, QStringLiteral("OV_BUSINESS"), QStringLiteral("DESCR"));
        TEdit1* which = fieldOf(*form, QStringLiteral("OV_SECUR"), QStringLiteral("NUMBER"), 0);
        TEdit1* maturity = fieldOf(*form, line, QStringLiteral("FINAL_DATE"), 0);
        TEdit1* amount = fieldOf(*form, line, QStringLiteral("AMOUNT"), 0);
        if (!when || !supplier || !which || !maturity || !amount) {
            ADD_FAILURE() << "the form lacks its fields";
            return 0;
        }
        typeInto(*form, *when, QStringLiteral("11/12/2026"));
        pick(*form, *supplier, QStringLiteral("Delta"));
        pick(*form, *which, QStringLiteral("BE"));
        EXPECT_EQ(which->EditorText().toStdString(), "BE-2002");
        typeInto(*form, *maturity, QStringLiteral("10/2/2027"));
        typeInto(*form, *amount, QStringLiteral("150"));
        erp.picture(*form, QStringLiteral("demo_erp_cheque_to_supplier.png"));
        click(*form, "SaveButton");
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_CHQENDORSE_E.FM")), nullptr)
            << messages.shown.join('\n').toStdString();
        const QString passed = erp.value(QStringLiteral("SELECT MAX(OV_EVENT) FROM OV_EVENT"));

        // number|amount|covered|status|holder
        EXPECT_EQ(erp.rows(QStringLiteral("NUMBER,AMOUNT,GREDIT,OV_SECUR_STATUS,COWNER"),
                           QStringLiteral("OV_SECUR WHERE OV_SECUR = %1").arg(security.toInt())),
                  "BE-2002|150.0|0.0|4|5")
            << "held by the supplier, nothing covered";
        EXPECT_EQ(erp.rows(QStringLiteral("ACCOUNT_DEBIT,ACCOUNT_GREDIT,COVER_AM,OV_SECUR_STATUS"),
                           QStringLiteral("OV_K_SECUR WHERE OV_SECUR = %1 ORDER BY OV_K_SECUR").arg(security.toInt())),
                  "38.10|0|0.0|2;50.00|38.10|0.0|4")
            << "in hand on 38.10, then off it to the supplier's account";
        EXPECT_EQ(erp.ledger(passed), "50.00|150.0|0.0;38.10|0.0|150.0")
            << "the supplier's account debited, the cheques in hand credited";
        EXPECT_EQ(erp.rows(QStringLiteral("DEBIT,GREDIT"), QStringLiteral("OV_BUSINESS1 WHERE OV_BUSINESS = 5")),
                  "150.0|0.0")
            << "what is owed to the supplier drops by the cheque";
        EXPECT_EQ(erp.chequesList(QStringLiteral("demo_erp_cheques_passed.png")),
                  "BE-2002|handed on|150,00|0,00|150,00|Zentra Trading SA|Delta Supplies");
        return 0;
    });
}

// The platform tables keep themselves in order as the user saves them in the demo: a type
// added under "Hardware" (typed by its number) gets the code "parent-own key" and the
// parent's count grows; moved under "Software" its code follows and both counts are right.
TEST(DemoErp, AnObjectTypeSavedUnderAnotherIsNumberedInItsTree)
{
    RunErpDemo([&](TDAppl& appl, ErpDemo& erp, YesSayer& messages) {
        const QString type = QStringLiteral("OV_OBJECT_TYPE");
        TDForm* form = erp.openFromMenu(QStringLiteral("Object type"), QStringLiteral("OV_OBJECT_TYPE_E.FM"));
        if (!form)
            return 0;
        TEdit1* title = fieldOf(*form, type, QStringLiteral("TITLE"));
        TEdit1* parent = fieldOf(*form, type, QStringLiteral("PARENT_TYPE"));
        if (!title || !parent) {
            ADD_FAILURE() << "the object type form lacks its title or its parent";
            return 0;
        }
        typeInto(*form, *title, QStringLiteral("Scanners"));
        typeInto(*form, *parent, QStringLiteral("1"));  // "Hardware"
        erp.picture(*form, QStringLiteral("demo_erp_object_type.png"));
        click(*form, "SaveButton");
        EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_OBJECT_TYPE_E.FM")), nullptr)
            << messages.shown.join('\n').toStdString();
        const QString key =
            erp.value(QStringLiteral("SELECT OV_OBJECT_TYPE FROM OV_OBJECT_TYPE WHERE TITLE = 'Scanners'"));
        EXPECT_EQ(erp.rows(QStringLiteral("TITLE,PARENT_TYPE,TCODE,TLEVEL,CHILD_COUNT"),
                           QStringLiteral("OV_OBJECT_TYPE ORDER BY OV_OBJECT_TYPE")),
                  ("Hardware|0|1|1|2;Printers|1|1-2|2|0;Software|0|3|1|0;Scanners|1|1-" + key + "|2|0").toStdString())
            << messages.shown.join('\n').toStdString();

        // Opened again and put under "Software": its code follows, both parents are recounted.
        form = erp.open(QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_OBJECT_TYPE_E.FM;CP=Object type\","
                                       "\"WORK.OV_OBJECT_TYPE\",\"1\",\"%1=OV_OBJECT_TYPE\")")
                            .arg(key),
                        QStringLiteral("OV_OBJECT_TYPE_E.FM"));
        if (!form)
            return 0;
        if (TEdit1* under = fieldOf(*form, type, QStringLiteral("PARENT_TYPE")))
            typeInto(*form, *under, QStringLiteral("3"));  // "Software"
        click(*form, "SaveButton");
        EXPECT_EQ(erp.rows(QStringLiteral("TITLE,TCODE,CHILD_COUNT"),
                           QStringLiteral("OV_OBJECT_TYPE ORDER BY OV_OBJECT_TYPE")),
                  ("Hardware|1|1;Printers|1-2|0;Software|3|1;Scanners|3-" + key + "|0").toStdString())
            << messages.shown.join('\n').toStdString();
        return 0;
    });
}

// A metric's value typed in the demo is measured against the target of its day: its share
// of the target is kept with it and the metric's current status follows (above 66 % green,
// from 33 % yellow, below red). A coded metric saved without its code is refused.
TEST(DemoErp, AMetricValueBelowItsTargetTurnsTheMetricRed)
{
    RunErpDemo([&](TDAppl& appl, ErpDemo& erp, YesSayer& messages) {
        struct Case {
            const char* value;
            const char* share;
            const char* status;
        };
        // "Order value" has the target 500 in every year of the demo's books. The values are
        // of today: a metric whose month has ended is measured again by the server's own pass,
        // which would race with what the user typed.
        const Case cases[] = {{"100", "20.0", "3"}, {"250", "50.0", "2"}, {"400", "80.0", "1"}};
        const QString today = QDate::currentDate().toString(QStringLiteral("d/M/yyyy"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value);
            TDForm* form = erp.openFromMenu(QStringLiteral("Metric value"), QStringLiteral("OV_METRIC_VAL_E.FM"));
            if (!form)
                return 0;
            TEdit1* metric = fieldOf(*form, QStringLiteral("OV_METRIC"), QStringLiteral("TITLE"));
            TEdit1* day = fieldOf(*form, QStringLiteral("OV_METRIC_VAL"), QStringLiteral("DAT"));
            TEdit1* value = fieldOf(*form, QStringLiteral("OV_METRIC_VAL"), QStringLiteral("VAL"));
            if (!metric || !day || !value) {
                ADD_FAILURE() << "the metric value form lacks its fields";
                return 0;
            }
            pick(*form, *metric, QStringLiteral("Order v"));
            typeInto(*form, *day, today);
            typeInto(*form, *value, QLatin1String(c.value));
            click(*form, "SaveButton");
            EXPECT_EQ(appl.Services.FindFormByResName(QStringLiteral("OV_METRIC_VAL_E.FM")), nullptr)
                << messages.shown.join('\n').toStdString();
            EXPECT_EQ(erp.rows(QStringLiteral("VAL,TARGET_VAL,TARGET_PC,OV_METRIC_TARGET"),
                               QStringLiteral("OV_METRIC_VAL WHERE OV_METRIC_VAL = (SELECT MAX(OV_METRIC_VAL) FROM "
                                              "OV_METRIC_VAL)")),
                      std::string(c.value) + ".0|500.0|" + c.share + "|2");
            EXPECT_EQ(erp.rows(QStringLiteral("CURR_VAL,CURR_TARGET_PC,CURR_STATUS"),
                               QStringLiteral("OV_METRIC WHERE OV_METRIC = 2")),
                      std::string(c.value) + ".0|" + c.share + '|' + c.status)
                << messages.shown.join('\n').toStdString();
        }

        messages.shown.clear();
        TDForm* form = erp.openFromMenu(QStringLiteral("Metric"), QStringLiteral("OV_METRIC_E.FM"));
        if (!form)
            return 0;
        TEdit1* title = fieldOf(*form, QStringLiteral("OV_METRIC"), QStringLiteral("TITLE"));
        TEdit1* coded = fieldOf(*form, QStringLiteral("OV_METRIC"), QStringLiteral("SYS_METRIC"));
        if (!title || !coded) {
            ADD_FAILURE() << "the metric form lacks its fields";
            return 0;
        }
        typeInto(*form, *title, QStringLiteral("Returns"));
        // A click on the box ticks it.
        EXPECT_NO_FATAL_FAILURE(test::screen::Click(test::editorOf(coded)));
        EXPECT_TRUE(static_cast<TCheckBox*>(coded->Editor())->Checked());
        click(*form, "SaveButton");
        EXPECT_NE(appl.Services.FindFormByResName(QStringLiteral("OV_METRIC_E.FM")), nullptr)
            << "the metric without its code closed as if saved";
        EXPECT_TRUE(messages.shown.join('\n').contains(QStringLiteral("You must define Metric Code")))
            << messages.shown.join('\n').toStdString();
        EXPECT_EQ(erp.text(QStringLiteral("SELECT COUNT(*) FROM OV_METRIC")), "2");
        return 0;
    });
}

}  // namespace
}  // namespace zentra
