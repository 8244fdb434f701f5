// The property inspector's rows of each class in the running demo, the customer form in
// design: the form's own rows (its title, task, help texts, "Accept" applying the task),
// the panel's, the data group's, a command button's and a bound field's "Data Source",
// which names its binding; a value typed into a row reaches the element.

#include "application/appl.h"
#include "core/menus/menu_item.h"
#include "designer/property_inspector.h"
#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "shell/main_form.h"
#include "tests/designer/demo_design_support.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_session.h"
#include "tests/support/test_support.h"
#include "tests/support/user_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using design::PropertyInspector;
using test::findControl;
using test::widgetOf;

// Reads column 0, where the row captions stand, from top to bottom, so the result is also the
// display order the cases below compare. Each row is expected to hold an item in that column.
QStringList captions(const PropertyInspector& inspector)
{
    QStringList out;
    for (int r = 0; r < inspector.Grid()->rowCount(); ++r)
        out << inspector.Grid()->item(r, 0)->text();
    return out;
}

// Finds the row by its caption, so callers do not depend on row numbers. A caption the inspector
// does not show gives "<no row>" instead of a null cell, and a comparison then fails with readable
// text.
QString valueOf(const PropertyInspector& inspector, const QString& caption)
{
    const int row = inspector.RowOf(caption);
    if (row < 0)
        return QStringLiteral("<no row>");
    // A row with a list of choices keeps its value in a combo box laid over the cell, so the
    // widget is asked first and the cell's item only when there is none.
    if (auto* pick = qobject_cast<QComboBox*>(inspector.Grid()->cellWidget(row, 1)))
        return pick->currentText();
    return inspector.Grid()->item(row, 1)->text();
}

// A row's value as typed into its cell.
void type(PropertyInspector& inspector, const QString& caption, const QString& text)
{
    const int row = inspector.RowOf(caption);
    // The assertion leaves only this helper. The caller goes on with its next line, and its own
    // expectations then fail as well.
    ASSERT_GE(row, 0) << caption.toStdString();
    // Both ways go through the widget's own change signals, as the inspector's grid has no
    // separate call here for handing over a value.
    if (auto* pick = qobject_cast<QComboBox*>(inspector.Grid()->cellWidget(row, 1)))
        pick->setCurrentText(text);
    else
        inspector.Grid()->item(row, 1)->setText(text);
}

