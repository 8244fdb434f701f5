/*
 * Takes the dictionary texts of the current field and its table into a dialog and sends the edited
 * ones to the server. The command finds the field from the top form, reads on the session, and
 * writes through the agent message "set_field_description", whose handler updates the dictionary.
 * Sender and handler share nothing but the order of six parameters. A refusal travels back as
 * text, empty meaning success, and the command turns it into a script error.
 */
#include "devtools/field_description.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "devtools/dictionary_tools.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace zentra {

namespace {

// [table, field, table description, table public, field description, field public] -> "ok".
CommandReply serverSetFieldDescription(TActionCall& call)
{
    if (call.identity && !call.identity->isAdmin && !call.identity->isDeveloper)
        return ActionErrorReply(QStringLiteral("Only developers and administrators describe the application's fields"));
    TZThread& session = ActionSession(call);
    // By position: table, field, table description, table mark, field description, field mark.
    // WriteFieldDescription builds the list in this order, so a change here needs the same change
    // there.
    const QStringList& p = call.parameters;
    // The names go into the WHERE as values, but only names of the schema are taken: a
    // request cannot make dictionary rows for tables the application does not have.
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    const TSTable* table = schema ? schema->FindTable(p[0]) : nullptr;
    if (!table)
        return ActionErrorReply(QStringLiteral("The table %1 is not in the application's schema").arg(p[0]));
    const TSField* field = table->FindFieldDef(p[1]);
    if (!field)
        return ActionErrorReply(QStringLiteral("The field %1 is not in the table %2").arg(p[1], table->name));
    // Asked without a field because only its `tables` is used, which does not depend on the field.
    // The field table is asked for again for each row below: in an application table a key ZKEY is
    // described in OV_ZEN22, but a field e_COLOR in OV_PRO22.
    const DictionaryTables dictionary = DictionaryTablesOf(*table);
    ExecuteStatement(
        &session, QStringLiteral("UPDATE %1 SET DESCR = :D, PUB = :P WHERE ([FILENAME] = :T)").arg(dictionary.tables),
        {p[2], p[3], table->name});
    // A table described as "Customer" gives its key the description "Customer ID". This goes
    // before the field's own update, so when the user edits the key field itself both statements
    // hit the same row and the text entered for the field is the one that stays.
    if (table->keyField)
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE %1 SET DESCR = :D, PUB = :P WHERE ([TABLE] = :T) AND ([FLDNAME] = :F)")
                             .arg(DictionaryTablesOf(*table, table->keyField->name).fields),
                         {p[2] + QStringLiteral(" ID"), p[3], table->name, table->keyField->name});
    ExecuteStatement(&session,
                     QStringLiteral("UPDATE %1 SET DESCR = :D, PUB = :P WHERE ([TABLE] = :T) AND ([FLDNAME] = :F)")
                         .arg(DictionaryTablesOf(*table, field->name).fields),
                     {p[4], p[5], table->name, field->name});
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("ok"));
    return reply;
}

// The table and the dictionary's name of the field the user is in: a field shown through
// a related table is described by the link field that leads there.
std::pair<QString, QString> currentFieldOf(TDForm& form)
{
    TEdit1* edit = form.CurrentField();
    if (!edit || !edit->Source().Group)
        return {};
    const TDSource& source = edit->Source();
    // The group's first table is the one described, even when the field on screen comes from
    // another table of the group.
    const TSTable* main = source.Group->TableAt(0);
    if (!main)
        return {};
    QString field;
    // Kind 0 is a field described under its own schema name. For the other kinds the entry field
    // of the link is taken, and the group's field name when no entry field is set.
    if (source.LookupKind == 0)
        field = source.GetSchemaFieldName();
    else if (source.LookupEntryField)
        field = source.LookupEntryField->name;
    else
        field = source.GroupFieldName;
    return {main->name, field};
}

