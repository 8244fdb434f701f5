// The saved-filter menu of a browse form: its filters listed from OV_FORM_BR_SQL (the
// form's own only), a chosen filter's condition handed whole to the list's filter path
// with quotes and Greek text intact, its title in the caption, and the developer's items
// that open the filter's form with a selector that a title cannot break. The design
// pop-up menu every opened form gets, by its mode and the user's rights.

#include "application/appl.h"
#include "core/menus/menu_item.h"
#include "core/users/user_rights.h"
#include "forms/dform.h"
#include "forms/form_task.h"
#include "platform/ui/menus.h"
#include "shell/menu_design.h"
#include "shell/menu_filters.h"
#include "tests/forms/form_fixture.h"

namespace zentra::test {
namespace {

// Clicks are judged by what they hand over: SetUp replaces two application services with
// recorders, so a chosen filter ends in applied and a developer's command in ran, and neither a
// list nor a script has to run.
class FilterMenus : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // The inserts leave out the INTEGER PRIMARY KEY, so SQLite numbers the rows itself in
        // insertion order: 1 for the Greek title, 2 for the quoted one, 3 for the other form's.
        exec(QStringLiteral("CREATE TABLE OV_FORM_BR_SQL (OV_FORM_BR_SQL INTEGER PRIMARY KEY, FRMNAME TEXT, "
                            "FTITLE TEXT, FCODE TEXT, FBLOB TEXT, FSIZE INTEGER)"));
        addFilter(QStringLiteral("CUSTOMER_B.FM"), QStringLiteral("Αθήνα"), QStringLiteral("CITY = 'Athens'"));
        // The title carries both kinds of quote: an apostrophe would end an SQL literal and a
        // double quote a script string. The doubled apostrophe in the condition is part of the
        // stored text, not an escape for this insert.
        addFilter(QStringLiteral("CUSTOMER_B.FM"), QStringLiteral("O'Brien \"quoted\""),
                  QStringLiteral("NAME LIKE 'O''Br%' OR NAME = \"x\""));
        // A row under another form name. If the listing ignored FRMNAME, its title would appear as
        // a third filter and fail the caption checks.
        addFilter(QStringLiteral("OTHER_B.FM"), QStringLiteral("Not ours"), QStringLiteral("1=1"));
        RegisterFormMenus(app, *runtime);
        app.Services.BrowseFilter = [this](TDForm*, const QString& condition, int) { applied << condition; };
        app.Services.RunScript = [this](const QString& command, TZThread&, TDForm*) { ran << command; };
        writeForm(QStringLiteral("CUSTOMER_B.FM"), customerForm(TTask::ptBrowse, {}));
    }
    void addFilter(const QString& form, const QString& title, const QString& condition)
    {
        // Doubles the apostrophes and adds the outer ones, so O'Brien goes into the statement as
        // 'O''Brien' and is stored with one. The parameter is taken by value because replace
        // changes the string in place.
        const auto quoted = [](QString s) { return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\''; };
        // One arg call with three values fills the markers in a single pass. Chained calls would
        // scan text already inserted, and a percent sign followed by a digit in a title would be
        // taken for a marker.
        exec(QStringLiteral("INSERT INTO OV_FORM_BR_SQL (FRMNAME, FTITLE, FCODE) VALUES (%1, %2, %3)")
                 .arg(quoted(form), quoted(title), quoted(condition)));
    }
    TDForm* openBrowse() { return open({"ptBrowse", "CUSTOMER_B.FM", "WORK.CUSTOMER"}); }
    // Lists one level only, without descending into sub-menus. A null parent gives an empty list,
    // so a missing menu shows up as a failed comparison.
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
    // The expected order is that of insertion; by code point the Greek title would come after the
    // Latin one.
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
    // The menu was built before the rows were deleted, so the item is still there to click. The
    // count stays at the two earlier clicks, which shows that the condition is looked up at the
    // click and not kept from when the menu was built.
    filters->Items(0)->Click();
    EXPECT_EQ(applied.size(), 2);
}

