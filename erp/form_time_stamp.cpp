/*
 * Puts the current time into a form's bound time field and into the record behind it, so that the
 * save that follows carries it; a mode, group or field that does not fit ends the call with the
 * form untouched.
 */
#include "erp/form_time_stamp.h"

#include "core/context/zthread.h"
#include "erp/posting_schema.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "platform/base/day_number.h"
#include "platform/db/dialect_column_names.h"
#include "storage/sql/sql_literal.h"

namespace zentra::erp {

void StampFormTime(TDForm& form, TZThread& session)
{
    if (form.Mode() != TTask::ptEdit && form.Mode() != TTask::ptAppend)
        return;
    if (!form.FindDataGroup(QStringLiteral("APOG")) && !form.FindDataGroup(QStringLiteral("PWL")))
        return;
    TEdit1* field = form.FindFieldEdit(db::DialectColumnName(QStringLiteral("TIME"), session.SqlFlavour));
    if (!field)
        return;
    // The machine's clock is used only for a form that has no runtime.
    const QDateTime now = form.Runtime() ? form.Runtime()->Now() : QDateTime::currentDateTime();
    // Into the field and the record it shows, which is what the save sends.
    field->Source().SetFieldText(sql::SqlTimeLiteral(session.SqlFlavour, daynum::fromTime(now.time())));
    field->Source().PostValue();
}

}  // namespace zentra::erp
