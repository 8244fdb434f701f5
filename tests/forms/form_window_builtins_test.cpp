// The form built-ins whose windows belong to later layers say so, naming the window, and
// leave the form as it was; the configuration window opens over the form's own store with
// the pages of its mode.

#include "forms/dform.h"
#include "forms/form_config_window.h"
#include "forms/form_html_print.h"
#include "forms/tool_panel.h"
#include "platform/ui/com_controls.h"
#include "script/engine.h"
#include "script/host.h"
#include "tests/forms/form_fixture.h"

namespace zentra::test {
namespace {

class FormWindowBuiltins : public FormFixture {
protected:
    // Writes the form file first, because the open request refers to it by name. Any mode but
    // ptBrowse gets the CUSTOMER_E.FM file and is opened as ptEdit, with two more arguments than a
    // browse form.
    TDForm* openCustomer(TTask mode)
    {
        const QString name =
            mode == TTask::ptBrowse ? QStringLiteral("CUSTOMER_B.FM") : QStringLiteral("CUSTOMER_E.FM");
        writeForm(name, customerForm(mode, {}));
        if (mode == TTask::ptBrowse)
            return open({QStringLiteral("ptBrowse"), name, QStringLiteral("WORK.CUSTOMER")});
        return open({QStringLiteral("ptEdit"), name, QStringLiteral("WORK.CUSTOMER"), QStringLiteral("1"),
                     QStringLiteral("4=CUST_ID")});
    }
};

// All rows run in order against one open form, so what an earlier command leaves behind is still
// there for the later ones.
TEST_F(FormWindowBuiltins, BuiltinsOfMissingWindowsNameTheWindowAndLeaveTheFormOpen)
{
    // The test's own directory, where htmlprint.html is looked for at the end.
    server->MyEditsFolder = dir.path();
    // The callback ignores the text it is given, so a print goes no further than the built-in
    // itself.
    RegisterFormPrintBuiltin(*runtime, [](const QString&) {});
    TDForm* form = openCustomer(TTask::ptEdit);
    ASSERT_TRUE(form);
    // Scripts pass a form as the decimal number of its address; the first command carries this
    // one, while 0 and 12345 stand for references to no form.
    const QString ref = QString::number(reinterpret_cast<quintptr>(form));
    // Counts the panels captioned Documents on tool tab 1. The tab is fetched anew on each pass,
    // and the loop ends when there is no tab or i reaches its panel count, so a form without the
    // tab counts 0.
    const auto documentsPanels = [&] {
        int count = 0;
        for (int i = 0; TToolPanelTab* tab = form->ToolPanelTab(1); ++i) {
            if (i >= tab->PanelCount())
                break;
            count += tab->Panels(i)->Caption() == u"Documents";
        }
        return count;
    };
    // Taken before any command runs, so the final check measures what was added and does not
    // depend on what the form opens with.
    const int panelsAtOpen = documentsPanels();
    struct Case {
        QString command;
        TTask task;
        QString named;  // empty: the call succeeds and changes nothing
    };
    const Case cases[] = {
        {QStringLiteral("call CheckForAttachments(%1)").arg(ref), TTask::ptEdit, {}},
        {QStringLiteral("call CheckForAttachments(0)"), TTask::ptEdit, {}},
        {QStringLiteral("call CheckForAttachments(12345)"), TTask::ptEdit, {}},
        {QStringLiteral("call design_form()"), TTask::ptEdit, QStringLiteral("designer")},
        // A report form without a report page prints as the form it is.
        {QStringLiteral("call Print(\"\")"), TTask::ptReport, {}},
        {QStringLiteral("call Print(\"\")"), TTask::ptPrint, {}},
        {QStringLiteral("call FormForward()"), TTask::ptEdit, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        // The mode is set per row because the same Print command is run once as ptReport and once
        // as ptPrint.
        form->SetMode(c.task);
        QString error;
        // A failing command throws. Keeping its message as text lets one check serve both
        // outcomes: empty for success, otherwise containing the window's name.
        try {
            engine->RunCommandText(c.command, form, ctx);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (c.named.isEmpty())
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        else
            EXPECT_TRUE(error.contains(c.named)) << error.toStdString();
        // Finding the same pointer under the resource name shows that the command neither closed
        // the form nor replaced it.
        EXPECT_EQ(runtime->FByResName(QStringLiteral("CUSTOMER_E.FM")), form);
    }
    form->SetMode(TTask::ptEdit);
    // Only the reference of a live form added a documents panel to it.
    EXPECT_EQ(documentsPanels(), panelsAtOpen + 1);
    // The report forms without a report page were printed as form pages.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("htmlprint.html"))));
}

// The layout flag only adds a page in front of Query: ptPrint gives Report and Query with it,
// Query alone without it. The edit and general rows expect no pages at all.
TEST_F(FormWindowBuiltins, ConfigurationPagesFollowTheModeAndTheLayoutPage)
{
    struct Case {
        TTask mode;
        bool layout;
        QStringList pages;
    };
    const Case cases[] = {
        {TTask::ptBrowse, true, {QStringLiteral("Browser"), QStringLiteral("Query")}},
        {TTask::ptBrowse, false, {QStringLiteral("Query")}},
        {TTask::ptReport, true, {QStringLiteral("Report"), QStringLiteral("Query")}},
        {TTask::ptPrint, true, {QStringLiteral("Report"), QStringLiteral("Query")}},
        {TTask::ptPrint, false, {QStringLiteral("Query")}},
        {TTask::ptEdit, true, {}},
        {TTask::ptGeneral, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfigPages(c.mode, c.layout), c.pages) << int(c.mode) << c.layout;
}

TEST_F(FormWindowBuiltins, WriteConfigOpensTheResourceViewOverTheFormsOwnStore)
{
    TDForm* form = openCustomer(TTask::ptBrowse);
    ASSERT_TRUE(form);
    // With the layout flag set, a browse form gets two pages, Browser and then Query, and the
    // first is active.
    TFormConfigWindow* window = WriteFormConfig(*form, true);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->View(), QStringLiteral("Resource"));
    EXPECT_EQ(window->Configured(), form);
    ASSERT_TRUE(window->Pages());
    ASSERT_EQ(window->Pages()->PageCount(), 2);
    EXPECT_EQ(window->Pages()->Pages(0)->Name(), QStringLiteral("Page0"));
    EXPECT_EQ(window->Pages()->Pages(0)->Caption(), QStringLiteral("Browser"));
    EXPECT_EQ(window->Pages()->Pages(1)->Caption(), QStringLiteral("Query"));
    EXPECT_EQ(window->Pages()->ActivePageIndex(), 0);
    EXPECT_TRUE(window->Caption().contains(QStringLiteral("CUSTOMER_B.FM")));

    ASSERT_TRUE(form->ConfigAgent());
    QString resName;
    ASSERT_TRUE(form->ConfigAgent()->GetVar(QStringLiteral("ResName"), resName, 0));
    // The store's name is the resource folder, a backslash and the form's file name with .CFG
    // appended.
    EXPECT_EQ(resName, server->ResourceFolder + QStringLiteral("\\CUSTOMER_B.FM.CFG"));

    // The store is made once: what the window kept stays for the next opening.
    form->ConfigAgent()->SetVar(QStringLiteral("Query"), QStringLiteral("kept"), 0);
    // A second window on the same form while the first still exists. Without the layout page it
    // lists Query alone, and the value set above must survive this call.
    TFormConfigWindow* again = WriteFormConfig(*form, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->PageNames(), QStringList{QStringLiteral("Query")});
    QString kept;
    EXPECT_TRUE(form->ConfigAgent()->GetVar(QStringLiteral("Query"), kept, 0));
    EXPECT_EQ(kept, QStringLiteral("kept"));

    // The window outlives the form it shows and then names none.
    runtime->CloseForm(form, {});
    // Pending releases are processed before the window is asked for its form, so the check sees
    // the state after the form is gone.
    ui::ProcessReleases();
    EXPECT_EQ(window->Configured(), nullptr);
    // Closing the form does not free its configuration windows, so the test deletes both itself.
    delete window;
    delete again;
}

// An edit form has no configuration pages, so the call returns null, but the form still has its
// store afterwards.
TEST_F(FormWindowBuiltins, WriteConfigOnAnEditFormMakesTheStoreButOpensNothing)
{
    TDForm* form = openCustomer(TTask::ptEdit);
    ASSERT_TRUE(form);
    EXPECT_EQ(WriteFormConfig(*form, true), nullptr);
    EXPECT_TRUE(form->ConfigAgent());
}

}  // namespace
}  // namespace zentra::test
