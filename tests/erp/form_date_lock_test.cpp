// A form saved on closing passes the dispatcher's checks first: the form's own (its
// "Form_BeforeClose" answer, the closing procedure its "_MREC" record names, its required
// fields, its name into the record's FM), then, on the instance that hosts the application
// and posts, the event form's date locks: a date in a locked range of a type that is not
// exempt keeps the form open with its data, the user sees why, and nothing is written.

#include "app/form_ports_wiring.h"
#include "core/config/erp_switches.h"
#include "core/context/gui_mode.h"
#include "core/users/user_interaction.h"
#include "erp/form_event_dispatch.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_builder.h"
#include "forms/form_runtime.h"
#include "platform/ui/forms.h"
#include "script/engine.h"
#include "script/host.h"
#include "tests/forms/sqlite_app_fixture.h"
#include "tests/support/idle_main_form.h"

namespace zentra::test {
namespace {

class ShownMessages : public UserInteraction {
public:
    QStringList shown;
    void ShowMessage(const QString& code, const QString& text) override { shown << (code + u':' + text); }
};

// Form functions are found in the form's own code, as the program's script host does.
class FormCodeHost : public ScriptHost {
public:
    bool IsGuiMode() const override { return true; }
    TProcedure* FormProcedures(ControlRef form) const override
    {
        TDForm* live = LiveForm(form);
        return live ? live->Code() : nullptr;
    }
};

class FormDateLock : public SqliteAppFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openApplication({
            {"EVENT",
             "EVENT",
             {{"EVENT", 14}, {"T_EVENT", 3}, {"NOTE", 1, 20}, {"DATE", 9}, {"FM", 1, 20}},
             {{"EVENT_KEY", "EVENT"}}},
            {"_MREC", "_MREC", {{"_MREC", 14}, {"CLOSE1", 1, 40}}, {{"MREC_KEY", "_MREC"}}},
            {"SHEET", "SHEET", {{"SHEET", 14}, {"NOTE", 1, 20}, {"MREC", 3, 10, "_MREC"}}, {{"SHEET_KEY", "SHEET"}}},
        }));
        exec(QStringLiteral("CREATE TABLE T_EVENT (T_EVENT INTEGER PRIMARY KEY, OIKONOM_FLAG INTEGER)"));
        exec(QStringLiteral("INSERT INTO T_EVENT VALUES (1, 0)"));  // exempt
        exec(QStringLiteral("INSERT INTO T_EVENT VALUES (2, 1)"));
        exec(QStringLiteral("CREATE TABLE EVENT_LCK (ID INTEGER PRIMARY KEY, DRANGE1_D1 DATETIME, DRANGE1_D2 DATETIME, "
                            "DRANGE2_D1 DATETIME, DRANGE2_D2 DATETIME, DRANGE3_D1 DATETIME, DRANGE3_D2 DATETIME, "
                            "DRANGE4_D1 DATETIME, DRANGE4_D2 DATETIME, DRANGE5_D1 DATETIME, DRANGE5_D2 DATETIME)"));
        exec(QStringLiteral(
            "INSERT INTO EVENT_LCK (ID, DRANGE1_D1, DRANGE1_D2) VALUES (1, '2024-03-01', '2024-03-31')"));
        exec(QStringLiteral("INSERT INTO EVENT (T_EVENT, NOTE, DATE) VALUES (2, 'locked', '2024-03-15')"));
        exec(QStringLiteral("INSERT INTO EVENT (T_EVENT, NOTE, DATE) VALUES (1, 'exempt', '2024-03-15')"));
        exec(QStringLiteral("INSERT INTO EVENT (T_EVENT, NOTE, DATE) VALUES (2, 'open', '2024-05-02')"));
        exec(QStringLiteral("INSERT INTO [_MREC] (CLOSE1) VALUES ('NotYet')"));
        exec(QStringLiteral("INSERT INTO SHEET (NOTE, MREC) VALUES ('sheet', 1)"));
        app.User = user;
        engine = std::make_unique<ScriptEngine>(&host);
        runtime = std::make_unique<FormRuntime>(app, *engine);
        RegisterFormPorts(app, *runtime);
        RegisterFormEventDispatch(*runtime);
        server->HostedHere = true;
        server->State<ErpSwitches>().UseLocalERP = true;
        FormSpec spec;
        spec.Title = QStringLiteral("Event");
        FormGroupSpec group;
        group.Table = QStringLiteral("EVENT");
        group.Key = QStringLiteral("EVENT");
        group.Mode = TTask::ptEdit;
        group.Fields = {{QStringLiteral("NOTE"), {}, {}, QStringLiteral("Note"), -1, 100, 10, 200, 21, 90, 0}};
        spec.Groups.push_back(group);
        WriteFormFile(*runtime, spec, dir.filePath(QStringLiteral("EVENT_E.FM")));
        // The same form whose code says no to every close.
        spec.Code = QStringList{"lib", "fun Form_BeforeClose()", "  result = \"0\"", "end"};
        WriteFormFile(*runtime, spec, dir.filePath(QStringLiteral("EVENT_NO.FM")));
        // A form whose record names its closing procedure.
        spec.Groups.front().Table = QStringLiteral("SHEET");
        spec.Groups.front().Key = QStringLiteral("SHEET");
        spec.Code = QStringList{"lib", "fun NotYet()", "  result = \"0\"", "end"};
        WriteFormFile(*runtime, spec, dir.filePath(QStringLiteral("SHEET_E.FM")));
        SetGuiMode(true);
    }
    void TearDown() override
    {
        SetGuiMode(false);
        ui::ProcessReleases();
        runtime.reset();
        engine.reset();
        app.User = nullptr;
        SqliteAppFixture::TearDown();
    }
    TDForm* open(int key, const QString& file = QStringLiteral("EVENT_E.FM"))
    {
        FormOpenRequest request;
        request.Session = app.MainContext;
        request.Arguments = {QStringLiteral("ptEdit"), file, QStringLiteral("WORK.EVENT"), QStringLiteral("1"),
                             QStringLiteral("%1=EVENT").arg(key)};
        return runtime->OpenForm(request);
    }
    // What the user meets on closing a form with a save: the form's own checks keep it open
    // without a word, the date locks refuse with their message, or the save is tried (the
    // fixture has no server to store it, so the user learns why it was not saved).
    enum class Outcome { KeptSilently, DateLocked, SaveTried };
    Outcome typeNoteAndClose(TDForm* form, const QString& note)
    {
        user->shown.clear();
        TEdit1* field = form->FindFieldEdit(QStringLiteral("NOTE"));
        field->SetEditorText(note);
        field->Source().SetFieldText(note);
        FormCloseRequest save;
        save.Save = true;
        EXPECT_FALSE(runtime->CloseForm(form, save));
        const QString shown = user->shown.join(u'\n');
        if (shown.contains(QStringLiteral("Η ημερομηνία του γεγονότος είναι εκτός ορίων !")))
            return Outcome::DateLocked;
        // The save's own refusal: this process runs no server to take it.
        if (shown.contains(QStringLiteral("\"SaveFormData\" needs the remote service")))
            return Outcome::SaveTried;
        EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        return Outcome::KeptSilently;
    }
    QString note(int key) { return value(QStringLiteral("SELECT NOTE FROM EVENT WHERE EVENT = %1").arg(key)); }

    FormCodeHost host;
    std::unique_ptr<ScriptEngine> engine;
    std::unique_ptr<FormRuntime> runtime;
    std::shared_ptr<ShownMessages> user = std::make_shared<ShownMessages>();
};

