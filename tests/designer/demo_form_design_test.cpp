// The form designer in the running demo, driven as a developer would: the record form of a
// customer opened, "Form Designer" chosen in the Developer menu, the city field dragged 40
// pixels right with the mouse, widened by its right handle, made one pixel wider again with
// Shift+Right, its prompt and colour changed in the property inspector, a label and a button
// inserted, the phone field deleted, the tab order set by clicking, the design ended and
// saved; the form opened again shows every change and the old file lies in BACKUP, and its
// Copy and Paste carry a field's text to another. The mouse goes to the widget that shows
// under the pointer (in design mode a field's own framed panel, its editor hidden) and the
// keys to the control with the focus, as the window system gives them.

#include "application/appl.h"
#include "controls/element_label.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "core/users/user_rights.h"
#include "designer/property_inspector.h"
#include "forms/command_button.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/hook_ports.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/component.h"
#include "platform/ui/keys.h"
#include "platform/ui/peer.h"
#include "shell/main_form.h"
#include "tests/designer/demo_design_support.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_session.h"
#include "tests/support/test_support.h"
#include "tests/support/user_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using design::PropertyInspector;

using test::findControl;
using test::keyToFocus;
using test::widgetOf;

TEdit1* field(TDForm& form, const QString& name)
{
    return findControl<TEdit1>(&form, [&](TEdit1& f) { return f.Source().FieldName == name; });
}

