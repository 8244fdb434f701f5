// Schema G's forms of the APOG and PWL data groups take the time they were saved: the user
// types into the form and closes it with saving, and the record the form sends carries
// the clock's time in its TIME field. Other groups, browse mode, an instance that does
// not post schema G and a program without a screen leave the field as it was.

#include "app/form_ports_wiring.h"
#include "comm/form_data_request.h"
#include "core/config/erp_switches.h"
#include "core/context/gui_mode.h"
#include "core/users/user_interaction.h"
#include "erp/form_event_dispatch.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "forms/field_source.h"
#include "forms/form_builder.h"
#include "forms/form_runtime.h"
#include "platform/base/day_number.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"
#include "script/engine.h"
#include "script/host.h"
#include "storage/query/zquery_client.h"
#include "storage/sql/sql_literal.h"
#include "tests/forms/sqlite_app_fixture.h"
#include "tests/support/form_keys.h"

namespace zentra::test {
namespace {

// Swallows what the program tells the user: these tests judge a save by the request the form sends
// and by its field values, not by messages.
class SilentUser : public UserInteraction {
public:
    void ShowMessage(const QString&, const QString&) override {}
};

// Runs real forms over three tables that differ only in name, so a different outcome between them
// comes from the table alone. The save is caught at the server's agent link, and its decoded
// request is kept in "saved" for the tests to read.
class FormTimeStamp : public SqliteAppFixture {
protected:
    void SetUp() override
    {
        QList<TableSpec> tables;
        for (const char* name : {"APOG", "PWL", "NOTES"}) {
            const QString table = QLatin1String(name);
            tables.append(TableSpec(name, name, {{name, 14}, {"NOTE", 1, 20}, {"TIME", 1, 20}},
                                    {{table + QStringLiteral("_KEY"), table}}));
        }
        ASSERT_NO_FATAL_FAILURE(openApplication(tables));
        // One row per table, which open() later addresses as record 1. Its 08:00:00 differs from
        // the fixture clock's 10:20:30, so a stamped field can't be mistaken for an untouched one.
        for (const char* name : {"APOG", "PWL", "NOTES"})
            exec(QStringLiteral("INSERT INTO %1 (NOTE, TIME) VALUES ('first', '08:00:00')").arg(QLatin1String(name)));
        app.User = user;
        // A fixed clock makes the stamp predictable; the expected value in the first test is built
        // from the same 10:20:30, so the two must change together.
        app.Clock = [] { return QDateTime(QDate(2024, 5, 2), QTime(10, 20, 30)); };
        server->HostedHere = true;
        server->State<ErpSwitches>().UseLocalERP = true;
        // The save goes no further than what the form sends.
        server->State<ServerAgentLink>().Send = [this](TZThread&, const QString& action, const QStringList& sent) {
            // Any other action gets an empty answer and leaves the captured request alone.
            if (action != u"SaveFormData")
                return QStringList{};
            saved = DecodeFormSaveRequest(sent);
            return QStringList{"1", "ok", "1", ""};
        };
        engine = std::make_unique<ScriptEngine>(&host);
        runtime = std::make_unique<FormRuntime>(app, *engine);
        RegisterFormPorts(app, *runtime);
        RegisterFormEventDispatch(*runtime);
        for (const char* name : {"APOG", "PWL", "NOTES"}) {
            FormSpec spec;
            FormGroupSpec group;
            group.Table = QLatin1String(name);
            group.Key = QLatin1String(name);
            group.Fields = {{QStringLiteral("NOTE"), {}, {}, QStringLiteral("Note"), -1, 100, 10, 200, 21, 90, 1},
                            {QStringLiteral("TIME"), {}, {}, QStringLiteral("Time"), -1, 100, 40, 200, 21, 90, 2}};
            spec.Groups.push_back(group);
            WriteFormFile(*runtime, spec, dir.filePath(QLatin1String(name) + QStringLiteral("_E.FM")));
        }
        SetGuiMode(true);
        ui::SetInteractive(true);  // the forms show their widgets for the user's keys
    }
    // The GUI and interactive switches are set through free functions, not on the fixture's
    // objects, so they are put back here. Pending releases are processed while the runtime and
    // engine still exist, and the runtime goes before the engine it was built on.
    void TearDown() override
    {
        ui::SetInteractive(false);
        SetGuiMode(false);
        ui::ProcessReleases();
        runtime.reset();
        engine.reset();
        app.User = nullptr;
        SqliteAppFixture::TearDown();
    }

    // Opens the table's form on record 1, or on no record when appending: the last argument is
    // "1=APOG" for ptEdit and ptBrowse, but "=APOG" for ptAppend.
    TDForm* open(const QString& mode, const QString& table)
    {
        FormOpenRequest request;
        request.Session = app.MainContext;
        request.Arguments = {mode, table + QStringLiteral("_E.FM"), QStringLiteral("WORK.") + table,
                             QStringLiteral("1"),
                             mode == u"ptAppend" ? QStringLiteral("=") + table : QStringLiteral("1=") + table};
        return runtime->OpenForm(request);
    }

