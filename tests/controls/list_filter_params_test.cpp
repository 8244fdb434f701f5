// Column filters on a list whose query has parameters of its own, and on tree rows: the
// user types a condition above a column and presses F4; every value of the statement —
// the form's own, the typed ones, the marked records' keys — is bound at its own place.

#include "forms/data_panel.h"
#include "platform/db/dataset.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery.h"
#include "tests/controls/list_fixture.h"
#include "tests/support/form_keys.h"

namespace zentra::test {
namespace {

constexpr int kFilteredNameCol = 1;

class ListFilterParams : public ListFixture {
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        showForms();
    }
    // Types `text` into the search field above column `column` over what it holds (a click
    // into it, Ctrl+A, Delete) and presses F4 there.
    static void filterBy(TDList& list, int column, const QString& text)
    {
        TEdit* field = list.SearchField(column);
        ASSERT_NE(field, nullptr);
        ASSERT_NO_FATAL_FAILURE(screen::Click(widgetOf(field)));
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_A, Qt::ControlModifier));
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Delete));
        ASSERT_NO_FATAL_FAILURE(type(text));
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F4));
    }
    static QStringList shownNames(TDList& list)
    {
        QStringList names;
        for (int row = list.TopDataRow(); row < list.TopDataRow() + list.FilledRows(); ++row)
            names << list.Grid()->Cells(kFilteredNameCol, row);
        return names;
    }
    // The browse's rows from `sql` with `values` for its parameters, as a form whose
    // code gave its query's parameters their values shows them.
    static void showQuery(TDList& list, const QString& sql, const QStringList& values)
    {
        auto* query = dynamic_cast<TZQuery*>(list.Rows());
        ASSERT_NE(query, nullptr);
        query->Close();
        query->SQL = QStringList{sql};
        query->ParseParams();
        query->ParamValues = values;
        query->Activate(true);
        ASSERT_TRUE(query->IsOpen()) << query->LastError.toStdString();
        list.Navigate(list_move::First);
    }
};

// The query names :HOME twice, once in its columns and once in its condition, and :FIRST
// after the condition, in its order: the typed values go between the condition's and the
// order's, the marked keys after the typed ones.
TEST_F(ListFilterParams, TheFormsOwnParametersKeepTheirPlacesAroundTheFilters)
{
    for (const char* row :
         {"('Delta', 'Nicosia', 3)", "('Epsilon', 'Larnaca', 2)", "('Zeta', 'Nicosia', 2)", "('Eta', 'Athens', 3)"})
        exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES %1").arg(QLatin1String(row)));
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(showFormWindow(form));
    showQuery(*list,
              "SELECT CUST_ID, NAME, CITY, COUNTRY_ID, CASE WHEN CITY = :HOME THEN 1 ELSE 0 END AS ATHOME "
              "FROM CUSTOMER WHERE (COUNTRY_ID = :LAND OR CITY = :HOME) "
              "ORDER BY CASE WHEN NAME = :FIRST THEN 0 ELSE 1 END, NAME",
              {"Nicosia", "2", "Zeta"});
    ASSERT_EQ(shownNames(*list), (QStringList{"Zeta", "Beta", "Delta", "Epsilon"}));

    const struct {
        const char* name;
        const char* city;
        QStringList shown;
    } cases[] = {
        {"", "=Nicosia", {"Zeta", "Beta", "Delta"}},
        {"Ep*", "", {"Epsilon"}},
        {"Beta OR Zeta", "", {"Zeta", "Beta"}},
        {"D*", "=Nicosia", {"Delta"}},
        {"=Eta", "", {}},  // outside the form's own condition
        {"", "", {"Zeta", "Beta", "Delta", "Epsilon"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " | " + c.city);
        list->SearchField(0)->SetText(QString::fromUtf8(c.name));
        filterBy(*list, 1, QString::fromUtf8(c.city));
        EXPECT_EQ(shownNames(*list), c.shown);
    }

    // A marked record outside the form's condition is shown beside the filtered ones, the
    // form's order still first.
    const QString eta = value("SELECT CUST_ID FROM CUSTOMER WHERE NAME = 'Eta'");
    list->Group()->ToggleMark(eta);
    filterBy(*list, 1, "=Nicosia");
    EXPECT_EQ(shownNames(*list), (QStringList{"Zeta", "Beta", "Delta", "Eta"}));
}

// A tree list filtered by a column shows the records under the current one (the one the
// typing's search found), not the records the text matches, and leaves out what is
// collapsed there.
TEST_F(ListFilterParams, ATreeFilteredByAColumnShowsTheRecordsUnderTheCurrentOne)
{
    exec("DELETE FROM CUSTOMER");
    // CITY holds the tree's codes, COUNTRY_ID its levels.
    const char* rows[][3] = {
        {"Root A", "00001", "0"},         {"Child A1", "00001-00001", "1"}, {"Leaf A1a", "00001-00001-00001", "2"},
        {"Child A2", "00001-00002", "1"}, {"Root B", "00002", "0"},         {"Child B1", "00002-00003", "1"},
        {"Root C", "00003", "0"}};
    for (const auto& r : rows)
        exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('%1', '%2', %3)")
                 .arg(r[0], r[1], r[2]));
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(showFormWindow(form));
    list->Tree.On = true;
    list->Tree.Table = "CUSTOMER";
    list->Tree.CodeField = "CITY";
    list->Tree.LevelField = "COUNTRY_ID";
    list->Navigate(list_move::Reload);
    const QStringList all{"Root A", "Child A1", "Leaf A1a", "Child A2", "Root B", "Child B1", "Root C"};
    ASSERT_EQ(shownNames(*list), all);
    const auto rowOf = [&](const char* name) { return list->TopDataRow() + int(shownNames(*list).indexOf(name)); };

    // The typing's search makes the record it finds the current one.
    filterBy(*list, 0, "Root A");
    EXPECT_EQ(shownNames(*list), (QStringList{"Root A", "Child A1", "Leaf A1a", "Child A2"}));

    filterBy(*list, 0, "Child A1");
    EXPECT_EQ(shownNames(*list), (QStringList{"Child A1", "Leaf A1a"}));

    // Cleared, the whole tree again; a collapsed record's descendants stay hidden under a
    // filter too.
    filterBy(*list, 0, "");
    ASSERT_EQ(shownNames(*list), all);
    list->ToggleTreeNode(rowOf("Child A1"));
    filterBy(*list, 0, "Root A");
    EXPECT_EQ(shownNames(*list), (QStringList{"Root A", "Child A1", "Child A2"}));
}

}  // namespace
}  // namespace zentra::test
