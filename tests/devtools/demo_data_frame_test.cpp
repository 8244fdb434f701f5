// The designer's data-group wizard in the running demo, by mouse and keys (a process of its
// own: a finished demo client leaves the program quitting, and a dialog's loop would end at
// once).

#include "application/appl.h"
#include "controls/element_label.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "devtools/data_frame_wizard.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/tool_panel.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/peer.h"
#include "shell/main_form.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_session.h"
#include "tests/support/form_keys.h"
#include "tests/support/screen_text.h"
#include "tests/support/shown_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zentra {
namespace {

// Runs `fill` on the modal dialog of type D the next click opens, once it is shown.
template <class D>
void whenModal(const std::function<void(D&)>& fill, bool& seen)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, fill, &seen] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<D*>(widget); dialog && dialog->isVisible() && dialog->isModal()) {
                poll->stop();
                poll->deleteLater();
                seen = true;
                fill(*dialog);
                return;
            }
    });
    poll->start(20);
    // A dialog that never comes must not leave the timer polling into the next step.
    QTimer::singleShot(10000, poll, [poll] { poll->deleteLater(); });
}

// The point of `panel` furthest down and right that its window shows with nothing over it,
// or (-1, -1).
QPoint bareSpotOf(QWidget* panel)
{
    const QRect shown = panel->visibleRegion().boundingRect();
    for (int y = shown.bottom() - 10; y > shown.top(); y -= 10)
        for (int x = shown.right() - 10; x > shown.left(); x -= 10)
            if (panel->window()->childAt(panel->mapTo(panel->window(), QPoint(x, y))) == panel)
                return {x, y};
    return {-1, -1};
}