    // The user types into the field of the shown form: a click into it, its text typed over.
    static void type(TDForm& form, TEdit1& field, const QString& text)
    {
        // A fatal assertion only leaves this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_NE(showFormWindow(&form), nullptr) << "the form shows nothing";
        ASSERT_NO_FATAL_FAILURE(typeInto(form, field, text));
    }

    // The TIME the form sent for its table, or "<not sent>".
    QString sentTime(const QString& table) const
    {
        // Takes the first row of the first matching table that has rows. The marker returned
        // otherwise keeps "nothing was sent" apart from a TIME sent empty.
        for (const FormSaveTable& sent : saved.tables)
            if (sent.name == table && !sent.rows.isEmpty())
                return sent.rows.front().value(sent.fields.indexOf(QStringLiteral("TIME")));
        return QStringLiteral("<not sent>");
    }

    ScriptHost host;
    std::unique_ptr<ScriptEngine> engine;
    std::unique_ptr<FormRuntime> runtime;
    std::shared_ptr<SilentUser> user = std::make_shared<SilentUser>();
    FormSaveRequest saved;
};

TEST_F(FormTimeStamp, AnApogOrPwlFormTakesTheTimeItIsSavedAt)
{
    // The expected text goes through the context's SQL flavour, because the stamp is compared as a
    // time literal of that flavour.
    const QString now = sql::SqlTimeLiteral(ctx->SqlFlavour, daynum::fromTime(QTime(10, 20, 30)));
    struct Case {
        const char* mode;
        const char* table;
        bool posts = true;  // the instance posts schema G
        QString sent;       // the TIME the save sends
    };
    // NOTES is the control for the table, and the last case repeats the APOG edit with only the
    // posting switch changed.
    const Case cases[] = {
        {"ptAppend", "APOG", true, now},
        {"ptEdit", "APOG", true, now},
        {"ptEdit", "PWL", true, now},
        {"ptEdit", "NOTES", true, QStringLiteral("08:00:00")},
        {"ptEdit", "APOG", false, QStringLiteral("08:00:00")},
    };
    // The cases can share one row because the caught save never reaches the database: the last
    // APOG edit still finds 08:00:00 after earlier ones sent the new time.
    for (const Case& c : cases) {
        const QString label = QStringLiteral("%1 %2 %3").arg(c.mode, c.table).arg(c.posts);
        // UseLocalERP stays on from SetUp, so in the case that does not post schema G both
        // switches are on, and that alone must hold the stamp back.
        server->State<ErpSwitches>().UseVudovud = !c.posts;
        // Without this reset, a case that sent nothing would be judged by the previous case's
        // request.
        saved = {};
        TDForm* form = open(QLatin1String(c.mode), QLatin1String(c.table));
        ASSERT_NE(form, nullptr) << label.toStdString();
        // Only NOTE is typed into, so the TIME that is sent is either the stamp or what the record
        // already held.
        ASSERT_NO_FATAL_FAILURE(type(*form, *form->FindFieldEdit(QStringLiteral("NOTE")), QStringLiteral("second")));
        FormCloseRequest save;
        save.Save = true;
        EXPECT_TRUE(runtime->CloseForm(form, save)) << label.toStdString();
        EXPECT_EQ(sentTime(QLatin1String(c.table)), c.sent) << label.toStdString();
    }
}

// Raises the CloseQuery event directly and reads the field on the form, so no save request is
// needed to see whether a stamp was set.
TEST_F(FormTimeStamp, ABrowsedFormOrOneClosedWithoutAScreenIsNeverStamped)
{
    TDForm* browsed = open(QStringLiteral("ptBrowse"), QStringLiteral("APOG"));
    ASSERT_NE(browsed, nullptr);
    TEdit1* time = browsed->FindFieldEdit(QStringLiteral("TIME"));
    ASSERT_NE(time, nullptr);
    const QString before = time->Source().GetFieldText();
    EXPECT_TRUE(runtime->TableEvent(form_event::CloseQuery, *browsed));
    EXPECT_EQ(time->Source().GetFieldText(), before);
    runtime->CloseForm(browsed, {});

    TDForm* edited = open(QStringLiteral("ptEdit"), QStringLiteral("APOG"));
    ASSERT_NE(edited, nullptr);
    // Switched off only after opening, so the form is an APOG edit on an instance posting schema
    // G, as in the stamped case, and the missing GUI at closing is what leaves 08:00:00 in place.
    SetGuiMode(false);
    EXPECT_TRUE(runtime->TableEvent(form_event::CloseQuery, *edited));
    EXPECT_EQ(edited->FindFieldEdit(QStringLiteral("TIME"))->Source().GetFieldText(), "08:00:00");
    runtime->CloseForm(edited, {});
}

}  // namespace
}  // namespace zentra::test