TEST_F(FormDateLock, AnEventInALockedRangeIsNotSaved)
{
    TDForm* locked = open(1);
    ASSERT_NE(locked, nullptr);
    TEdit1* note = locked->FindFieldEdit(QStringLiteral("NOTE"));
    note->SetEditorText(QStringLiteral("changed"));
    note->Source().SetFieldText(QStringLiteral("changed"));
    FormCloseRequest save;
    save.Save = true;
    EXPECT_FALSE(runtime->CloseForm(locked, save));  // it stays open with its data
    EXPECT_EQ(note->EditorText(), "changed");
    EXPECT_EQ(value(QStringLiteral("SELECT NOTE FROM EVENT WHERE EVENT = 1")), "locked");
    EXPECT_EQ(user->shown, QStringList{"A_USERS_MESSAGE:Η ημερομηνία του γεγονότος είναι εκτός ορίων !"});

    // An exempt type and a date outside the ranges pass the check (the save goes on).
    for (const int key : {2, 3}) {
        TDForm* form = open(key);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(runtime->TableEvent(form_event::CloseQuery, *form)) << key;
        runtime->CloseForm(form, {});
    }
    EXPECT_EQ(user->shown.size(), 1);
    // Outside an interactive run nothing is asked.
    SetGuiMode(false);
    EXPECT_TRUE(runtime->TableEvent(form_event::CloseQuery, *locked));
    runtime->CloseForm(locked, {});
}

TEST_F(FormDateLock, OnlyTheInstanceThatHostsAndPostsChecksTheDateLocks)
{
    const struct {
        const char* name;
        bool hosted, schemaG, schemaA, interactive;
        Outcome outcome;
    } cases[] = {
        {"hosting, schema G", true, true, false, true, Outcome::DateLocked},
        {"hosting, schema A", true, false, true, true, Outcome::DateLocked},
        {"hosting, both schemas", true, true, true, true, Outcome::DateLocked},
        {"not hosting", false, true, false, true, Outcome::SaveTried},
        {"hosting, no posting", true, false, false, true, Outcome::SaveTried},
        {"no user interface", true, true, false, false, Outcome::SaveTried},
    };
    for (const auto& c : cases) {
        server->HostedHere = c.hosted;
        server->State<ErpSwitches>().UseLocalERP = c.schemaG;
        server->State<ErpSwitches>().UseVudovud = c.schemaA;
        SetGuiMode(c.interactive);
        TDForm* form = open(1);
        ASSERT_NE(form, nullptr) << c.name;
        EXPECT_EQ(typeNoteAndClose(form, QStringLiteral("changed")), c.outcome) << c.name;
        EXPECT_EQ(note(1), "locked") << c.name;
        runtime->CloseForm(form, {});
    }
}

