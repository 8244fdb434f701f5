#pragma once
// The record a form shows, as the document commands and the attachments frame see it:
// the form's mode and resource, and its first data group's table, key field and the key
// of its current row (empty while the record has no key yet).

#include "forms/form_task.h"

#include <QString>

namespace zentra {

class TDForm;

struct FormRecord {
    TTask Mode = TTask::ptBrowse;
    QString Resource, Table, KeyField, Key;
};

FormRecord FormRecordOf(const TDForm& form);

// The command that opens the form again on its record: OpenFormTop for a record form
// (ptEdit, its key a number) or a report (ptReport), empty otherwise; its double quotes written as
// "#", the way documents store it.
QString FormOpenCommand(const FormRecord& record);

}  // namespace zentra
