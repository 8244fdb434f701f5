// The demo's "Customer notes" form, the way a user reaches it in process and offscreen:
// logged in, the item of the main window's new menu opens the customers with a navigator
// bar, a label, a progress bar and memo, a toolbar, a splitter and the notes frame of
// the current customer. The bar moves through the customers, its "Step" button runs the
// form's script that moves the progress bar on, and a note posted in the frame is stored and shown.
// The customer's record form slides out its "Notes" panel with the notes frame of that
// record, and its "Dashboard" panel opens the window of the metrics. Pictures
// are kept in the test output folder.

#include "application/appl.h"
#include "controls/element_nav.h"
#include "controls/element_notes.h"
#include "controls/element_progress.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/tool_panel.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "platform/ui/strings.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_session.h"
#include "tests/support/find_component.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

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

QWidget* widgetOf(TControl* control)
{
    return control && control->Peer() ? control->Peer()->Widget() : nullptr;
}

// The side tab's slot of the panel with that caption clicked, as the user clicks it.
bool clickToolPanel(TToolPanelTab& tab, const QString& caption)
{
    QWidget* strip = widgetOf(&tab);
    for (int i = 0; strip && i < tab.PanelCount(); ++i)
        if (tab.Panels(i)->Caption() == caption) {
            const TRect slot = tab.SlotRect(i);
            QTest::mouseClick(strip, Qt::LeftButton, {},
                              QPoint((slot.Left + slot.Right) / 2, (slot.Top + slot.Bottom) / 2));
            QCoreApplication::processEvents();
            return true;
        }
    return false;
}

TEST(DemoElements, TheRecordFormsNotesPanelTakesANoteAndItsDashboardOpensTheMetrics)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Panels-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const auto scenario = [&](TDAppl& appl) {
        appl.Services.RunScript(
            "call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"3=CUSTOMER\")",
            *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        TToolPanelTab* tab = form ? form->ToolPanelTab(1) : nullptr;
        ASSERT_TRUE(tab && widgetOf(tab))
            << "the customer's record form has no side tab: " << messages->shown.join('\n').toStdString();
        QWidget* window = widgetOf(form)->window();
        window->resize(1280, 800);
        window->show();
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
        messages->shown.clear();

        // Notes: the panel opens with the notes frame of customer 3; a note typed and posted
        // is stored for that customer and listed.
        EXPECT_TRUE(clickToolPanel(*tab, QStringLiteral("Notes"))) << "no Notes panel";
        TToolPanel* panel = tab->OpenPanel();
        ASSERT_TRUE(panel && panel->Visible()) << "the Notes panel did not slide out";
        TNoteFrame* notes = nullptr;
        for (int i = 0; i < panel->ControlCount() && !notes; ++i)
            notes = dynamic_cast<TNoteFrame*>(panel->Controls(i));
        ASSERT_NE(notes, nullptr) << "the Notes panel is empty";
        QWidget* memo = widgetOf(notes->EditMemo());
        QWidget* post = widgetOf(notes->SubmitButton());
        ASSERT_TRUE(memo && post && memo->isVisible());
        QTest::mouseClick(memo, Qt::LeftButton);
        QTest::keyClicks(memo, QStringLiteral("Call back on Monday"));
        QTest::mouseClick(post, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(
            test::DemoDatabaseValue(database, "SELECT NTABLE || '|' || NREC || '|' || NNOTE FROM OV_NOTE").trimmed(),
            "CUSTOMER|3|Call back on Monday");
        EXPECT_TRUE(notes->Notes()->Cells(0, 0).contains("Call back on Monday"));
        EXPECT_TRUE(window->grab().save(test::outputFolder() + "/demo_customer_notes_panel.png"));

        // Dashboard: the metrics window opens, with no message and no script error.
        EXPECT_TRUE(clickToolPanel(*tab, QStringLiteral("Dashboard")));
        QCoreApplication::processEvents();
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->shown.join('\n').toStdString();
        const QWidgetList windows = QApplication::topLevelWidgets();
        EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](const QWidget* w) {
            return w->isVisible() && w->windowTitle() == QLatin1String("Metrics");
        })) << "the Dashboard panel opened no Metrics window";
    };
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

}  // namespace
}  // namespace zentra
