// The demo's customer on tab pages, the way a user reaches it in process and offscreen:
// logged in, the "Customer on pages" item of the main window's new menu opens the form
// with its groups on two pages; PageDown shows the contact page, whose fields take the
// keyboard then. A picture of each page is kept in the test output folder.

#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/peer.h"
#include "shell/appl_hook.h"
#include "shell/main_form.h"
#include "shell/main_form_menu_item.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/form_keys.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace zentra {
namespace {

QString textOf(TDPanel& panel, const QString& name)
{
    for (TEdit1* field : panel.Fields())
        if (field->Source().FieldName == name)
            return field->EditorText();
    return QStringLiteral("<no field>");
}

TEST(DemoPages, ACustomerOnTabPagesOpensFromTheMenuAndPagesWithTheKeys)
{
    // The forms show their widgets, so the mouse and the keys reach them as a user's do.
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Pages-Pw")));

    test::RunInstalledDemoClient(std::make_shared<UserInteraction>(), nullptr, [&](TDAppl& appl) {
        auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        if (!window) {
            ADD_FAILURE() << "no main window";
            return 0;
        }
        TCommandMenuItem* item = nullptr;
        for (int i = 0; i < window->ComponentCount(); ++i)
            if (auto* found = dynamic_cast<TCommandMenuItem*>(window->Components(i));
                found && found->Caption() == u"Customer on pages")
                item = found;
        if (!item) {
            ADD_FAILURE() << "no \"Customer on pages\" item in the main window";
            return 0;
        }
        item->Click();
        TDForm* form = appl.Services.FindFormByResName("CUSTOMER_P.FM");
        if (!form || !form->TabPager() || !form->GroupPanel(1)) {
            ADD_FAILURE() << "the form did not open on its pages";
            return 0;
        }
        TPageControl& pager = *form->TabPager();
        EXPECT_EQ(pager.PageCount(), 2);
        EXPECT_EQ(pager.ActivePageIndex(), 0);
        EXPECT_EQ(textOf(*form->GroupPanel(0), "CODE"), "C001");
        EXPECT_EQ(textOf(*form->GroupPanel(1), "PHONE"), "210 5550101");
        EXPECT_TRUE(form->RenderImage().save(test::outputFolder() + "/demo_customer_pages_general.png"));

        // PageDown typed in the first page's code shows the contact page; its phone takes a click.
        EXPECT_NE(test::showFormWindow(form), nullptr);
        TEdit1* code = test::fieldOf(*form, QStringLiteral("CUSTOMER"), QStringLiteral("CODE"));
        EXPECT_NE(code, nullptr);
        if (code) {
            EXPECT_NO_FATAL_FAILURE(test::clickInto(*code));
            EXPECT_NO_FATAL_FAILURE(test::key(Qt::Key_PageDown));
        }
        EXPECT_EQ(pager.ActivePageIndex(), 1);
        TEdit1* phone = nullptr;
        for (TEdit1* field : form->GroupPanel(1)->Fields())
            if (field->Source().FieldName == u"PHONE")
                phone = field;
        EXPECT_NE(phone, nullptr);
        if (phone) {
            EXPECT_NO_FATAL_FAILURE(test::clickInto(*phone));
        }
        EXPECT_TRUE(form->RenderImage().save(test::outputFolder() + "/demo_customer_pages_contact.png"));
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, form);
        return 0;
    });
}

}  // namespace
}  // namespace zentra
