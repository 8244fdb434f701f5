// The built-ins that edit through lists, run as scripts against an open customer browse:
// editable columns, tree lists and their new children, paste protection, the browse
// filter, and the line commands where no group has the focus.

#include "app/builtin_ports_wiring.h"
#include "app/form_ports_wiring.h"
#include "builtins/forms/form_access.h"
#include "builtins/register_builtins.h"
#include "controls/register_controls.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/paste_protection.h"
#include "platform/db/dataset.h"
#include "platform/ui/app_hook.h"
#include "tests/controls/list_fixture.h"

namespace zentra::test {
namespace {

class ListEditBuiltins : public ListFixture {
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        // The forms run on an engine with the whole library, as in the running program.
        runtime.reset();
        engine = std::make_unique<ScriptEngine>(&host);
        RegisterLibraryBuiltins(*engine);
        runtime = std::make_unique<FormRuntime>(app, *engine);
        RegisterFormPorts(app, *runtime);
        RegisterFormControls(*runtime);
        WireBuiltinPorts(app);
    }
    QString run(const QString& script)
    {
        RunState().LastError.clear();
        try {
            engine->RunCommandText(script, form, ctx);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return RunState().LastError;
    }
};

TEST_F(ListEditBuiltins, ScriptsMakeColumnsEditableAndListsTrees)
{
    // The customers' cities stand in for tree codes and their countries for levels.
    exec("UPDATE CUSTOMER SET CITY = '0000' || CUST_ID, COUNTRY_ID = 0");
    TDList* list = openBrowse({{"NAME", {}}, {"CITY", {}}});
    ASSERT_NE(list, nullptr);
    const QString panel = AddressOf(list->Panel());

    EXPECT_EQ(run(QStringLiteral("call SetEditableFields(TopForm(), \"CITY\", \"NAME\", \"\", \"NOTE\")")), "");
    EXPECT_EQ(list->Editing.Fields, (QStringList{"CITY", "NAME"}));
    EXPECT_EQ(list->Editing.Values, (QStringList{"", ""}));
    EXPECT_EQ(run(QStringLiteral("call SetEditableFields(\"%1\", \"NAME\")").arg(panel)), "");
    EXPECT_EQ(list->Editing.Fields, QStringList{"NAME"});
    EXPECT_EQ(run(QStringLiteral("call SetEditableFields(\"0\", \"CITY\")")), "");  // no form: nothing
    EXPECT_EQ(list->Editing.Fields, QStringList{"NAME"});

    EXPECT_EQ(
        run(QStringLiteral("call SetTreeView(TopForm(), \"CUSTOMER\", \"a\", \"b\", \"CITY\", \"COUNTRY_ID\", \"\")")),
        "");
    EXPECT_TRUE(list->IsTree());
    EXPECT_EQ(list->Tree.Table, "CUSTOMER");
    EXPECT_EQ(list->Tree.Text3, "a");
    EXPECT_EQ(list->RowLevel(list->TopDataRow()), 0);

    EXPECT_EQ(run(QStringLiteral("call TreeChildUp(TopForm())\ncall TreeChildDown(TopForm())")), "");
    EXPECT_EQ(value("SELECT COUNT(*) FROM CUSTOMER"), "3");
    list->SelectRow(list->TopDataRow() + 1);
    EXPECT_EQ(run(QStringLiteral("call TreeNewChild(TopForm())")), "");
    EXPECT_EQ(value("SELECT COUNTRY_ID FROM CUSTOMER WHERE CITY = '00002-00001'"), "1");
}

TEST_F(ListEditBuiltins, PasteProtectionAndTheBrowseFilter)
{
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(run(QStringLiteral("call ProtectOnPaste(TopForm(), \"CUSTOMER\", \"CITY\")")), "");
    EXPECT_TRUE(TPasteProtection::Protects(*form, "customer", "city"));
    EXPECT_FALSE(TPasteProtection::Protects(*form, "CUSTOMER", "NAME"));

    list->SearchField(1)->SetText(QStringLiteral("P*"));
    EXPECT_EQ(run(QStringLiteral("call BrowseFilter(\"COUNTRY_ID = 1\")")), "");
    ASSERT_EQ(list->Rows()->recordCount(), 1);
    EXPECT_EQ(list->Grid()->Cells(1, list->TopDataRow()), "Gamma");
    list->SearchField(1)->SetText(QString());
    EXPECT_EQ(run(QStringLiteral("call BrowseFilter(\"\")")), "");
    EXPECT_EQ(list->Rows()->recordCount(), 3);

    // No group holds the focus: the line commands change nothing.
    form->SetCurrentField(nullptr);
    EXPECT_EQ(run(QStringLiteral("call BrowseEditInsert()\ncall BrowseEditUp()\ncall BrowseEditDown()\n"
                                 "call BrowseEditDelete()\ncall BrowseDragDrop()")),
              "");
    EXPECT_EQ(value("SELECT COUNT(*) FROM CUSTOMER"), "3");
    // BrowseDragDrop picks up the top form's first panel; it is put down again here.
    EXPECT_EQ(AppDrag::Source(), form->GroupPanel(0));
    AppDrag::Cancel();
}

}  // namespace
}  // namespace zentra::test