TEST_F(FormDateLock, AFormOfAnEventAnotherFormSavesLeavesTheDateToThatForm)
{
    // Forms find the groups of other open forms only in a program with its main window.
    app.MainForm = std::make_unique<IdleMainForm>();
    TDForm* saving = open(1);
    ASSERT_NE(saving, nullptr);
    FormOpenRequest request;
    request.Session = app.MainContext;
    request.Arguments = {QStringLiteral("ptEdit"), QStringLiteral("EVENT_E.FM"), QStringLiteral("WORK.EVENT"),
                         QStringLiteral("1"), QStringLiteral("EVENT.EVENT.EVENT=EVENT")};
    TDForm* linked = runtime->OpenForm(request);
    ASSERT_NE(linked, nullptr);
    ASSERT_EQ(linked->DataGroups().front()->GetFieldText(QStringLiteral("EVENT")), "1");
    EXPECT_EQ(typeNoteAndClose(linked, QStringLiteral("changed")), Outcome::SaveTried);
    runtime->CloseForm(linked, {});
    EXPECT_EQ(typeNoteAndClose(saving, QStringLiteral("changed")), Outcome::DateLocked);
    runtime->CloseForm(saving, {});
    app.MainForm.reset();
}

TEST_F(FormDateLock, TheFormsOwnChecksRunBeforeItSaves)
{
    // The closing procedure the record's "_MREC" names says no.
    FormOpenRequest sheetRequest;
    sheetRequest.Session = app.MainContext;
    sheetRequest.Arguments = {QStringLiteral("ptEdit"), QStringLiteral("SHEET_E.FM"), QStringLiteral("WORK.SHEET"),
                              QStringLiteral("1"), QStringLiteral("1=SHEET")};
    TDForm* sheet = runtime->OpenForm(sheetRequest);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(typeNoteAndClose(sheet, QStringLiteral("changed")), Outcome::KeptSilently);
    // Another procedure, or none, lets it go on to the save.
    for (const char* procedure : {"Other", ""}) {
        exec(QStringLiteral("UPDATE [_MREC] SET CLOSE1 = '%1'").arg(QLatin1String(procedure)));
        EXPECT_EQ(typeNoteAndClose(sheet, QStringLiteral("changed")), Outcome::SaveTried) << procedure;
    }
    runtime->CloseForm(sheet, {});

    // The form's code says no: it stays open with its data.
    TDForm* refusing = open(3, QStringLiteral("EVENT_NO.FM"));
    ASSERT_NE(refusing, nullptr);
    EXPECT_EQ(typeNoteAndClose(refusing, QStringLiteral("changed")), Outcome::KeptSilently);
    EXPECT_EQ(refusing->FindFieldEdit(QStringLiteral("NOTE"))->EditorText(), "changed");
    runtime->CloseForm(refusing, {});

    // A required field left empty takes the focus back with the warning sound.
    runtime->QueueOpenOption(QStringLiteral("RequiredField;NOTE"));
    TDForm* required = open(3);
    ASSERT_NE(required, nullptr);
    const int beeps = required->FieldUi().Beeps;
    EXPECT_EQ(typeNoteAndClose(required, QString()), Outcome::KeptSilently);
    EXPECT_EQ(required->FieldUi().Beeps, beeps + 1);
    EXPECT_EQ(required->CurrentEdit(), required->FindFieldEdit(QStringLiteral("NOTE")));
    EXPECT_TRUE(required->DataGroups().front()->GetFieldText(QStringLiteral("FM")).isEmpty());
    // Filled, it goes on to the save, the record naming the form it is saved from.
    EXPECT_EQ(typeNoteAndClose(required, QStringLiteral("filled")), Outcome::SaveTried);
    EXPECT_EQ(required->DataGroups().front()->GetFieldText(QStringLiteral("FM")), "EVENT_E.FM");
    runtime->CloseForm(required, {});

    // A record that names its form keeps it.
    exec(QStringLiteral("UPDATE EVENT SET FM = 'OTHER.FM' WHERE EVENT = 3"));
    TDForm* named = open(3);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(typeNoteAndClose(named, QStringLiteral("again")), Outcome::SaveTried);
    EXPECT_EQ(named->DataGroups().front()->GetFieldText(QStringLiteral("FM")), "OTHER.FM");
    runtime->CloseForm(named, {});

    // Without a user interface none of the form's checks runs.
    SetGuiMode(false);
    TDForm* quiet = open(3, QStringLiteral("EVENT_NO.FM"));
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(typeNoteAndClose(quiet, QString()), Outcome::SaveTried);
    runtime->CloseForm(quiet, {});
}

}  // namespace
}  // namespace zentra::test
