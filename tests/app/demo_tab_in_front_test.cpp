// Commands of the main menu act on the form whose tab the user looks at, not on the form
// opened last: with the customer list and a customer's card open, a click on the list's
// tab and "List to Excel" export the list.

#include "application/appl.h"
#include "forms/dform.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "shell/main_form.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_run.h"
#include "tests/support/form_keys.h"
#include "tests/support/test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TMenuItem* itemNamed(TMenuItem* parent, const QString& caption)
{
    for (int i = 0; parent && i < parent->Count(); ++i) {
        if (parent->Items(i)->Caption() == caption)
            return parent->Items(i);
        if (TMenuItem* found = itemNamed(parent->Items(i), caption))
            return found;
    }
    return nullptr;
}

TEST(DemoTabInFront, AMenuCommandActsOnTheTabTheUserLooksAt)
{
    // The forms show their widgets, so the mouse and the keys reach them as a user's do.
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    QStringList opened;
    const auto prepare = [&](TDAppl& appl) {
        appl.Services.OpenWithShell = [&](const QString& path) { opened << path; };
    };
    ASSERT_NO_FATAL_FAILURE(
        test::RunDemoClient(QStringLiteral("Demo-Tab-Pw"), prepare, [&](TDAppl& appl, test::MessageKeeper&) {
            auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
            TMenuItem* menu = window && window->Menu() ? window->Menu()->Items() : nullptr;
            TMenuItem* list = itemNamed(menu, "Customer list");
            TMenuItem* card = itemNamed(menu, "Customer card");
            TMenuItem* excel = itemNamed(menu, "List to Excel");
            if (!list || !card || !excel) {
                ADD_FAILURE() << "the main menu lacks the customer entries";
                return;
            }
            list->Click();
            card->Click();
            TDForm* browse = appl.Services.FindFormByResName("CUSTOMER_B.FM");
            TDForm* record = appl.Services.FindFormByResName("CUSTOMER_S.FM");
            if (!browse || !record) {
                ADD_FAILURE() << "the list and the card did not both open";
                return;
            }
            TPageControl& pager = *window->Pager;
            int listTab = -1;
            for (int i = 0; i < pager.PageCount(); ++i)
                if (browse->Parent() == pager.Pages(i))
                    listTab = i;
            ASSERT_GE(listTab, 0) << "the list is not on a tab";
            ASSERT_NE(pager.ActivePageIndex(), listTab);  // the card is in front

            ASSERT_NE(test::showFormWindow(record), nullptr);
            ASSERT_NO_FATAL_FAILURE(test::clickTabOf(browse));
            ASSERT_EQ(pager.ActivePageIndex(), listTab);
            excel->Click();
            ASSERT_EQ(opened.size(), 1) << "nothing was exported";
            EXPECT_EQ(QFileInfo(opened[0]).fileName(), "CUSTOMER_B.xlsx");
        }));
}

}  // namespace
}  // namespace zentra
