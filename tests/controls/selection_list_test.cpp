// A lookup field's drop-down as the data list's grid, as the running program makes it
// (the controls' registration fills the form runtime's slot): typing searches it with the
// text bound, the keys of the field and of the list's panel move and choose, a double
// click chooses, Esc gives the field back its record.

#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "controls/register_controls.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "forms/field_lookup_list.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/app_hook.h"
#include "storage/tables/flat_table.h"
#include "tests/forms/field_world.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>

namespace zentra::test {
namespace {

using namespace field_keys;

class GridDropDown : public FieldWorld {
protected:
    void SetUp() override
    {
        FieldWorld::SetUp();
        RegisterFormControls(*runtime);
    }
    static TDList* gridList(TDForm* form)
    {
        return form->FieldUi().OpenList ? dynamic_cast<TDList*>(form->FieldUi().OpenList->ListControl()) : nullptr;
    }
    // The rows the grid shows: each row's cells side by side.
    static QStringList shown(TDList* list)
    {
        QStringList lines;
        for (int r = list->TopDataRow(); r < list->TopDataRow() + list->FilledRows(); ++r) {
            QStringList cells;
            for (int c = 1; c < list->Grid()->ColCount(); ++c)
                cells << list->Grid()->Cells(c, r);
            lines << cells.join(u'|');
        }
        return lines;
    }
    static QString currentName(TDList* list) { return list->Grid()->Cells(1, list->CursorRow()); }
};

TEST_F(GridDropDown, TypingShowsTheGridAndEnterFillsEveryFieldOfTheRecord)
{
    app.Settings.SearchFromStart = 1;
    TDForm* form = openCustomer();
    ASSERT_NE(form, nullptr);
    form->SetBounds(0, 0, 480, 420);
    TEdit1* country = field(form, "CNAME");
    TEdit1* code = field(form, "CODE");
    FieldEnter(*country);
    type(*country, QStringLiteral("ab%"));
    TDList* list = gridList(form);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(shown(list), (QStringList{"Ab%sign|AP", "Ab'quote|AQ", "Ab_under|AU", "Aberdonia|ABD", "Abkhazia|AB"}));
    ASSERT_NE(form->SelectionListPanel(), nullptr);
    EXPECT_TRUE(form->SelectionListPanel()->Visible());
    EXPECT_GE(form->SelectionListPanel()->Top(), country->Top() + country->Height());

    QDir().mkpath(outputFolder());
    const QImage shot = form->RenderImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(QDir(outputFolder()).filePath(QStringLiteral("field_dropdown_grid.png")));

    EXPECT_TRUE(press(*country, Down));
    EXPECT_TRUE(press(*country, Down));
    EXPECT_EQ(currentName(list), "Ab_under");
    EXPECT_TRUE(press(*country, Enter));
    EXPECT_FALSE(form->FieldUi().ListOpen());
    EXPECT_EQ(form->SelectionListPanel(), nullptr);
    EXPECT_EQ(country->EditorText(), "Ab_under");
    EXPECT_EQ(code->EditorText(), "AU");
    EXPECT_EQ(storedCountry(form), "8");
    EXPECT_TRUE(form->IsModified());
}

// What the user types is a LIKE pattern bound as a parameter; the grid shows what it
// finds, and Esc gives the field back its record's text.
TEST_F(GridDropDown, SearchTextIsBoundAndEscRestores)
{
    for (const LookupSearchCase& c : LookupSearchCases()) {
        app.Settings.SearchFromStart = c.fromStart;
        TDForm* form = openCustomer();
        ASSERT_NE(form, nullptr);
        TEdit1* country = field(form, "CNAME");
        FieldEnter(*country);
        type(*country, QStringLiteral("a"));           // opens the list on every "A" country
        type(*country, QString::fromLatin1(c.typed));  // searches the open list again
        TDList* list = gridList(form);
        ASSERT_NE(list, nullptr) << c.typed;
        QStringList names;
        for (const QString& line : shown(list))
            names << line.section(u'|', 0, 0);
        EXPECT_EQ(names, c.names) << c.typed;
        EXPECT_FALSE(form->FieldUi().ListRows->SqlText().contains(QString::fromLatin1(c.typed))) << c.typed;
        EXPECT_TRUE(press(*country, Esc));
        EXPECT_FALSE(form->FieldUi().ListOpen());
        EXPECT_EQ(country->EditorText(), "Greece");
        EXPECT_EQ(field(form, "CODE")->EditorText(), "GR");
        EXPECT_EQ(storedCountry(form), "1");
        runtime->CloseForm(form, FormCloseRequest{});
    }
}

// The keys the application's hook hands the list's panel, and a double click on a row.
TEST_F(GridDropDown, PanelKeysAndADoubleClickChoose)
{
    TDForm* form = openCustomer({}, QStringLiteral("2"));
    TEdit1* country = field(form, "CNAME");
    FieldEnter(*country);
    ASSERT_TRUE(form->FieldUi().DropDownButton);
    form->FieldUi().DropDownButton->Click();  // the whole list, on the record's row
    TDList* list = gridList(form);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Rows()->recordCount(), 9);
    EXPECT_EQ(currentName(list), "Cyprus");

