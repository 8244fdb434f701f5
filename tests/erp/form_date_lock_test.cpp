// A form of events saved by the user is refused when its date lies in a locked range and
// its event type is not exempt: the form stays open with its data, the user sees why,
// and nothing is written; other events pass the check.

#include "core/gui_mode.h"
#include "core/user_interaction.h"
#include "erp/posting_dates.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_builder.h"
#include "forms/form_runtime.h"
#include "platform/ui/forms.h"
#include "script/engine.h"
#include "script/host.h"
#include "tests/forms/sqlite_app_fixture.h"

namespace zentra::test {
namespace {

class ShownMessages : public UserInteraction {
public:
    QStringList shown;
    void ShowMessage(const QString& code, const QString& text) override { shown << (code + u':' + text); }
};

class FormDateLock : public SqliteAppFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openApplication({
            {"EVENT", "EVENT", {{"EVENT", 14}, {"T_EVENT", 3}, {"NOTE", 1, 20}, {"DATE", 9}}, {{"EVENT_KEY", "EVENT"}}},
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
        app.User = user;
        engine = std::make_unique<ScriptEngine>(&host);
        runtime = std::make_unique<FormRuntime>(app, *engine);
        RegisterFormServices(app, *runtime);
        RegisterFormDateLockCheck(*runtime);
        FormSpec spec;
        spec.Title = QStringLiteral("Event");
        FormGroupSpec group;
        group.Table = QStringLiteral("EVENT");
        group.Key = QStringLiteral("EVENT");
        group.Mode = TTask::ptEdit;
        group.Fields = {{QStringLiteral("NOTE"), {}, {}, QStringLiteral("Note"), -1, 100, 10, 200, 21, 90, 0}};
        spec.Groups.push_back(group);
        WriteFormFile(*runtime, spec, dir.filePath(QStringLiteral("EVENT_E.FM")));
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
    TDForm* open(int key)
    {
        FormOpenRequest request;
        request.Arguments = {QStringLiteral("ptEdit"), QStringLiteral("EVENT_E.FM"), QStringLiteral("WORK.EVENT"),
                             QStringLiteral("1"), QStringLiteral("%1=EVENT").arg(key)};
        return runtime->OpenForm(request);
    }

    ScriptHost host;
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

}  // namespace
}  // namespace zentra::test
