// The new-form wizards: the ORDER BY taken apart and put together again, and the wizards
// driven by keys and clicks — a page is left only when its checks pass (the message of the
// last failing one shown), the sort list filled from the SELECT's ORDER BY, a sort item
// moved back without its direction, the captions grid, a table typed that the schema does
// not have.

#include "devtools/form_wizards.h"
#include "tests/devtools/devtools_fixture.h"
#include "tests/support/screen_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

TEST(OrderBy, SplitAndJoin)
{
    EXPECT_EQ(SplitOrderBy(QStringLiteral("SELECT * FROM T ORDER BY NAME, CODE DESC")),
              (std::pair<QString, QString>{"SELECT * FROM T", "NAME, CODE DESC"}));
    EXPECT_EQ(SplitOrderBy(QStringLiteral("SELECT * FROM T WHERE A = 'order by x'")).second, "");
    EXPECT_EQ(SortItemsOf(QStringLiteral("NAME, CODE DESC"), 5), (QStringList{"NAME ASC", "CODE DESC"}));
    EXPECT_EQ(SortItemsOf(QStringLiteral("A, B, C"), 2), (QStringList{"A ASC", "B ASC"}));  // at most the fields
    EXPECT_EQ(SortedFieldsOf(QStringLiteral("NAME ASC, CODE DESC"), 5), (QStringList{"NAME", "CODE"}));
    EXPECT_EQ(JoinSortItems({"NAME ASC", "CODE DESC"}), "NAME ASC, CODE DESC");
    EXPECT_EQ(ReplaceOrderBy(QStringLiteral("SELECT * FROM T\norder by X"), QStringLiteral("CODE DESC")),
              "SELECT * FROM T\nORDER BY CODE DESC");
}

