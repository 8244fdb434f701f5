// The browser page on run-time forms over the forms tests' application: a form file that
// holds one shows its stored page from the application's folders; the built-in "Browse"
// opens the main window's page on a file (its caption the address) and refuses a file
// outside the application's folders without leaving a page open; "ShowActivityHelp"
// shows an activity's help text, and a related document it cannot fetch keeps nothing
// else from showing.

#include "builtins/forms/browse_builtins.h"
#include "builtins/register_builtins.h"
#include "controls/browser_view.h"
#include "controls/element_browser.h"
#include "controls/register_controls.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/form_file.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/project_folders.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/find_component.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class BrowsePageTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        RegisterLibraryBuiltins(*engine);
        RegisterFormControls(*runtime);
        RegisterBrowseBuiltins(*runtime);
        ASSERT_TRUE(QDir(dir.path()).mkpath("HTML"));
        QFile page(dir.filePath("HTML/page.htm"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Help</title></head><body><h2>Customers</h2>"
                   "<p>How to find a customer.</p></body></html>");
    }
    TDForm* browsePage() const { return runtime->FByResName(QStringLiteral("BrowseForm")); }
};

TEST_F(BrowsePageTest, AFormFileShowsItsStoredPage)
{
    {
        const std::unique_ptr<TDForm> built(BuildForm(*runtime, customerForm(TTask::ptBrowse, {})));
        auto* frame = new TBrowseFrame(built.get());
        frame->SetParent(built.get());
        frame->SetBounds(10, 200, 500, 200);
        frame->SetName(QStringLiteral("Help"));
        frame->Address = QStringLiteral("HTML\\PAGE.HTM");
        SaveFormResource(*built, dir.filePath(QStringLiteral("HELPED.FM")), false);
    }
    TDForm* form = open({"ptBrowse", "HELPED.FM", "WORK.CUSTOMER"});
    ASSERT_NE(form, nullptr);
    auto* frame = test::FindOwned<TBrowseFrame>(*form);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Name(), "Help");
    EXPECT_EQ(frame->Width(), 500);
    EXPECT_TRUE(frame->Folders().contains(ctx->Application->ResourceFolder));
    EXPECT_TRUE(frame->View()->PlainText().contains("How to find a customer."));
}

TEST_F(BrowsePageTest, BrowseOpensThePageOnAFileAndRefusesOneOutside)
{
    engine->RunCommandText(QStringLiteral("call Browse(\"HTML\\page.htm\", \"1\", \"ignored\")"), nullptr, ctx);
    TDForm* form = browsePage();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Visible());
    // The caption is the address; the further arguments are not passed.
    EXPECT_EQ(form->Caption(), "HTML\\page.htm");
    auto* frame = test::FindOwned<TBrowseFrame>(*form);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Align(), alClient);
    EXPECT_TRUE(frame->View()->PlainText().contains("How to find a customer."));
    EXPECT_TRUE(form->RenderImage().save(outputFolder() + "/browse_builtin.png"));
    runtime->CloseForm(form, FormCloseRequest{});
    ASSERT_EQ(browsePage(), nullptr);

    for (const QString& address : {QStringLiteral("/etc/hostname"), QStringLiteral("..\\..\\etc\\hostname"),
                                   QStringLiteral("HTML\\missing.htm")}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_ANY_THROW(engine->RunCommandText(QStringLiteral("call Browse(\"%1\")").arg(address), nullptr, ctx));
        EXPECT_EQ(browsePage(), nullptr) << "no page stays open";
    }
}

TEST_F(BrowsePageTest, ShowActivityHelpShowsTheHelpTextOfAnActivity)
{
    exec("CREATE TABLE OV_ACTIV_HELP (OV_ACTIV_HELP INTEGER PRIMARY KEY, OV_ACTIVITY INTEGER, HTEXT TEXT, "
         "IS_VALID VARCHAR(1))");
    exec("CREATE TABLE OV_DOC (OV_DOC INTEGER PRIMARY KEY, FILE_NAME VARCHAR(200))");
    exec("CREATE TABLE OV_DOC_REL (OV_DOC_REL INTEGER PRIMARY KEY, OV_DOC INTEGER, REL_REC_ID INTEGER, "
         "RTYPE VARCHAR(10))");
    exec("INSERT INTO OV_ACTIV_HELP VALUES (1, 7, '<h3>Approve the order</h3><p>Check the amounts.</p>', '1')");
    exec("INSERT INTO OV_ACTIV_HELP VALUES (2, 7, '<p>An old text</p>', '0')");
    // Related documents: one the server does not send (no file transfer here), one whose
    // name would leave the edits folder.
    exec("INSERT INTO OV_DOC VALUES (5, 'terms.htm'), (6, '../../outside.htm')");
    exec("INSERT INTO OV_DOC_REL VALUES (1, 5, 1, 'H'), (2, 6, 1, 'H')");

    engine->RunCommandText(QStringLiteral("call ShowActivityHelp(\"0\")"), nullptr, ctx);
    EXPECT_EQ(browsePage(), nullptr) << "without an activity nothing is shown";

    struct Errors : LogSink {
        QStringList texts;
        void Trace(const QString&) override {}
        void Notice(const QString&) override {}
        void Error(const std::exception& e) override { texts << QString::fromUtf8(e.what()); }
        int Level() const override { return 0; }
    } errors;
    SetLogSink(&errors);
    engine->RunCommandText(QStringLiteral("call ShowActivityHelp(\"7\")"), nullptr, ctx);
    ClearLogSink(&errors);
    // Each related document was tried and is named in the log.
    ASSERT_EQ(errors.texts.size(), 2) << errors.texts.join(" | ").toStdString();
    EXPECT_TRUE(errors.texts[0].contains("no file transfer")) << errors.texts[0].toStdString();
    EXPECT_TRUE(errors.texts[1].contains("no plain file name")) << errors.texts[1].toStdString();
    TDForm* form = browsePage();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Caption(), "Help");
    auto* frame = test::FindOwned<TBrowseFrame>(*form);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->View()->PlainText().contains("Check the amounts."));
    EXPECT_FALSE(frame->View()->PlainText().contains("An old text"));
    EXPECT_TRUE(QFile::exists(QDir(ResolvePath(MyEditsFolderOf(*ctx))).filePath("_HELP.HTM")));
    runtime->CloseForm(form, FormCloseRequest{});

    EXPECT_ANY_THROW(engine->RunCommandText(QStringLiteral("call ShowActivityHelp(\"7 OR 1=1\")"), nullptr, ctx));
}

}  // namespace
}  // namespace zentra::test