    TDPanel* panel = form->SelectionListPanel();
    ASSERT_NE(panel, nullptr);
    auto key = [&](quint16 code) {
        TAppMessage m{TAppMessageKind::KeyDown, code};
        bool handled = false;
        panel->HandleKeyMessage(m, handled);
        return handled;
    };
    EXPECT_TRUE(key(VK_HOME));
    EXPECT_EQ(currentName(list), "Ab%sign");  // the rows in name order
    EXPECT_TRUE(key(VK_DOWN));
    EXPECT_TRUE(key(VK_RETURN));
    EXPECT_FALSE(form->FieldUi().ListOpen());
    EXPECT_EQ(country->EditorText(), "Ab'quote");
    EXPECT_EQ(storedCountry(form), "6");

    form->FieldUi().DropDownButton->Click();
    list = gridList(form);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(currentName(list), "Ab'quote");
    list->SelectRow(list->CursorRow() + 2);
    list->Grid()->OnDblClick(list->Grid());
    EXPECT_FALSE(form->FieldUi().ListOpen());
    EXPECT_EQ(country->EditorText(), "Aberdonia");
    EXPECT_EQ(field(form, "CODE")->EditorText(), "ABD");
}

// A field bound to no other table offers a value list: a table and its columns, or its
// own SQL. Its first column is what a choice puts into the field; every column shows.
TEST_F(GridDropDown, ValueListsOfAPlainField)
{
    struct Case {
        const char* what;
        const char* list;
        const char* sql;
        const char* typed;
        QStringList rows;
        const char* chosen;  // the first column of the row Enter takes (Down once on many rows)
    };
    const Case cases[] = {
        {"table and columns",
         "COUNTRY.CNAME.CODE",
         "",
         "a",
         {"Abkhazia|AB", "Aberdonia|ABD", "Albania|AL", "Ab%sign|AP", "Ab'quote|AQ", "Ab_under|AU"},
         "Aberdonia"},
        {"its own SQL",
         "COUNTRY.CODE.CNAME",
         "SELECT CODE, CNAME FROM COUNTRY\nWHERE CNAME LIKE :PAR ORDER BY CNAME",
         "cy",
         {"CY|Cyprus"},
         "CY"},
        {"a quote stays a letter", "COUNTRY.CNAME.CODE", "", "aq'", {}, ""},
    };
    app.Settings.SearchFromStart = 1;
    for (const Case& c : cases) {
        TDForm* form = openCustomer();
        ASSERT_NE(form, nullptr);
        TEdit1* city = field(form, "CITY");
        city->Source().SelectionList = QString::fromLatin1(c.list);
        city->Source().SelectionSQL = QString::fromLatin1(c.sql);
        FieldEnter(*city);
        type(*city, QString::fromLatin1(c.typed));
        TDList* list = gridList(form);
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(form->FieldUi().ListRows->RowCount(), c.rows.size()) << c.what;
        EXPECT_EQ(shown(list), c.rows.mid(0, list->FilledRows())) << c.what;  // its first page
        if (!c.rows.isEmpty()) {
            if (c.rows.size() > 1) {
                EXPECT_TRUE(press(*city, Down));
            }
            EXPECT_TRUE(press(*city, Enter));
            EXPECT_EQ(city->EditorText(), QString::fromLatin1(c.chosen)) << c.what;
            EXPECT_EQ(city->Source().GetFieldText(), QString::fromLatin1(c.chosen)) << c.what;
            EXPECT_EQ(form->DataGroups().front()->OfflineRows()->findField(QStringLiteral("CITY"))->asString(),
                      QString::fromLatin1(c.chosen));
        } else {
            EXPECT_TRUE(press(*city, Esc));
            EXPECT_EQ(city->EditorText(), "Athens") << c.what;
        }
        EXPECT_FALSE(form->FieldUi().ListOpen());
        runtime->CloseForm(form, FormCloseRequest{});
    }
}

}  // namespace
}  // namespace zentra::test
