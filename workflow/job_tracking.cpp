#include "workflow/job_tracking.h"

#include "core/zthread.h"
#include "platform/base/day_number.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "storage/sql_literal.h"
#include "storage/zquery.h"

#include <QDate>

#include <mutex>

namespace zentra {

namespace {

std::mutex g_closerLock;
JobTrackingCloser g_closer;

}  // namespace

void SetJobTrackingCloser(JobTrackingCloser closer)
{
    std::lock_guard guard(g_closerLock);
    g_closer = std::move(closer);
}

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
    const QString key = query.Field(1).asString();
    JobTrackingCloser closer;
    {
        std::lock_guard guard(g_closerLock);
        closer = g_closer;
    }
    if (closer)
        closer(caller, key, QStringLiteral("0"), session);
    else
        LogTrace(QStringLiteral("CloseUserJobTracking: the job tracking is not available"));
}

}  // namespace zentra