class Wizards : public testing::Test {
protected:
    // The fields of a SELECT as the session would give them; anything else does not open.
    static QStringList fieldsOf(const QString& sql)
    {
        if (!sql.startsWith(QLatin1String("SELECT")) || sql.contains(QLatin1String("TABLE")))
            throw std::runtime_error("no such table");
        return {"CODE", "NAME", "CITY"};
    }
    static void click(QWidget& wizard, const char* name)
    {
        QTest::mouseClick(wizard.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    // The button of that caption on the page shown.
    static void clickShown(QWidget& wizard, const char* caption)
    {
        for (QPushButton* b : wizard.findChildren<QPushButton*>())
            if (b->text() == QLatin1String(caption) && b->isVisible())
                return QTest::mouseClick(b, Qt::LeftButton);
        ADD_FAILURE() << "no button " << caption;
    }
    static void setText(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static QStringList items(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
};

TEST_F(Wizards, TheReportWizardChecksEachPageAndFillsTheNextFromTheQuery)
{
    ReportWizard wizard(QString(), fieldsOf);
    wizard.show();
    setText(wizard.titleEdit, QString());
    click(wizard, "next");
    // Name and title both missing: the last failing check's message, page 1 kept.
    EXPECT_EQ(wizard.message(), "Report must have a title");
    EXPECT_EQ(wizard.step(), 0);
    setText(wizard.nameEdit, QStringLiteral("../CUST"));  // not a plain file name
    setText(wizard.titleEdit, QStringLiteral("Customers"));
    click(wizard, "next");
    EXPECT_EQ(wizard.message(), "Report must has as a name a valid file name (*.RT)");
    setText(wizard.nameEdit, QStringLiteral("CUST"));
    click(wizard, "next");
    EXPECT_EQ(wizard.message(), "A valid SQL Select statement must be provided");  // the template is no SQL
    EXPECT_EQ(wizard.step(), 0);
    wizard.sqlEdit->setPlainText(QStringLiteral("SELECT CODE, NAME, CITY FROM CUSTOMER ORDER BY NAME, CODE DESC"));
    click(wizard, "next");
    EXPECT_EQ(wizard.message(), "");
    EXPECT_EQ(wizard.step(), 1);
    EXPECT_EQ(items(wizard.available), (QStringList{"CODE", "NAME", "CITY"}));

    click(wizard, "next");
    EXPECT_EQ(wizard.message(), "At least one field must be selected to display");
    QCoreApplication::processEvents();  // the page laid out where the mouse finds it
    for (int row : {2, 1}) {            // CITY, then NAME (now the last but one)
        const QRect at = wizard.available->visualItemRect(wizard.available->item(row));
        QTest::mouseClick(wizard.available->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(wizard.available->viewport(), Qt::LeftButton, {}, at.center());
    }
    EXPECT_EQ(items(wizard.display), (QStringList{"CITY", "NAME"}));
    click(wizard, "next");
    ASSERT_EQ(wizard.step(), 2);
    // The SELECT's own order; display fields it does not name are offered.
    EXPECT_EQ(items(wizard.sortBy), (QStringList{"NAME ASC", "CODE DESC"}));
    EXPECT_EQ(items(wizard.sortAvailable), QStringList{"CITY"});
    wizard.sortBy->setCurrentRow(1);
    clickShown(wizard, "<");
    EXPECT_EQ(items(wizard.sortAvailable), (QStringList{"CITY", "CODE"}));  // no trailing blank

    click(wizard, "next");
    ASSERT_EQ(wizard.step(), 3);
    EXPECT_EQ(items(wizard.groupAvailable), QStringList{"NAME"});
    click(wizard, "next");
    ASSERT_EQ(wizard.step(), 4);
    ASSERT_EQ(wizard.captions->rowCount(), 2);
    wizard.captions->item(1, 1)->setText(QStringLiteral("Customer"));
    click(wizard, "next");
    click(wizard, "next");
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    const ReportWizardResult result = wizard.built();
    EXPECT_EQ(result.name, "CUST.RT");
    EXPECT_EQ(result.fields, (QStringList{"CITY", "NAME"}));
    EXPECT_EQ(result.captions, (QStringList{"CITY", "Customer"}));
    EXPECT_EQ(result.sql, (QStringList{"SELECT CODE, NAME, CITY FROM CUSTOMER", "ORDER BY NAME ASC"}));
}

TEST_F(Wizards, CancelledAtAnyStepTheWizardEndsWithoutAResult)
{
    ReportWizard wizard(QStringLiteral("CUST.RT"), fieldsOf);
    wizard.show();
    wizard.sqlEdit->setPlainText(QStringLiteral("SELECT CODE FROM CUSTOMER"));
    click(wizard, "next");
    ASSERT_EQ(wizard.step(), 1);
    click(wizard, "cancel");
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
}

TEST_F(Wizards, TheBrowsingAndEditingWizardsCheckTheirOnePage)
{
    BrowsingWizard browsing(QStringLiteral("NEW.FM"), fieldsOf);
    browsing.show();
    setText(browsing.titleEdit, QString());
    click(browsing, "next");
    EXPECT_EQ(browsing.message(), "A valid SQL Select statement must be provided");
    browsing.sqlEdit->setPlainText(QStringLiteral("SELECT CODE FROM CUSTOMER"));
    click(browsing, "next");
    EXPECT_EQ(browsing.message(), "Browsing form must have a title");
    setText(browsing.titleEdit, QStringLiteral("Codes"));
    click(browsing, "next");
    EXPECT_EQ(browsing.result(), QDialog::Accepted);

    EditingWizard editing(QStringLiteral("NEW_E.FM"), {"CUSTOMER", "ORDERS"});
    editing.show();
    screen::ClickAndSelectAll(editing.tableBox);
    screen::Type(editing.tableBox, QStringLiteral("CUSTOMERS; DROP"));
    click(editing, "next");
    EXPECT_EQ(editing.message(), "Form must be driven by a valid Table Name");
    editing.tableBox->setCurrentText(QStringLiteral("orders"));
    click(editing, "next");
    EXPECT_EQ(editing.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace zentra::test