// Opens the customer form, turns on the designer, compares the inspector's rows for five elements,
// and then types into some rows to see the elements change. The client's callback returns an int,
// so gtest's ASSERT macros, which return nothing, cannot stand directly in it. Each precondition
// is therefore an ADD_FAILURE followed by "return 0".
TEST(DemoInspectorRows, EveryClassOfTheCustomerFormShowsItsRows)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Rows-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    // The pointer holds nothing. It exists for its deleter, which a shared_ptr runs even for a
    // null pointer, so interactive mode is switched off on every way out of the test.
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        appl.Services.RunScript("call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\","
                                "\"3=CUSTOMER\")",
                                *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        if (!form || !widgetOf(form)) {
            ADD_FAILURE() << "the customer form did not open: " << messages->shown.join('\n').toStdString();
            return 0;
        }
        QWidget* window = widgetOf(form)->window();
        test::SizeMainWindowAsOnAScreen(appl, 1920, 1080);
        QCoreApplication::processEvents();
        auto* main = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        TMenuItem* developer = main && main->Menu() ? main->Menu()->Items()->Find("Developer") : nullptr;
        TMenuItem* designer = developer ? developer->Find("Form Designer") : nullptr;
        if (!designer) {
            ADD_FAILURE() << "no Form Designer in the Developer menu";
            return 0;
        }
        designer->Click();
        QCoreApplication::processEvents();
        // Searched only after the click and the event round, from the form's top window, because
        // the inspector need not be a child of the form itself.
        auto* inspector = window->findChild<PropertyInspector*>();
        if (!form->Designing() || !inspector) {
            ADD_FAILURE() << "the form is not designed: " << messages->shown.join('\n').toStdString();
            return 0;
        }
        EXPECT_TRUE(inspector->CodeButton() && inspector->CodeButton()->isVisible()) << "no OrvoScript button";

        TEdit1* city = findControl<TEdit1>(form, [](TEdit1& f) { return f.Source().FieldName == "CITY"; });
        // Panel and group are reached from the CITY field, so the three belong together: the
        // field's parent, then the group that parent carries.
        auto* panel = city ? dynamic_cast<TDPanel*>(city->Parent()) : nullptr;
        TDataPanel* group = panel ? panel->Group : nullptr;
        auto* greet = findControl<TCommandBtn>(form, [](TCommandBtn& b) { return b.Name() == "GreetButton"; });
        // All four are checked before the table of cases is built, because building it already
        // reads panel->Title and greet->ComStr.
        if (!city || !panel || !group || !greet) {
            ADD_FAILURE() << "the customer form lacks its city field, panel, group or greeting button";
            return 0;
        }

        // Each class: its rows in its display order (the first ones), and some values.
        struct Case {
            const char* what;
            TControl* element;
            // Only a prefix of the rows: what the inspector shows after these is not compared.
            QStringList firstRows;
            std::vector<std::pair<QString, QString>> values;
            // Whether the "Accept" button is offered for the element. Of the five cases only the
            // form expects it.
            bool accept;
        };
        // Expected values such as the title and the command are read from the elements here,
        // before anything is typed, so the loop compares the inspector with the untouched form.
        const std::vector<Case> cases = {
            {"form",
             form,
             {"Top", "Left", "Width", "Height", "Tab Top", "Tab Left", "Tab Width", "Tab Height", "Tab Position",
              "Color", "Title", "File", "Task", "ActiveModal", "Center(1/0)", "Help to the user",
              "Help to the developer"},
             {{"File", "CUSTOMER_E.FM"}, {"Task", "Modify Record"}, {"Title", form->Desc.FormTitle}},
             true},
            {"panel",
             panel,
             {"Name",    "Position",      "Left",       "Top",        "Width",           "Height",
              "Titile",  "Display Title", "Font",       "Color",      "Vertical Scroll", "Horizontal Scroll",
              "Picture", "BevelInner",    "BevelOuter", "BevelWidth", "BorderWidth",     "Print %",
              "Max V",   "Max H",         "Excl Zone"},
             {{"Titile", panel->Title}, {"Top", QString::number(panel->Top())}, {"Position", "Free"}},
             false},
            {"data group", group, {TDataPanel::PropertyCaptions().value(0)}, {}, false},
            {"command button",
             greet,
             {"Text", "Command", "Top", "Left", "Width", "Height", "Key", "Font", "Bitmap", "Name"},
             {{"Text", "Greet"}, {"Key", "Ctrl+G"}, {"Command", greet->ComStr}},
             false},
            {"field",
             city,
             {"Name", "Prompt", "Prompt Width", "Data Source"},
             {{"Data Source", "CUSTOMER.CITY"}},
             false},
        };
        for (const Case& c : cases) {
            inspector->Inspect(c.element);
            const QStringList shown = captions(*inspector);
            // Cuts the shown rows to the length of the expected list. For the field that is the
            // first four rows, so a fifth does not matter, while a missing or swapped one among
            // the four fails.
            EXPECT_EQ(shown.mid(0, c.firstRows.size()), c.firstRows) << c.what;
            for (const auto& [caption, value] : c.values)
                EXPECT_EQ(valueOf(*inspector, caption), value) << c.what << ": " << caption.toStdString();
            // isVisibleTo asks whether the button would show if the inspector did, so the answer
            // does not depend on the inspector's own window being on screen.
            EXPECT_EQ(inspector->AcceptButton()->isVisibleTo(inspector), c.accept) << c.what;
        }

        // Typed values reach their elements: a button's caption and key, a panel's title.
        inspector->Inspect(greet);
        type(*inspector, "Text", "Hello");
        type(*inspector, "Key", "Ctrl+H");
        EXPECT_EQ(greet->DesignCaption(), "Hello");
        EXPECT_EQ(greet->ShortcutText, "Ctrl+H");
        inspector->Inspect(panel);
        type(*inspector, "Titile", "Client");
        EXPECT_EQ(panel->Title, "Client");

        // The form's task changes with "Accept", not with the pick alone.
        inspector->Inspect(form);
        type(*inspector, "Task", "Report");
        // The pick has changed only the row. Mode must still be the one the form was opened with,
        // and changes only after the click below.
        EXPECT_EQ(form->Mode(), TTask::ptEdit);
        inspector->AcceptButton()->click();
        EXPECT_EQ(int(form->Mode()), 6);
        // The way back is tried too, so "Accept" is seen applying a second pick on the same
        // inspected form, and the form ends in the mode it began with.
        type(*inspector, "Task", "Modify Record");
        inspector->AcceptButton()->click();
        EXPECT_EQ(form->Mode(), TTask::ptEdit);
        return 0;
    });
}

}  // namespace
}  // namespace zentra
