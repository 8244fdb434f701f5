/*
 * Builds a browse form over the CUSTOMER table for list tests, by saving a form description to a
 * file and opening that file as a form. Controls are registered on the runtime during set-up,
 * before a form is built or opened. Switching widgets on sets a flag that tear-down reads to undo
 * it.
 */
#include "tests/controls/list_fixture.h"

#include "controls/register_controls.h"
#include "core/context/gui_mode.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_file.h"
#include "platform/ui/peer.h"

#include <memory>

namespace zentra::test {

void ListFixture::SetUp()
{
    FormFixture::SetUp();
    RegisterFormControls(*runtime);
}

void ListFixture::TearDown()
{
    if (shown) {
        // The shown forms go while their widgets may.
        ui::ProcessReleases();
        // The runtime goes while GUI mode and interactive mode are still on; both are switched off
        // only afterwards.
        runtime.reset();
        SetGuiMode(false);
        ui::SetInteractive(false);
    }
    FormFixture::TearDown();
}

void ListFixture::showForms()
{
    ui::SetInteractive(true);
    SetGuiMode(true);
    shown = true;
}

void ListFixture::addCustomers(int count)
{
    // Numbering starts at 4, after the three customers already there, so a count of 3 or less adds
    // none. Number 10 becomes "Customer 10" in "City 3" (10 % 7).
    for (int i = 4; i <= count; ++i)
        exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Customer %1', 'City %2', 1)")
                 .arg(i, 2, 10, QLatin1Char('0'))
                 .arg(i % 7));
}

TDList* ListFixture::openBrowse(const std::vector<ListColumnSpec>& columns, const QStringList& code)
{
    FormSpec spec;
    spec.Title = QStringLiteral("Customers");
    spec.Code = code;
    spec.Width = 600;
    spec.Height = 500;
    FormGroupSpec group;
    group.Table = QStringLiteral("CUSTOMER");
    group.Key = QStringLiteral("CUST_ID");
    group.Mode = TTask::ptBrowse;
    group.DisplayType = 1;
    group.Width = 560;
    group.Height = 460;
    group.Align = groupAlign;
    spec.Groups.push_back(group);
    {
        // The built form lives only in this block: it is saved, then destroyed before the file is
        // opened below.
        const std::unique_ptr<TDForm> built(BuildForm(*runtime, spec));
        auto* panel = dynamic_cast<TDPanel*>(built->DataGroups()[0]->View());
        auto* list = static_cast<TDList*>(runtime->Lists(*built->DataGroups()[0], *panel));
        list->SetName(QStringLiteral("List1"));
        list->Desc.FixedRowCount = 11;
        for (const ListColumnSpec& c : columns) {
            TListColumn column;
            column.DataField = c.field;
            column.Caption = c.field;
            column.Format = c.format;
            column.Width = 120;
            list->Desc.Columns.push_back(column);
        }
        SaveFormResource(*built, dir.filePath(QStringLiteral("CUSTB.FM")), false);
    }
    form = open({QStringLiteral("ptBrowse"), QStringLiteral("CUSTB.FM"), QStringLiteral("WORK.CUSTOMER")});
    // Null when the form did not open.
    return form ? FirstDataList(*form) : nullptr;
}

}  // namespace zentra::test