TEST_F(FilterMenus, ADeveloperAddsEditsAndDeletesThroughTheFiltersForm)
{
    // The right is set before the form opens, since the menu is examined as it stands right after
    // opening.
    app.MainContext->State<UserRights>().Developer = true;
    TDForm* form = openBrowse();
    ASSERT_TRUE(form && form->Menu());
    TMenuItem* root = form->Menu()->Items();
    EXPECT_EQ(captions(root), (QStringList{"Filters", "Add Filter", "Edit Filters", "Delete Filters"}));
    // The quoted title is the only one that starts with O, so this gives that row's key, 2 with
    // the rows SetUp inserts.
    const QString key = value(QStringLiteral("SELECT OV_FORM_BR_SQL FROM OV_FORM_BR_SQL WHERE FTITLE LIKE 'O%'"));

    root->Items(1)->Click();
    // Index 1 in the Edit and Delete sub-menus is the same filter as index 1 under Filters, the
    // one with quotes in its title.
    root->Items(2)->Items(1)->Click();
    root->Items(3)->Items(1)->Click();
    // The selector is key=field, so for key 2 the edit command ends in "2=OV_FORM_BR_SQL" and the
    // title's quotes never enter the script text. An append has no record yet and passes a
    // question mark as the key.
    EXPECT_EQ(ran,
              (QStringList{
                  R"(call OpenFormTop("ptAppend";"OV_FORM_BR_SQL_E.FM";"WORK.OV_FORM_BR_SQL","1","?=OV_FORM_BR_SQL"))",
                  R"(call OpenFormTop("ptEdit";"OV_FORM_BR_SQL_E.FM";"WORK.OV_FORM_BR_SQL","1",")" + key
                      + R"(=OV_FORM_BR_SQL"))",
                  R"(call OpenFormTop("ptDelete";"OV_FORM_BR_SQL_E.FM";"WORK.OV_FORM_BR_SQL","1",")" + key
                      + R"(=OV_FORM_BR_SQL"))",
              }));
    EXPECT_TRUE(applied.isEmpty());
}

// Reads the menu codes back from the items' tags, in menu order. A missing control, a missing menu
// and a menu without items all give an empty list.
QList<qint64> popupCodes(const TControl* control)
{
    QList<qint64> codes;
    const TPopupMenu* menu = control ? control->PopupMenu() : nullptr;
    for (int i = 0; menu && i < menu->Items()->Count(); ++i)
        codes << menu->Items()->Items(i)->Tag();
    return codes;
}