// One line edit for each of the four texts. The label of a row is also the object name of its
// edit, so renaming a label changes the name by which the edit can be found.
class FieldDescriptionDialog : public QDialog {
public:
    explicit FieldDescriptionDialog(const FieldDescription& d)
    {
        setWindowTitle(QStringLiteral("Field and Table Description"));
        auto* layout = new QFormLayout(this);
        const auto line = [&](const char* name, const QString& value) {
            auto* edit = new QLineEdit(value, this);
            edit->setObjectName(QString::fromLatin1(name));
            layout->addRow(QString::fromLatin1(name), edit);
            return edit;
        };
        tablePublic = line("Table Public", d.tablePublic);
        tableDescription = line("Table Description", d.tableDescription);
        fieldPublic = line("Field Public", d.fieldPublic);
        fieldDescription = line("Field Description", d.fieldDescription);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addRow(buttons);
    }
    // The braces fill FieldDescription by position, description before mark, while the rows on
    // screen show the mark first. Keep the order of the struct here, or the two texts change
    // places.
    FieldDescription entered() const
    {
        return {tableDescription->text(), tablePublic->text(), fieldDescription->text(), fieldPublic->text()};
    }

    // Set in the constructor; the dialog is their Qt parent and deletes them.
    QLineEdit *tablePublic, *tableDescription, *fieldPublic, *fieldDescription;
};

}  // namespace

// Looks the table up in the schema first, because its list decides the dictionary; a table the
// schema does not know is judged by its name alone. The table's row and the field's row are read
// separately, so one may be missing and give empty texts while the other is filled.
FieldDescription ReadFieldDescription(TZThread& session, const QString& table, const QString& field)
{
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    const TSTable* known = schema ? schema->FindTable(table) : nullptr;
    const DictionaryTables dictionary = known ? DictionaryTablesOf(*known, field) : DictionaryTablesOf(table, field);
    const QStringList t = FirstRowOnSession(
        session, QStringLiteral("SELECT DESCR, PUB FROM %1 WHERE ([FILENAME] = :T)").arg(dictionary.tables), {table},
        2);
    const QStringList f = FirstRowOnSession(
        session,
        QStringLiteral("SELECT DESCR, PUB FROM %1 WHERE ([TABLE] = :T) AND ([FLDNAME] = :F)").arg(dictionary.fields),
        {table, field}, 2);
    // Indexing is allowed without a row, as FirstRowOnSession fills up to the two columns asked
    // for.
    return {t[0], t[1], f[0], f[1]};
}

QString WriteFieldDescription(TZThread& session, const QString& table, const QString& field, const FieldDescription& d)
{
    const CommandReply reply =
        SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("set_field_description"),
                         {table, field, d.tableDescription, d.tablePublic, d.fieldDescription, d.fieldPublic},
                         QString(), session.SessionKey, true, false, session);
    if (!reply)
        return QStringLiteral("The server did not answer");
    // The count is tested first because the "ok" reply is shorter than an error reply. The marker
    // is string 2 and the reason string 3.
    if (reply->count >= 3 && GetCommandString(*reply, 2) == u"error")
        return GetCommandString(*reply, 3);
    return {};
}

void RegisterFieldDescriptionAction()
{
    RegisterServerAgentHandler(QStringLiteral("set_field_description"), serverSetFieldDescription);
}

// The command keeps a reference to `forms`, which must therefore live as long as the engine can
// run it; `allowed` is copied.
void RegisterFieldDescriptionCommand(ScriptEngine& engine, FormRuntime& forms,
                                     std::function<bool(const CommandCall&)> allowed)
{
    engine.commands().add(QStringLiteral("SetFieldDescription"), [&forms, allowed](CommandCall& call) {
        if (!allowed(call))
            return;
        if (!call.session || !call.session->Application)
            throw EScriptError(QStringLiteral("The command %1 needs the session of an application").arg(call.name));
        // Without a QApplication, as in a process with only a QCoreApplication, Qt cannot create
        // widgets, so the command stops with a script error before the dialog is made.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EScriptError(QStringLiteral("The command %1 opens a window, which needs the screen").arg(call.name));
        TDForm* form = forms.FindTopForm();
        if (!form)
            return;
        // Both names are empty when no field is current or its source has no group or main table;
        // the command then ends without a message.
        const auto [table, field] = currentFieldOf(*form);
        if (table.isEmpty() || field.isEmpty())
            return;
        FieldDescriptionDialog dialog(ReadFieldDescription(*call.session, table, field));
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Sent on Ok even when nothing was changed. Cancel has returned above, so it writes
        // nothing.
        const QString refusal = WriteFieldDescription(*call.session, table, field, dialog.entered());
        if (!refusal.isEmpty())
            throw EScriptError(refusal);
    });
}

}  // namespace zentra
