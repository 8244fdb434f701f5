/*
 * Reads from a form which record it is on and turns that into the command that opens it again; the
 * command is built from the FormRecord alone, without the form.
 */
#include "documents/form_record.h"

#include "controls/element_contract.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "storage/schema/schema_model.h"

#include <QRegularExpression>

namespace zentra {

FormRecord FormRecordOf(const TDForm& form)
{
    FormRecord record;
    record.Mode = form.Mode();
    record.Resource = form.ResourceName();
    // Without a data group there is no record: only the mode and resource are filled.
    if (form.DataGroups().empty())
        return record;
    const TDataPanel& group = *form.DataGroups().front();
    const TSTable* main = group.TableAt(0);
    record.Table = main ? main->name : group.Table;
    record.KeyField = GroupKeyField(group);
    record.Key = group.GetFieldText(record.KeyField);
    // A key of "0" counts as no key, so FormOpenCommand writes no ptEdit line for it.
    if (record.Key == u"0")
        record.Key.clear();
    return record;
}

QString FormOpenCommand(const FormRecord& record)
{
    // The key goes into a command text that is run later: only a number is written there.
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    QString command;
    if (record.Mode == TTask::ptEdit && number.match(record.Key).hasMatch())
        command = QStringLiteral("call OpenFormTop(\"ptEdit\",\"%1\",\"WORK.%2\",1,\"%3=%4\")")
                      .arg(record.Resource, record.Table, record.Key, record.KeyField);
    else if (record.Mode == TTask::ptReport)
        command = QStringLiteral("call OpenFormTop(\"ptReport\",\"%1\")").arg(record.Resource);
    // Form SHOP on key 42 of CUST with key field ID gives call
    // OpenFormTop(#ptEdit#,#SHOP#,#WORK.CUST#,1,#42=ID#).
    return command.replace(u'"', u'#');
}

}  // namespace zentra