TEST_F(FilterMenus, OpenedFormsGetTheirDesignPopUpByModeAndRights)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    struct Case {
        const char* what;
        bool developer, administrator, resourceSave;
        QStringList open;
        QList<qint64> codes;
    };
    const QStringList browse{"ptBrowse", "CUSTOMER_B.FM", "WORK.CUSTOMER"};
    const QStringList edit{"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "1=CUST_ID"};
    // The lists are compared in order, so they also fix where each right adds its items. A
    // developer gains 11140 at the end, the save permission puts 11001 in front, and an
    // administrator gains 11139 and 11148 after the user's fourteen edit codes.
    const Case cases[] = {
        // 11124 and 11125 need a record mode; a browse form has no OV_PROCESS for 11143.
        {"user, browse", false, false, false, browse, {11097, 11098, 11128, 11129}},
        {"developer, browse, no save right", true, false, false, browse, {11097, 11098, 11128, 11129, 11140}},
        {"developer, browse", true, false, true, browse, {11001, 11097, 11098, 11128, 11129, 11140}},
        {"user, edit",
         false,
         false,
         false,
         edit,
         {11097, 11098, 11124, 11125, 11120, 11119, 11133, 11135, 11136, 11126, 11138, 11134, 11127, 11031}},
        {"administrator, edit",
         false,
         true,
         false,
         edit,
         {11097, 11098, 11124, 11125, 11120, 11119, 11133, 11135, 11136, 11126, 11138, 11134, 11127, 11031, 11139,
          11148}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three settings are written in each round because they live in the application and
        // would otherwise carry over from the case before.
        app.MainContext->State<UserRights>().Developer = c.developer;
        app.MainContext->State<UserRights>().Administrator = c.administrator;
        app.ResourceSavePermission = c.resourceSave;
        TDForm* form = open(c.open);
        ASSERT_TRUE(form);
        EXPECT_EQ(popupCodes(form), c.codes);
        runtime->CloseForm(form, FormCloseRequest{});
    }

    // The items carry their commands: their own call, else MenuExec with the code.
    app.MainContext->State<UserRights>().Developer = false;
    // The last case leaves the administrator right on, so it is cleared before the user's edit
    // menu is opened again.
    app.MainContext->State<UserRights>().Administrator = false;
    TDForm* form = open(edit);
    ASSERT_TRUE(form && form->PopupMenu());
    const auto* copy = dynamic_cast<const TMenuItem1*>(form->PopupMenu()->Items()->Items(0));
    // Position 13 is the last of the user's fourteen edit codes, 11031, which has a call of its
    // own; position 0 is 11097, which goes through MenuExec.
    const auto* print = dynamic_cast<const TMenuItem1*>(form->PopupMenu()->Items()->Items(13));
    ASSERT_TRUE(copy && print);
    EXPECT_EQ(copy->Caption(), "Copy");
    EXPECT_EQ(copy->ShortcutText, "Ctrl+C");
    EXPECT_EQ(copy->Command, "call MenuExec(11097)");
    EXPECT_EQ(print->Command, "call Print()");
    // Built again, the menu holds only the new items.
    AddDesignMenu(app, *form, {11002});
    EXPECT_EQ(popupCodes(form), QList<qint64>{11002});
    // The item is fetched anew because copy and print point to items of the menu that was just
    // rebuilt.
    EXPECT_EQ(dynamic_cast<const TMenuItem1*>(form->PopupMenu()->Items()->Items(0))->Command, "call CloseForm(False)");
    AddDesignMenu(app, *form, {});
    EXPECT_TRUE(popupCodes(form).isEmpty());
    runtime->CloseForm(form, FormCloseRequest{});
}

TEST(DesignMenus, TheMainMenuBuilderKnowsItsOwnCodesAndLeavesOthersWithoutCaption)
{
    TDAppl appl;
    TMainMenu menu(nullptr);
    TComponent owner(nullptr);
    // Five codes give five items in the order passed, so the positions below follow this list:
    // 11008 is item 0, 11132 item 1, 11127 item 2, 11007 item 3 and the unknown 11999 item 4.
    AddDesignMainMenu(appl, menu, &owner, QStringLiteral("Insert"), {11008, 11132, 11127, 11007, 11999});
    ASSERT_EQ(menu.Items()->Count(), 1);
    TMenuItem* insert = menu.Items()->Items(0);
    EXPECT_EQ(insert->Caption(), "Insert");
    ASSERT_EQ(insert->Count(), 5);
    const auto item = [&](int i) { return dynamic_cast<const TMenuItem1*>(insert->Items(i)); };
    EXPECT_EQ(item(0)->Caption(), "Button");
    EXPECT_EQ(item(0)->Command, "call MenuExec(11008)");
    // "Components" holds three sub-items that add a component each.
    ASSERT_EQ(item(1)->Count(), 3);
    EXPECT_EQ(dynamic_cast<const TMenuItem1*>(item(1)->Items(0))->Command, "call AddComponent(\"TStringGrid\")");
    // A pop-up code and an unknown code: an item without caption running MenuExec.
    EXPECT_TRUE(item(2)->Caption().isEmpty());
    EXPECT_EQ(item(2)->Command, "call MenuExec(11127)");
    EXPECT_TRUE(item(4)->Caption().isEmpty());
    // "Properties" starts checked with F2.
    EXPECT_TRUE(item(3)->Checked());
    EXPECT_EQ(item(3)->ShortcutText, "F2");
}

}  // namespace
}  // namespace zentra::test
