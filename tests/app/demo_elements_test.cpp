// The demo's "Customer notes" form, the way a user reaches it in process and offscreen:
// logged in, the item of the main window's new menu opens the customers with a navigator
// bar, a label, a progress bar and memo, a toolbar, a splitter and the notes frame of
// the current customer. The bar moves through the customers, its "Step" button runs the
// form's script that moves the progress bar on, and a note posted in the frame is stored and shown. Pictures are kept in the
// test output folder.

#include "controls/element_nav.h"
#include "controls/element_notes.h"
#include "controls/element_progress.h"
#include "core/appl.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/strings.h"
#include "tests/support/demo_client.h"
#include "tests/support/find_component.h"
#include "tests/support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(DemoElements, TheNavigatorMovesThroughTheCustomersAndNotesAreKept)
{
    test::RunDemoClient(QStringLiteral("Demo-Elements-Pw"), nullptr, [&](TDAppl& appl, test::MessageKeeper&) {
        if (!test::ClickMainWindowItem(appl, QStringLiteral("Customer notes"))) {
            ADD_FAILURE() << "no \"Customer notes\" item in the main window";
            return;
        }
        TDForm* form = appl.Services.FindFormByResName("CUSTOMER_X.FM");
        auto* nav = form ? test::FindOwned<TNav>(*form) : nullptr;
        auto* notes = form ? test::FindOwned<TNoteFrame>(*form) : nullptr;
        if (!nav || !notes || form->DataGroups().empty()) {
            ADD_FAILURE() << "the form did not open with its navigator, notes frame and progress memo";
            return;
        }
        TDataPanel& group = *form->DataGroups().front();
        const QString first = group.GetFieldText("CODE");
        EXPECT_EQ(first, "C001");
        EXPECT_TRUE(form->RenderImage().save(test::outputFolder() + "/demo_customer_notes_first.png"));

        nav->Button(2)->Click();  // next record
        EXPECT_EQ(group.GetFieldText("CODE"), "C002");
        auto* bar = test::FindOwned<TProgBar1>(*form);
        nav->Button(12)->Click();  // "Step": the form's script moves the bar
        EXPECT_TRUE(bar && bar->Position() == 20);
        notes->LoadCurrentNotes();
        const QString text = QStringLiteral("Κάλεσε για 'προσφορά'");
        notes->EditMemo()->Lines()->SetText(text);
        notes->SubmitButton()->Click();
        EXPECT_TRUE(notes->Notes()->Cells(0, 0).contains(text));
        EXPECT_EQ(notes->EditMemo()->Lines()->Count(), 0);
        EXPECT_TRUE(form->RenderImage().save(test::outputFolder() + "/demo_customer_notes_posted.png"));

        // The note belongs to the second customer: back on the first, the frame shows none.
        nav->Button(0)->Click();
        notes->LoadCurrentNotes();
        EXPECT_EQ(notes->Notes()->RowHeights(0), 0);
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, form);
    });
}

}  // namespace
}  // namespace zentra