// The designer's data-group insert in the demo: the customer form in design mode, its panel
// chosen by a click, "Data Frame (Detail or Page)" opens the wizard, whose choices are made
// by keys (the orders by their customer, two fields, three rows); the frame is saved with
// the form and shows again when the form opens.
TEST(DemoGenerators, ADataFrameOfOrdersIsAddedToTheCustomerFormInTheDesigner)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Data-Frame-Pw")));
    auto person = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        const QString open = "call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\","
                             "\"3=CUSTOMER\")";
        appl.Services.RunScript(open, *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        QWidget* window = test::showFormWindow(form);
        if (!form || !window) {
            ADD_FAILURE() << "the customer form did not open: " << person->shown.join(" | ").toStdString();
            return 0;
        }
        auto* main = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        TMenuItem* developer = main && main->Menu() ? main->Menu()->Items()->Find("Developer") : nullptr;
        TMenuItem* designer = developer ? developer->Find("Form Designer") : nullptr;
        if (!designer) {
            ADD_FAILURE() << "no Form Designer in the Developer menu";
            return 0;
        }
        designer->Click();
        QCoreApplication::processEvents();
        auto* panel = dynamic_cast<TDPanel*>(form->DataGroups()[0]->View());
        if (!form->Designing() || !panel) {
            ADD_FAILURE() << "the form is not in design mode: " << person->shown.join(" | ").toStdString();
            return 0;
        }
        const size_t childrenBefore = form->DataGroups()[0]->Children().size();
        // The panel chosen by a click on a part of it the window shows bare, as a developer does.
        QWidget* panelWidget = test::widgetOf(panel);
        const QPoint empty = bareSpotOf(panelWidget);
        if (empty == QPoint(-1, -1)) {
            ADD_FAILURE() << "the window shows no bare part of the panel";
            return 0;
        }
        test::screen::Click(panelWidget, empty);
        bool wizardSeen = false;
        whenModal<DataGroupWizard>(
            [](DataGroupWizard& wizard) {
                test::screen::Choose(wizard.childBox, "ORDERS.CUSTOMER");
                for (const auto& [column, text] : {std::pair<int, QString>{0, "ORDERS.ORDER_NO"}, {1, "ORDERS.ODATE"}})
                    test::screen::Choose(wizard.fieldBoxes[column], text);
                test::screen::ClickAndSelectAll(wizard.rowsEdit);
                test::screen::Type(wizard.rowsEdit, "3");
                EXPECT_TRUE(wizard.grab().save(test::outputFolder() + "/generators_data_group_wizard.png"));
                QTest::mouseClick(wizard.findChild<QPushButton*>("create"), Qt::LeftButton);
            },
            wizardSeen);
        appl.Services.RunScript("call MenuExec(11009)", *appl.MainContext, nullptr);
        EXPECT_TRUE(wizardSeen);
        EXPECT_EQ(form->DataGroups()[0]->Children().size(), childrenBefore + 1)
            << person->shown.join(" | ").toStdString();
        EXPECT_TRUE(window->grab().save(test::outputFolder() + "/generators_data_frame_designed.png"));

        // A field chosen instead: the wizard makes a tabbed frame of the same record, and the
        // form's side panels stay as they were, each once.
        const auto sidePanels = [form] {
            QStringList captions;
            if (TToolPanelTab* tab = form->ToolPanelTab(1))
                for (int i = 0; i < tab->PanelCount(); ++i)
                    captions << tab->Panels(i)->Caption();
            return captions;
        };
        const QStringList panelsBefore = sidePanels();
        EXPECT_TRUE(panelsBefore.contains("Documents")) << panelsBefore.join(", ").toStdString();
        test::screen::Click(test::widgetOf(test::fieldOf(*form, "CUSTOMER", "CITY")), {10, 5});
        bool tabbedSeen = false;
        whenModal<DataGroupWizard>(
            [](DataGroupWizard& wizard) { test::screen::Click(wizard.findChild<QPushButton*>("create")); }, tabbedSeen);
        appl.Services.RunScript("call MenuExec(11009)", *appl.MainContext, nullptr);
        EXPECT_TRUE(tabbedSeen);
        EXPECT_EQ(form->GroupCount(), 2) << person->shown.join(" | ").toStdString();
        EXPECT_EQ(sidePanels(), panelsBefore);
        appl.Services.RunScript("call design_end()", *appl.MainContext, nullptr);
        EXPECT_FALSE(form->Designing()) << person->shown.join(" | ").toStdString();

        // Opened again: the frame is part of the form, its captions over two columns of
        // three fields.
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, form);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        appl.Services.RunScript(open, *appl.MainContext, nullptr);
        TDForm* again = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        if (!again) {
            ADD_FAILURE() << "the designed form did not open again: " << person->shown.join(" | ").toStdString();
            return 0;
        }
        EXPECT_EQ(again->DataGroups()[0]->Children().size(), childrenBefore + 1);
        // The frame's panel: 300 x 200 at the top left of the customer's panel, showing a
        // group of the orders.
        TDPanel* frame = nullptr;
        auto* customerPanel = dynamic_cast<TDPanel*>(again->DataGroups()[0]->View());
        for (int i = 0; customerPanel && i < customerPanel->ControlCount(); ++i)
            if (auto* p = dynamic_cast<TDPanel*>(customerPanel->Controls(i));
                p && p->Left() == 0 && p->Top() == 0 && p->Width() == 300 && p->Height() == 200)
                frame = p;
        if (!frame) {
            ADD_FAILURE() << "the frame is not in the form opened again";
            return 0;
        }
        EXPECT_TRUE(frame->Group && frame->Group->Table == "ORDERS");
        QStringList captions;
        int fields = 0;
        for (int i = 0; i < frame->ControlCount(); ++i) {
            if (auto* label = dynamic_cast<TLabel1*>(frame->Controls(i)))
                captions << label->CaptionText;
            fields += dynamic_cast<TEdit1*>(frame->Controls(i)) ? 1 : 0;
        }
        EXPECT_EQ(captions, (QStringList{"ORDERS.ORDER_NO", "ORDERS.ODATE"}));
        EXPECT_EQ(fields, 6);
        if (QWidget* shown = test::showFormWindow(again)) {
            EXPECT_TRUE(shown->grab().save(test::outputFolder() + "/generators_data_frame_reopened.png"));
        }
        return 0;
    });
}

}  // namespace
}  // namespace zentra
