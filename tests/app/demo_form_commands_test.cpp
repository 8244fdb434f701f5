// Scripts driving the demo's customer forms in the running program (offscreen, logged in
// without dialogs): each row is a script as a button or menu item would run it and what
// it must have done to the forms the user sees. Pictures of the drawn-on record form are
// kept in the test output folder.

#include "app/start_application.h"
#include "application/appl.h"
#include "builtins/forms/form_access.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zentra {
namespace {

// The code shown on a record line of a browse panel.
// The customer browse is a data list: the code of the group's current record.
QString currentCode(TDPanel& panel)
{
    // A panel with no group, no rows or no CODE field gives the text "<no record>", which equals
    // none of the expected codes, so the row's check fails with a readable message instead of
    // dereferencing null.
    db::Dataset* rows = panel.Group ? panel.Group->MainRows() : nullptr;
    db::Field* code = rows ? rows->findField(QStringLiteral("CODE")) : nullptr;
    return code ? code->asString() : QStringLiteral("<no record>");
}

// The bar of more than five records keeps a short or empty list from passing: with no rows, a
// record number of 0 would equal a count of 0. Record numbers count from 1, so the last one equals
// the count.
bool atLastRecord(TDPanel& panel)
{
    db::Dataset* rows = panel.Group ? panel.Group->MainRows() : nullptr;
    return rows && rows->recordCount() > 5 && rows->recNo() == rows->recordCount();
}

// The table is compared as well as the name because a panel can also show fields of related
// tables: NAME exists on both CUSTOMER and COUNTRY. The panel must have a group, and the result is
// null when nothing matches.
TEdit1* recordField(TDPanel& panel, const QString& name)
{
    for (TEdit1* field : panel.Fields())
        if (field->Source().FieldName == name && field->Source().TableName == panel.Group->Table)
            return field;
    return nullptr;
}

// Two tables of scripts run in order against the same open forms, first the browse, then the
// record form. Each row starts from the state the previous one left, so rows can't be reordered
// freely. The checks are EXPECTs, so a failing row is reported and the next still runs.
TEST(DemoFormCommands, ScriptsDriveTheCustomerForms)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Commands-Pw")));

    auto messages = std::make_shared<test::MessageKeeper>();
    // The callback returns an int, so a missing form or field is reported with ADD_FAILURE and an
    // early return; gtest's ASSERT macros return void and would not compile here.
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        TZThread& session = *appl.MainContext;
        const auto run = [&](const QString& script, TDForm* form) { appl.Services.RunScript(script, session, form); };

        run("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM;CP=Customers\",\"WORK.CUSTOMER\")", nullptr);
        TDForm* browse = appl.Services.FindFormByResName("CUSTOMER_B.FM");
        if (!browse || !browse->GroupPanel(0)) {
            ADD_FAILURE() << "the browse did not open";
            return 0;
        }
        TDPanel& lines = *browse->GroupPanel(0);
        // The navigation rows form one walk: C001 to C002, C003, back to C002, first, last and
        // first again. The conditions capture by reference and are evaluated only after their
        // script has run.
        const struct {
            const char* script;
            std::function<bool()> done;
        } onBrowse[] = {
            {"call BrowseNext()", [&] { return currentCode(lines) == u"C002"; }},
            {"call BrowseNext()", [&] { return currentCode(lines) == u"C003"; }},
            {"call BrowsePrior()", [&] { return currentCode(lines) == u"C002"; }},
            {"call BrowseFirst()", [&] { return currentCode(lines) == u"C001"; }},
            {"call BrowseLast()", [&] { return atLastRecord(lines); }},
            {"call BrowseFirst()", [&] { return currentCode(lines) == u"C001"; }},
            {"call message_cap(\"Customers: \", 5)", [&] { return browse->Caption() == u"Customers: 5"; }},
            {"call SetCaption(\"Our customers\")", [&] { return browse->Caption() == u"Our customers"; }},
            {"call OnOpenForm_HideField(\"PHONE\")\ncall OnOpenForm_DisablePost()",
             [&] {
                 // Hiding PHONE leaves two entries, one to hide and one to disable it, and
                 // DisablePost follows. The whole list is compared, so order and any extra entry
                 // count.
                 return appl.OpenFormOptions == QStringList{"HideField;PHONE", "DisableField;PHONE", "DisablePost"};
             }},
        };
        for (const auto& row : onBrowse) {
            run(QString::fromUtf8(row.script), browse);
            EXPECT_TRUE(row.done()) << row.script << " (current record " << currentCode(lines).toStdString() << ")";
        }
        appl.OpenFormOptions.clear();  // the record form below opens as it is

