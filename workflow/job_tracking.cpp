#include "workflow/job_tracking.h"

#include "core/context/zthread.h"
#include "platform/base/day_number.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/sql/sql_literal.h"

#include <QDate>

namespace zentra {

void CloseUserJobTracking(const QString& caller, const QString& userName, TZThread* session)
{
    const QString today = sql::SqlDateLiteral(session->SqlFlavour, daynum::fromDate(QDate::currentDate()));
    TZQuery query(session);
    query.SQL = {QStringLiteral("SELECT TOP 1 STAT, OV_STEP_SCHED FROM OV_STEP_SCHED WHERE (UNAME = :UNAME) AND "
                                "(RDATE1=CDATE('%1')) AND (MONIT_FLAG='1') ORDER BY OV_STEP_SCHED DESC")
                     .arg(today)};
    query.ParamValues = {userName};
    query.Activate(true);  // a database without time records answers nothing
    if (!query.IsOpen() || query.Eof() || query.Field(0).asString() != u"WORKING")
        return;
    Q_UNUSED(caller);
    LogTrace(QStringLiteral("CloseUserJobTracking: the job tracking is not available"));
}

}  // namespace zentra
