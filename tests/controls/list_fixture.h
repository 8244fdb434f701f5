#pragma once
// A browse form whose customer group shows as a list, over the forms tests' SQLite
// application with `customerCount` customers named "Customer 01", "Customer 02" ... in
// key order. The list has a title row and ten data rows (FixedRowCount 11).

#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "tests/forms/form_fixture.h"

namespace zentra::test {

struct ListColumnSpec {
    QString field;
    QString format;
};

class ListFixture : public FormFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // From here on the forms opened get widgets as in the running program, offscreen, to be
    // shown (showFormWindow) and reached by the mouse and keys through the window.
    void showForms();
    // Adds customers up to `count` in all.
    void addCustomers(int count);
    // Writes and opens the browse; the list of its group, or none.
    TDList* openBrowse(const std::vector<ListColumnSpec>& columns = {{"NAME", {}}, {"CITY", {}}},
                       const QStringList& code = {});

    TDForm* form = nullptr;
    int groupAlign = 0;
    bool shown = false;  // the group panel's alignment in the browse openBrowse writes
};

}  // namespace zentra::test