        run("call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"3=CUSTOMER\")",
            browse);
        TDForm* record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        if (!record || !record->GroupPanel(0)) {
            ADD_FAILURE() << "the record form did not open";
            return 0;
        }
        TDPanel& fields = *record->GroupPanel(0);
        TEdit1* city = recordField(fields, "CITY");
        TEdit1* phone = recordField(fields, "PHONE");
        if (!city || !phone) {
            ADD_FAILURE() << "no CITY or PHONE field";
            return 0;
        }
        // Scripts name a control by its address as text, so these strings hold only while the
        // record form stays open; no row closes it.
        const QString cityAt = AddressOf(city);
        const QString panelAt = AddressOf(&fields);
        const struct {
            QString script;
            std::function<bool()> done;
        } onRecord[] = {
            {"call SetEditBox(\"" + cityAt + "\", \"VAL=Bremen;RQ=1;CP=Town;LEFT=130\")",
             [&] {
                 // Both the editor's text and the source's field text are compared, so the value
                 // must reach the record's field and not just the display.
                 return city->EditorText() == u"Bremen" && city->Source().GetFieldText() == u"Bremen"
                        && city->PromptLabel() && city->PromptLabel()->Caption() == u"Town" && city->Left() == 130;
             }},
            {"call SetEditBox(\"" + AddressOf(phone) + "\", \"VAL=+49 40 1;V=0\")",
             [&] { return !phone->Editor()->Visible(); }},
            {"call SetEdit(\"CUSTOMER\", \"CUSTOMER\", \"NAME\", \"Nordwind AG\", \"Str/Text\")",
             [&] { return recordField(fields, "NAME")->EditorText() == u"Nordwind AG"; }},
            {"call SetControl(\"" + panelAt + "\", \"V=1;EN=0\")", [&] { return !fields.Enabled(); }},
            // Drawn where the record's panel shows no control (below the Attach file button).
            {"call Ellipse(\"" + panelAt + "\", 660, 125, 720, 185)\ncall Line(\"" + panelAt
                 + "\", 560, 145, 2000, 145)",
             [&] {
                 // The ellipse's box runs from 660 to 720 across and starts at 125, so its topmost
                 // point is x = (660 + 720) / 2 = 690, y = 125. The point 700, 145 lies on the
                 // line but inside the ellipse, clear of its outline, so each pixel tests one
                 // shape.
                 const QImage shot = fields.RenderImage();
                 return QColor(shot.pixel(690, 125)) == QColor(Qt::black)
                        && QColor(shot.pixel(700, 145)) == QColor(Qt::black);
             }},
            {"call SetThrVal(\"mode\", FormTaskStr(TopForm()))",
             [&] { return GetThrVal(appl.MainContext, "mode") == u"ptEdit"; }},
        };
        for (const auto& row : onRecord) {
            run(row.script, record);
            EXPECT_TRUE(row.done()) << row.script.toStdString();
        }
        // Taken after the last row, so the picture shows the changes of all the scripts together.
        EXPECT_TRUE(record->RenderImage().save(test::outputFolder() + "/demo_record_drawn_on.png"));
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->shown.join('\n').toStdString();
        return 0;
    });
}

}  // namespace
}  // namespace zentra
