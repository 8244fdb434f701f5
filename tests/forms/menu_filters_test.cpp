// The saved-filter menu of a browse form: its filters listed from OV_FORM_BR_SQL (the
// form's own only), a chosen filter's condition handed whole to the list's filter path
// with quotes and Greek text intact, its title in the caption, and the developer's items
// that open the filter's form with a selector that a title cannot break.

#include "forms/dform.h"
#include "platform/ui/menus.h"
#include "shell/menu_filters.h"
#include "tests/forms/form_fixture.h"

namespace zentra::test {
namespace {

class FilterMenus : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        exec(QStringLiteral("CREATE TABLE OV_FORM_BR_SQL (OV_FORM_BR_SQL INTEGER PRIMARY KEY, FRMNAME TEXT, "
                            "FTITLE TEXT, FCODE TEXT, FBLOB TEXT, FSIZE INTEGER)"));
        addFilter(QStringLiteral("CUSTOMER_B.FM"), QStringLiteral("Αθήνα"), QStringLiteral("CITY = 'Athens'"));
        addFilter(QStringLiteral("CUSTOMER_B.FM"), QStringLiteral("O'Brien \"quoted\""),
                  QStringLiteral("NAME LIKE 'O''Br%' OR NAME = \"x\""));
        addFilter(QStringLiteral("OTHER_B.FM"), QStringLiteral("Not ours"), QStringLiteral("1=1"));
        RegisterFilterMenus(app, *runtime);
        app.Services.BrowseFilter = [this](TDForm*, const QString& condition, int) { applied << condition; };
        app.Services.RunScript = [this](const QString& command, TZThread&, TDForm*) { ran << command; };
        writeForm(QStringLiteral("CUSTOMER_B.FM"), customerForm(TTask::ptBrowse, {}));
    }
    void addFilter(const QString& form, const QString& title, const QString& condition)
    {
        const auto quoted = [](QString s) { return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\''; };
        exec(QStringLiteral("INSERT INTO OV_FORM_BR_SQL (FRMNAME, FTITLE, FCODE) VALUES (%1, %2, %3)")
                 .arg(quoted(form), quoted(title), quoted(condition)));
    }
    TDForm* openBrowse() { return open({"ptBrowse", "CUSTOMER_B.FM", "WORK.CUSTOMER"}); }
    static QStringList captions(const TMenuItem* parent)
    {
        QStringList list;
        for (int i = 0; parent && i < parent->Count(); ++i)
            list << parent->Items(i)->Caption();
        return list;
    }

    QStringList applied, ran;
};

TEST_F(FilterMenus, AUserGetsTheFormsFiltersAndAChosenOneIsAppliedWhole)
{
    TDForm* form = openBrowse();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Menu());
    TMenuItem* root = form->Menu()->Items();
    EXPECT_EQ(captions(root), QStringList{"Filters"}) << "no developer items for a user";
    TMenuItem* filters = root->Items(0);
    EXPECT_EQ(captions(filters), (QStringList{"Αθήνα", "O'Brien \"quoted\""}));

    filters->Items(1)->Click();
    EXPECT_EQ(applied, QStringList{"NAME LIKE 'O''Br%' OR NAME = \"x\""});
    EXPECT_EQ(form->Caption(), "Customer : O'Brien \"quoted\"");

    // An accelerator mark in the caption is not part of the title.
    filters->Items(0)->SetCaption(QStringLiteral("&Αθήνα"));
    filters->Items(0)->Click();
    EXPECT_EQ(applied.last(), "CITY = 'Athens'");
    EXPECT_EQ(form->Caption(), "Customer : Αθήνα");

    // A filter that is gone is not applied.
    exec(QStringLiteral("DELETE FROM OV_FORM_BR_SQL"));
    filters->Items(0)->Click();
    EXPECT_EQ(applied.size(), 2);
}

TEST_F(FilterMenus, ADeveloperAddsEditsAndDeletesThroughTheFiltersForm)
{
    app.MainContext->Developer = true;
    TDForm* form = openBrowse();
    ASSERT_TRUE(form && form->Menu());
    TMenuItem* root = form->Menu()->Items();
    EXPECT_EQ(captions(root), (QStringList{"Filters", "Add Filter", "Edit Filters", "Delete Filters"}));
    const QString key = value(QStringLiteral("SELECT OV_FORM_BR_SQL FROM OV_FORM_BR_SQL WHERE FTITLE LIKE 'O%'"));

    root->Items(1)->Click();
    root->Items(2)->Items(1)->Click();
    root->Items(3)->Items(1)->Click();
    EXPECT_EQ(ran, (QStringList{
                       R"(call OpenFormTop("ptAppend";"OV_FORM_BR_SQL_E.FM";"WORK.OV_FORM_BR_SQL","1","?=OV_FORM_BR_SQL"))",
                       R"(call OpenFormTop("ptEdit";"OV_FORM_BR_SQL_E.FM";"WORK.OV_FORM_BR_SQL","1",")" + key
                           + R"(=OV_FORM_BR_SQL"))",
                       R"(call OpenFormTop("ptDelete";"OV_FORM_BR_SQL_E.FM";"WORK.OV_FORM_BR_SQL","1",")" + key
                           + R"(=OV_FORM_BR_SQL"))",
                   }));
    EXPECT_TRUE(applied.isEmpty());
}

}  // namespace
}  // namespace zentra::test
