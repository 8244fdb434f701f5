/*
 * Registers two script commands that turn the record shown by the top form into a command opening
 * a browse list. Both start with topRecord, which stops the command when there is no record, then
 * build a text with ProcessUpdatesCommand or HistoryCommand and run it through openList. The
 * builders return an empty text for names or keys that are not plain, and openList turns that into
 * a script error.
 */
#include "workflow/activity/record_views.h"

#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "documents/form_record.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "script/builtin_signature.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "workflow/activity/activity_agent.h"

#include <QRegularExpression>

#include <optional>

namespace zentra {

namespace {

// The name is pasted between quotes without escaping, so a quote or comma in it would change the
// command's arguments.
bool plainName(const QString& text)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(text).hasMatch();
}

// An empty text and a signed number such as "-5" both fail.
bool plainKey(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

// The top form's record; none, and the user told to open one, when no form shows a record.
std::optional<FormRecord> topRecord(FormRuntime& forms, CommandCall& call)
{
    TDForm* form = forms.FindTopForm();
    const FormRecord record = form ? FormRecordOf(*form) : FormRecord{};
    if (record.Table.isEmpty() || record.Key.isEmpty()) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   QStringLiteral("Open a record's form first: this lists what "
                                                  "happened to the record of the form on top"));
        return std::nullopt;
    }
    return record;
}

void openList(CommandCall& call, const QString& command)
{
    // Empty is the builders' sign of refusal, so it has to be caught before the engine runs the
    // text.
    if (command.isEmpty())
        throw EScriptError(QStringLiteral("The record cannot be named in a command"));
    call.engine.RunCommandText(command, call.form, &CallSession(call));
}

}  // namespace

QString ProcessUpdatesCommand(const QString& table, const QString& key, const QString& process)
{
    // A numeric process wins before table and key are looked at, and goes in unquoted: "57" ends
    // the command with "QRY.DATA",57).
    if (plainKey(process))
        return QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_PROOD.FM\",\"QRY.DATA\",%1)").arg(process);
    if (!plainName(table) || !plainKey(key))
        return {};
    return QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_PROCESS_UPDATES.FM\",\"QRY.DATA\",\"%1\",\"%2\")")
        .arg(table, key);
}

QString HistoryCommand(const QString& table, const QString& key)
{
    if (!plainName(table) || !plainKey(key))
        return {};
    return QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_HISTORY.FM\",\"QRY.DATA\",\"%1\",\"%2\")")
        .arg(table, key);
}

void RegisterRecordViews(ScriptEngine& engine, FormRuntime& forms)
{
    auto& c = engine.commands();
    c.add(QStringLiteral("ViewProcessUpdates"), Takes(), [&forms](CommandCall& call) {
        const std::optional<FormRecord> record = topRecord(forms, call);
        if (!record)
            return;
        // With no matching document, value(0) gives an empty row and the process stays empty.
        const QString process =
            ClientRows(CallSession(call),
                       QStringLiteral("SELECT OV_PROCESS FROM OV_DOC WHERE (TBLNAME = :T) AND (RID = :R)"),
                       {record->Table, record->Key})
                .value(0)
                .value(QStringLiteral("OV_PROCESS"))
                .trimmed();
        // "0" means no process but would pass plainKey, so it is emptied first to fall back to the
        // record's updates.
        openList(call, ProcessUpdatesCommand(record->Table, record->Key, process == u"0" ? QString() : process));
    });
    c.add(QStringLiteral("ViewHistory"), Takes(), [&forms](CommandCall& call) {
        if (const std::optional<FormRecord> record = topRecord(forms, call))
            openList(call, HistoryCommand(record->Table, record->Key));
    });
}

}  // namespace zentra