TEST(DemoFormDesign, ADeveloperChangesTheCustomerFormAndSavesIt)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Design-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const auto scenario = [&](TDAppl& appl) {
        const QString open = "call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\","
                             "\"3=CUSTOMER\")";
        appl.Services.RunScript(open, *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        if (!form || !widgetOf(form)) {
            ADD_FAILURE() << "the customer form did not open: " << messages->shown.join('\n').toStdString();
            return;
        }
        ASSERT_NO_FATAL_FAILURE(test::SizeMainWindowAsOnAScreen(appl, 1920, 1080));
        QWidget* window = widgetOf(form)->window();
        const QString resources = ResolvePath(appl.MainContext->Application->ResourceFolder);
        const QString file = QDir(resources).filePath("CUSTOMER_E.FM");
        QFile original(file);
        EXPECT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        // Developer > Form Designer.
        auto* main = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        TMenuItem* developer = main && main->Menu() ? main->Menu()->Items()->Find("Developer") : nullptr;
        TMenuItem* designer = developer ? developer->Find("Form Designer") : nullptr;
        if (!designer) {
            ADD_FAILURE() << "no Form Designer in the Developer menu";
            return;
        }
        // Without the developer's right the form stays as it is.
        UserRights& rights = appl.MainContext->State<UserRights>();
        const UserRights granted = rights;
        rights.Developer = rights.Administrator = false;
        designer->Click();
        EXPECT_FALSE(form->Designing());
        EXPECT_TRUE(messages->shown.join('\n').contains("Developer")) << messages->shown.join('\n').toStdString();
        rights = granted;

        designer->Click();
        QCoreApplication::processEvents();
        if (!form->Designing()) {
            ADD_FAILURE() << "the form is not in design mode: " << messages->shown.join('\n').toStdString();
            return;
        }

        // The main menu now holds the designer's two menus, and nothing of the running program.
        TMenuItem* edit = main->Menu()->Items()->Find("Edit");
        TMenuItem* insert = main->Menu()->Items()->Find("Insert");
        ASSERT_TRUE(edit && insert);
        EXPECT_EQ(main->Menu()->Items()->Count(), 2);
        QStringList editCaptions, insertCaptions;
        for (int i = 0; i < edit->Count(); ++i)
            editCaptions << edit->Items(i)->Caption();
        for (int i = 0; i < insert->Count(); ++i)
            insertCaptions << insert->Items(i)->Caption();
        EXPECT_EQ(editCaptions.join('|'), "Properties|Delete Column|Reproduction|Horizontal distance|Vertical "
                                          "distance|Delete element|Copy|Paste|Tab order|Automatted Tab order|Save "
                                          "to file|Exit Designing");
        EXPECT_EQ(insertCaptions.size(), 15);
        EXPECT_EQ(insertCaptions.value(0), "Button");
        EXPECT_EQ(insertCaptions.value(7), "Label");

        TEdit1* city = field(*form, "CITY");
        TEdit1* phone = field(*form, "PHONE");
        ASSERT_TRUE(city && phone);
        const int left = city->Left(), top = city->Top(), width = city->Width();
        const int panelTop = city->Parent()->Top();
        // In design mode the field's own panel shows over the hidden editor: the pointer
        // lands on it.
        QWidget* cityWidget = widgetOf(city);
        ASSERT_TRUE(cityWidget && cityWidget->isVisible()) << "the field's panel does not show in design mode";
        EXPECT_FALSE(city->Editor()->Peer()->Widget()->isVisible()) << "the field's editor still shows";
        test::drag(cityWidget, {10, 5}, {50, 5});
        EXPECT_EQ(city->Left(), left + 40);
        EXPECT_EQ(city->Top(), top);

        // The right handle, pulled 30 pixels further right.
        QWidget* handles = test::handlesOn(cityWidget);
        ASSERT_TRUE(handles) << "the selected field has no handles";
        EXPECT_TRUE(handles->isVisible());
        EXPECT_EQ(handles->geometry(), QRect(0, 0, city->Width(), city->Height()));
        // Only the eight squares take the mouse: the right one at the middle of the right edge.
        EXPECT_EQ(handles->mask().boundingRect(), QRect(0, 0, city->Width(), city->Height()));
        EXPECT_TRUE(handles->mask().contains(QRect(city->Width() - 6, city->Height() / 2 - 3, 6, 6)));
        EXPECT_FALSE(handles->mask().contains(QPoint(city->Width() / 2, city->Height() / 2)));
        const QPoint rightHandle = test::handlePoint(handles, 6);
        test::drag(handles, rightHandle, rightHandle + QPoint(30, 0));
        EXPECT_EQ(city->Width(), width + 30);

        // Shift+Right: one pixel wider (the click gave the form the keys).
        keyToFocus(VK_RIGHT, ShiftBit(ssShift));
        EXPECT_EQ(city->Width(), width + 31);
        EXPECT_EQ(city->Left(), left + 40);

        // The inspector shows the field: a new prompt typed into its value cell.
        // The inspector stands in the main window's right pager, right of the form.
        auto* inspector = window->findChild<PropertyInspector*>();
        ASSERT_TRUE(inspector && inspector->isVisible()) << "no inspector shown in the main window";
        const QRect inspectorPlace(inspector->mapTo(window, QPoint(0, 0)), inspector->size());
        EXPECT_GE(inspectorPlace.left(), widgetOf(form)->mapTo(window, QPoint(0, 0)).x() + widgetOf(form)->width() - 1);
        EXPECT_LE(inspectorPlace.right(), window->width());
        EXPECT_GE(inspectorPlace.width(), 250);
        EXPECT_EQ(inspector->Inspected(), city);
        EXPECT_EQ(inspector->ElementBox()->currentText(), "Field : CITY");
        QTableWidget* grid = inspector->Grid();
        const int promptRow = inspector->RowOf("Prompt");
        ASSERT_GE(promptRow, 0);
        EXPECT_EQ(grid->item(promptRow, 1)->text(), "City");
        // Typed into the value cell, opened by a double click: the field takes every
        // keystroke at once.
        const QPoint cell = grid->visualItemRect(grid->item(promptRow, 1)).center();
        test::screen::DoubleClick(grid->viewport(), cell);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << "no editor opened on the value cell";
        test::screen::Key(grid, Qt::Key_A, Qt::ControlModifier);
        test::screen::Type(grid, "Tow");
        EXPECT_EQ(city->PromptText(), "Tow") << "the editor holds " << editor->text().toStdString();
        test::screen::Type(grid, "n");
        EXPECT_EQ(city->PromptText(), "Town");
        // A click on another row ends the editing: the cell keeps the text.
        test::click(grid->viewport(), grid->visualItemRect(grid->item(0, 0)).center());
        EXPECT_EQ(grid->item(promptRow, 1)->text(), "Town");
        EXPECT_EQ(city->PromptText(), "Town");

        // F1 in the inspector: the developers' help page of a field.
        QStringList helpShown;
        appl.Services.ShowHelpKeyword = [&](const QString& file, const QString& keyword) {
            helpShown << file + "|" + keyword;
        };
        QTest::keyClick(grid, Qt::Key_F1);
        EXPECT_EQ(helpShown, QStringList{"zentra_dev.hlp|Edit"});

        // Its colour chosen in the colour dialog the row's button opens.
        auto* colour = grid->findChild<QPushButton*>("edit:Color");
        ASSERT_TRUE(colour);
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QColorDialog*>(w); dialog && dialog->isVisible()) {
                    dialog->setCurrentColor(Qt::yellow);
                    dialog->accept();
                }
        });
        QTest::mouseClick(colour, Qt::LeftButton);
        EXPECT_EQ(city->PanelColor, 0x00FFFF);

        // A label and a button inserted into the panel, chosen by a click on its empty part.
        auto* panel = dynamic_cast<TDPanel*>(city->Parent());
        ASSERT_TRUE(panel);
        test::click(widgetOf(panel), {panel->Width() - 20, panel->Height() - 20});
        insert->Find("Label")->Click();
        insert->Find("Button")->Click();
        EXPECT_TRUE(findControl<TLabel1>(panel, [](TLabel1& l) { return l.CaptionText == "New label"; }));
        EXPECT_TRUE(findControl<TCommandBtn>(panel, [](TCommandBtn& b) { return b.DesignCaption() == "Command"; }));

        // The phone field deleted.
        test::click(widgetOf(phone), {5, 5});
        appl.Services.RunScript("call MenuExec(11014)", *appl.MainContext, nullptr);
        EXPECT_EQ(field(*form, "PHONE"), nullptr);

        // The tab order set by clicking: city, then code, then e-mail.
        test::click(widgetOf(panel), {panel->Width() - 20, panel->Height() - 20});
        appl.Services.RunScript("call MenuExec(11017)", *appl.MainContext, nullptr);
        for (const char* name : {"CITY", "CODE", "EMAIL"})
            test::click(widgetOf(field(*form, name)), {5, 5});
        appl.Services.RunScript("call MenuExec(11017)", *appl.MainContext, nullptr);
        EXPECT_EQ(field(*form, "CITY")->TabNumber, 0);
        EXPECT_EQ(field(*form, "CODE")->TabNumber, 1);
        EXPECT_EQ(field(*form, "EMAIL")->TabNumber, 2);

        test::click(cityWidget, {5, 5});
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(test::outputFolder() + "/designer_customer_form.png"));
        EXPECT_TRUE(inspector->grab().save(test::outputFolder() + "/designer_inspector.png"));

        // Exit Designing: the form is saved, the old file kept in BACKUP.
        appl.Services.RunScript("call design_end()", *appl.MainContext, nullptr);
        EXPECT_FALSE(form->Designing()) << messages->shown.join('\n').toStdString();
        QCoreApplication::processEvents();
        // The running program's menus are back: the main menu's, and the form's pop-up menu
        // by its mode and the developer's rights.
        EXPECT_TRUE(main->Menu()->Items()->Find("Developer"));
        EXPECT_FALSE(main->Menu()->Items()->Find("Insert"));
        // The inspector's page went with the design.
        EXPECT_EQ(window->findChild<PropertyInspector*>(), nullptr);
        ASSERT_TRUE(form->PopupMenu());
        EXPECT_TRUE(form->PopupMenu()->Items()->Find("Designing"));
        QFile backup(QDir(resources).filePath("BACKUP/CUSTOMER_E.FM"));
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly)) << "no BACKUP copy";
        EXPECT_EQ(backup.readAll(), before);

        // Opened again: every change is there.
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, form);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(appl.Services.FindFormByResName("CUSTOMER_E.FM"), nullptr)
            << "the designed form did not close: " << messages->shown.join('\n').toStdString();
        appl.Services.RunScript(open, *appl.MainContext, nullptr);
        TDForm* again = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        ASSERT_TRUE(again);
        TEdit1* city2 = field(*again, "CITY");
        ASSERT_TRUE(city2);
        // Where the form placed it, however often it is designed and saved: the panel under
        // the docked form's menu row stands where it stood.
        EXPECT_EQ(city2->Parent()->Top(), panelTop);
        EXPECT_EQ(city2->Top(), top);
        EXPECT_EQ(city2->Left(), left + 40);
        EXPECT_EQ(city2->Width(), width + 31);
        EXPECT_EQ(city2->PromptText(), "Town");
        EXPECT_EQ(city2->PanelColor, 0x00FFFF);
        EXPECT_EQ(city2->TabNumber, 0);
        EXPECT_EQ(field(*again, "PHONE"), nullptr);
        EXPECT_TRUE(findControl<TLabel1>(again, [](TLabel1& l) { return l.CaptionText == "New label"; }));
        EXPECT_TRUE(findControl<TCommandBtn>(again, [](TCommandBtn& b) { return b.DesignCaption() == "Command"; }));
        EXPECT_FALSE(again->Designing());

        // The running form's Copy and Paste (its pop-up menu's items run MenuExec 11097 and
        // 11098): the city's text, selected in its editor, copied; pasted over the name.
        auto* cityEdit = qobject_cast<QLineEdit*>(widgetOf(city2->Editor()));
        auto* nameEdit = qobject_cast<QLineEdit*>(widgetOf(field(*again, "NAME")->Editor()));
        ASSERT_TRUE(cityEdit && nameEdit);
        QApplication::setActiveWindow(cityEdit->window());
        QApplication::clipboard()->clear();
        test::click(cityEdit, {5, 5});
        ASSERT_EQ(QApplication::focusWidget(), cityEdit);
        test::screen::Key(cityEdit, Qt::Key_A, Qt::ControlModifier);
        const QString cityText = cityEdit->text();
        ASSERT_FALSE(cityText.isEmpty());
        appl.Services.RunScript("call MenuExec(11097)", *appl.MainContext, again);
        EXPECT_EQ(QApplication::clipboard()->text(), cityText) << messages->shown.join('\n').toStdString();
        test::click(nameEdit, {5, 5});
        ASSERT_EQ(QApplication::focusWidget(), nameEdit);
        test::screen::Key(nameEdit, Qt::Key_A, Qt::ControlModifier);
        appl.Services.RunScript("call MenuExec(11098)", *appl.MainContext, again);
        EXPECT_EQ(nameEdit->text(), cityText);

        // A file changed on disk since the design began is not overwritten unasked: the
        // developer says no, the other writer's file stays and the design goes on. (The
        // main menu was made anew when the design ended: its item is looked up again.)
        developer = main->Menu()->Items()->Find("Developer");
        designer = developer ? developer->Find("Form Designer") : nullptr;
        ASSERT_TRUE(designer);
        designer->Click();
        ASSERT_TRUE(again->Designing()) << messages->shown.join('\n').toStdString() << " top: "
                                        << (appl.Services.HookTopForm && appl.Services.HookTopForm()
                                                ? appl.Services.HookTopForm()->RunForm()->ResourceName().toStdString()
                                                : std::string("none"));
        test::click(widgetOf(city2), {5, 5});
        keyToFocus(VK_RIGHT, ShiftBit(ssCtrl));
        QFile other(file);
        ASSERT_TRUE(other.open(QIODevice::Append));
        other.write("x");
        other.close();
        QFile changed(file);
        changed.open(QIODevice::ReadOnly);
        const QByteArray theirs = changed.readAll();
        changed.close();
        appl.Services.RunScript("call design_end()", *appl.MainContext, nullptr);
        EXPECT_TRUE(again->Designing());
        changed.open(QIODevice::ReadOnly);
        EXPECT_EQ(changed.readAll(), theirs);
        changed.close();

        // The form's window closed while the design goes on (the developer still says no to
        // the save): the design ends with the form, unsaved, and the running menus and no
        // inspector are left, not the designer's on a form that is gone.
        const TRef<TDForm> closing(again);
        again->Close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_FALSE(closing) << "the designed form did not close";
        EXPECT_TRUE(main->Menu()->Items()->Find("Developer"));
        EXPECT_FALSE(main->Menu()->Items()->Find("Insert"));
        EXPECT_EQ(window->findChild<PropertyInspector*>(), nullptr);
        changed.open(QIODevice::ReadOnly);
        EXPECT_EQ(changed.readAll(), theirs);
        return;
    };
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

}  // namespace
}  // namespace zentra
