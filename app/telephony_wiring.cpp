/*
 * Supplies the telephony built-ins with a simulated provider and with a host, the set of callbacks
 * through which they reach the rest of the program. The host is built by a lambda when a session
 * is passed to it, not at registration, so folders, user name and main session are read at that
 * moment. The callbacks keep references to the application object, the engine and the form
 * runtime, which must outlive them.
 */
#include "app/telephony_wiring.h"

#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "devices/call_simulator.h"
#include "devices/simulated_telephony.h"
#include "devices/telephony_builtins.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/day_number.h"
#include "platform/base/path_resolver.h"
#include "platform/format/date_text.h"
#include "platform/ui/std_controls.h"
#include "script/engine.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_folders.h"

#include <QDateTime>
#include <QDir>

namespace zentra {

namespace {

// Reads the whole users' table through the given session and returns one entry per row. A null
// session gives an empty list, while a failed query raises its error text, so callers can tell a
// failure from a table without lines.
std::vector<devices::TelephoneUser> ReadTelephoneUsers(TZThread* session)
{
    std::vector<devices::TelephoneUser> users;
    if (!session)
        return users;
    TZQuery query(session);
    query.SQL = {QStringLiteral("SELECT OV_USER.* FROM OV_USER")};
    query.UseClientMode();
    query.Activate(true);
    if (!query.LastError.isEmpty())
        throw Exception(query.LastError);
    // The query selects every column, so positions are found by name; -1 marks a column the table
    // lacks. With the columns UNAME and tel_line_id, name becomes 0, line becomes 1 and number
    // stays -1, so each entry gets an empty number.
    int line = -1, number = -1, name = -1;
    for (int i = 0; i < query.FieldCount(); ++i) {
        const QString field = query.Field(i).fieldName().toUpper();
        if (field == QLatin1String("TEL_LINE_ID"))
            line = i;
        else if (field == QLatin1String("TEL_ESOT_NUM"))
            number = i;
        else if (field == QLatin1String("UNAME"))
            name = i;
    }
    if (line < 0)
        return users;  // a users' table without telephone lines gives none
    for (query.First(); !query.Eof(); query.Next())
        users.push_back({query.Field(line).asString(), number < 0 ? QString() : query.Field(number).asString(),
                         name < 0 ? QString() : query.Field(name).asString()});
    return users;
}

}  // namespace

void RegisterTelephony(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms)
{
    devices::TelephonyWiring wiring;
    wiring.provider = [] {
        return std::make_shared<devices::SimulatedTelephony>(devices::SimulatedTelephony::DefaultDevices(8));
    };
    wiring.host = [&appl, &engine, &forms](TZThread* session) {
        // The main session is preferred over the caller's. The choice is made once per host: the
        // callbacks below keep this pointer, so a later change of MainContext does not reach them.
        TZThread* main = appl.MainContext ? appl.MainContext : session;
        devices::TelephonyHost host;
        // Without a session or its application both folders stay empty.
        if (main && main->Application) {
            // The folder as this machine names it (the setting may be written for another).
            host.resourcesFolder = ResolvePath(ResourceFolderOf(*main));
            host.logFolder = QDir(host.resourcesFolder).filePath(QStringLiteral("LOG"));
        }
        host.userName = main ? main->UserName : QString();
        host.session = main;
        // The table is queried again at each call, so changed users show up without building a new
        // host.
        host.users = [main] { return ReadTelephoneUsers(main); };
        host.runScriptLine = [&engine, main](const QString& line) { engine.RunCommandText(line, nullptr, main); };
        host.showUserMessage = [&appl](const QString& key, const QString& argument) {
            appl.Services.ShowUserMessage(key, argument);
        };
        host.showBox = [&appl](const QString& text, bool) {
            // The text travels as the argument of a general message key, and the box's flag is
            // ignored.
            appl.Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), text);
        };
        host.logError = [&appl](const std::exception& fault) { appl.LogException(fault); };
        // Looks up the top form at each call, since it changes as the user works. The result is
        // null when no form is open, or when its component "memo" is absent or not a TMemo.
        host.currentFormMemo = [&forms]() -> TStrings* {
            TDForm* form = forms.FindTopForm();
            auto* memo = form ? dynamic_cast<TMemo*>(form->FindComponent(u"memo")) : nullptr;
            return memo ? memo->Lines() : nullptr;
        };
        host.now = [] {
            // One day number feeds both halves, so the date and time cannot come from different
            // sides of midnight.
            const double now = daynum::fromDateTime(QDateTime::currentDateTime());
            return DateToStr(now, AppFormatSettings()) + u' ' + TimeToStr(now, AppFormatSettings());
        };
        return host;
    };
    // Where the lines are simulated, a telephone on the screen calls the attendant.
    devices::RegisterCallSimulator(engine, devices::RegisterTelephonyBuiltins(engine, std::move(wiring)));
}

}  // namespace zentra
