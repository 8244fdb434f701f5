// The demo's browser pages, the way a user reaches them in process and offscreen: logged
// in, the main window's "Demo guide" opens the guide form whose browser page shows the
// guide from the application's HTML folder, a link of the guide leads to the keys page
// and back; "Keys of the lists" opens the main window's browser page through the
// built-in "Browse". Pictures are kept in the test output folder.

#include "application/appl.h"
#include "controls/browser_view.h"
#include "controls/element_browser.h"
#include "forms/dform.h"
#include "platform/ui/com_controls.h"
#include "tests/support/demo_client.h"
#include "tests/support/find_component.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(DemoBrowser, TheGuideAndTheKeysPageOpenFromTheMainWindow)
{
    test::RunDemoClient(QStringLiteral("Demo-Browser-Pw"), nullptr, [&](TDAppl& appl, test::MessageKeeper& messages) {
        if (!test::ClickMainWindowItem(appl, QStringLiteral("Demo guide"))) {
            ADD_FAILURE() << "no \"Demo guide\" item in the main window";
            return;
        }
        TDForm* guide = appl.Services.FindFormByResName("GUIDE.FM");
        auto* frame = guide ? test::FindOwned<TBrowseFrame>(*guide) : nullptr;
        if (!frame) {
            ADD_FAILURE() << "the guide did not open with its browser page";
            return;
        }
        EXPECT_TRUE(frame->View()->PlainText().contains("The Zentra demo application"));
        EXPECT_EQ(frame->LocationName(), "Demo guide");
        EXPECT_TRUE(guide->RenderImage().save(test::outputFolder() + "/demo_guide.png"));
        // Web addresses are for the user's browser: none is opened by this test.
        frame->OpenExternal = nullptr;
        frame->View()->OnLinkClicked(QUrl::fromLocalFile(frame->LocationUrl()).resolved(QUrl("keys.htm")));
        EXPECT_TRUE(frame->View()->PlainText().contains("Keys of the lists"));
        EXPECT_TRUE(frame->GoBack());
        EXPECT_TRUE(frame->View()->PlainText().contains("The Zentra demo application"));
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, guide);

        if (!test::ClickMainWindowItem(appl, QStringLiteral("Keys of the lists"))) {
            ADD_FAILURE() << "no \"Keys of the lists\" item in the main window";
            return;
        }
        TDForm* page = appl.Services.FindFormByResName("BrowseForm");
        auto* keys = page ? test::FindOwned<TBrowseFrame>(*page) : nullptr;
        if (!keys) {
            ADD_FAILURE() << "Browse did not open the main window's browser page: "
                          << messages.shown.join(" | ").toStdString();
            return;
        }
        EXPECT_EQ(page->Caption(), "HTML\\keys.htm");
        EXPECT_TRUE(keys->View()->PlainText().contains("F3"));
        EXPECT_TRUE(page->RenderImage().save(test::outputFolder() + "/demo_browse_keys.png"));
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, page);
    });
}

}  // namespace
}  // namespace zentra
