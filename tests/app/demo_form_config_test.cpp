// The demo's form configuration window, the way a user reaches it: logged in, "Customers"
// in the main window's new menu opens the browse, and "Form configuration" (menu command
// 11106) opens the configuration window of the form opened last, on its "Query" page. A
// picture of the window is kept in the test output folder.

#include "application/appl.h"
#include "forms/dform.h"
#include "forms/form_config_window.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "script/host.h"
#include "tests/support/demo_client.h"
#include "tests/support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TFormConfigWindow* configWindow()
{
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (auto* window = dynamic_cast<TFormConfigWindow*>(Screen()->Forms(i)))
            return window;
    return nullptr;
}

TEST(DemoFormConfig, TheMenuOpensTheConfigurationWindowOfTheBrowseOpenedLast)
{
    test::RunDemoClient(QStringLiteral("Demo-Config-Pw"), nullptr, [&](TDAppl& appl, test::MessageKeeper&) {
        if (!test::ClickMainWindowItem(appl, QStringLiteral("Customers"))) {
            ADD_FAILURE() << "no \"Customers\" item in the main window";
            return;
        }
        TDForm* browse = appl.Services.FindFormByResName("CUSTOMER_B.FM");
        if (!browse) {
            ADD_FAILURE() << "the customer list did not open";
            return;
        }
        if (!test::ClickMainWindowItem(appl, QStringLiteral("Form configuration"))) {
            ADD_FAILURE() << "no \"Form configuration\" item in the main window";
            return;
        }
        TFormConfigWindow* window = configWindow();
        if (!window) {
            ADD_FAILURE() << "no configuration window opened";
            return;
        }
        EXPECT_EQ(window->Configured(), browse);
        EXPECT_EQ(window->PageNames(), QStringList{QStringLiteral("Query")});
        ASSERT_TRUE(window->Pages());
        EXPECT_EQ(window->Pages()->Pages(0)->Caption(), QStringLiteral("Query"));
        QString resName;
        ASSERT_TRUE(browse->ConfigAgent());
        EXPECT_TRUE(browse->ConfigAgent()->GetVar(QStringLiteral("ResName"), resName, 0));
        EXPECT_TRUE(resName.endsWith(QStringLiteral("\\CUSTOMER_B.FM.CFG"))) << resName.toStdString();
        EXPECT_TRUE(window->RenderImage().save(test::outputFolder() + "/demo_form_configuration.png"));
        window->Close();
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, browse);
    });
}

}  // namespace
}  // namespace zentra
