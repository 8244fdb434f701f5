// The script built-ins of the session's user and station: who the user is (GetUserName,
// GetUserId, IsAdmin, IsDeveloper), the machine positions, texts in the user's language,
// the computer's name, ReloadParameters, SelectWorkDB, SaveResourceToServer, ChangeUserPwd,
// SetUserPassword (an administrator gives a user a password)
// and ChangeTerminalUser.

#include "builtins/builtin_ports.h"
#include "builtins/forms/form_access.h"
#include "builtins/forms/form_command_families.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/appl_users.h"
#include "core/users/user_passwords.h"
#include "core/users/user_rights.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "script/builtin_args.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/zquery_services.h"
#include "storage/resources/project_resources.h"

#include <QSysInfo>

namespace zentra {

namespace {

QStringList machinePositions()
{
    const BuiltinPorts& ports = Ports();
    return ports.MachinePositionKeys ? ports.MachinePositionKeys() : QStringList();
}

}  // namespace

void RegisterUserBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& commands = engine.commands();
    commands.add(QStringLiteral("ChangeUserPwd"), Takes(), [](CommandCall& call) { ChangeUserPwd(CallSession(call)); });
    // SetUserPassword([user]): without a user, the user of the form the call comes from
    // (its OV_USER.UNAME), as the button of the users' form calls it.
    commands.add(QStringLiteral("SetUserPassword"), Takes().Optional({Text}), [](CommandCall& call) {
        QString user = call.args.at(0).trimmed();
        if (user.isEmpty())
            if (TDForm* form = CallRunForm(call))
                if (TEdit1* name = FindBoundField(*form, QStringLiteral("OV_USER"), QString(), QStringLiteral("UNAME")))
                    user = name->Source().GetFieldText().trimmed();
        SetUserPassword(CallSession(call), user);
    });
    auto& functions = engine.functions();
    functions.add(QStringLiteral("GetUserName"), Takes().Returns(Text),
                  [](FunctionCall& call) { call.result = CallSession(call).UserName; });
    functions.add(QStringLiteral("GetUserId"), Takes().Returns(Text),
                  [](FunctionCall& call) { call.result = CallSession(call).UserKey; });
    functions.add(QStringLiteral("IsAdmin"), Takes().Returns(Flag), [](FunctionCall& call) {
        call.result = CallSession(call).State<UserRights>().Administrator ? QStringLiteral("1") : QStringLiteral("0");
    });
    functions.add(QStringLiteral("IsDeveloper"), Takes().Returns(Flag), [](FunctionCall& call) {
        call.result = CallSession(call).State<UserRights>().Developer ? QStringLiteral("1") : QStringLiteral("0");
    });
    functions.add(QStringLiteral("GetComputerName"), Takes().Returns(Text),
                  [](FunctionCall& call) { call.result = QSysInfo::machineHostName(); });
    // The parameters read again with the user's overrides: a reader elsewhere keeps the list
    // it holds until it asks again.
    commands.add(QStringLiteral("ReloadParameters"), Takes(), [](CommandCall& call) {
        TZThread& session = CallSession(call);
        if (!session.Application)
            throw EScriptError(QStringLiteral("ReloadParameters needs a session of an application"));
        TZQueryRowSource rows(&session);
        if (const QString why = session.Application->Parameters.Reload(rows, session.LoginName); !why.isEmpty())
            throw EScriptError(QStringLiteral("ReloadParameters: %1").arg(why));
    });
    // The machine positions of the user at the screen, as the main window collected them.
    functions.add(QStringLiteral("GetPosMonCount"), Takes().Returns(Whole),
                  [](FunctionCall& call) { SetWholeResult(call, machinePositions().size()); });
    functions.add(QStringLiteral("GetPosMon"), Takes(Whole).Returns(Text), [](FunctionCall& call) {
        const QStringList keys = machinePositions();
        const qlonglong i = call.args.at(0).trimmed().toLongLong();
        if (i < 1 || i > keys.size())
            throw EScriptError(
                QStringLiteral("GetPosMon: position %1 is out of range 1..%2").arg(call.args.at(0)).arg(keys.size()));
        call.result = keys.at(i - 1);
    });
    functions.add(QStringLiteral("thr.GetMessage"), Takes(Text).Returns(Text),
                  [](FunctionCall& call) { call.result = TranslateText(call.session, call.args.at(0)); });
    // The working company and fiscal year of the local ERP tables; the selection form
    // calls it to complete its choice.
    commands.add(QStringLiteral("SelectWorkDB"), Takes(), [](CommandCall& call) {
        const BuiltinPorts& ports = Ports();
        TZThread& session = CallSession(call);
        if (!ports.SelectWorkDB || !session.Application)
            throw EScriptError(QStringLiteral("SelectWorkDB needs a session of an application"));
        ports.SelectWorkDB(session);
    });
    // A resource file published to the server (default: the file of the form opened last,
    // in the folder of the application's server); the sender logs what fails.
    commands.add(QStringLiteral("SaveResourceToServer"), Takes(),
                 [](CommandCall& call) { SaveResourceToServer(call.args.at(0), call.args.at(1), CallSession(call)); });
    commands.add(QStringLiteral("ChangeTerminalUser"), Takes(Text, Text).Optional({Text}), [](CommandCall& call) {
        if (const BuiltinPorts& ports = Ports(); ports.ChangeTerminalUser)
            ports.ChangeTerminalUser(CallSession(call), call.args.at(0), call.args.at(1), call.args.at(2));
    });
}

}  // namespace zentra
