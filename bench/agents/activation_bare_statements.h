#pragma once
// The bare statements of one activation of the benchmarks' simple agent: the open step
// finished, the next one written and the change logged, in one transaction. The anchor
// the activation benchmarks divide by.

#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"

#include <QString>

namespace zentra {

inline void RunActivationBareStatements(TZThread* session, const QString& process)
{
    TSessionTransaction transaction(session);
    const QString open = QueryValue(session, QStringLiteral("SELECT MAX(OV_STEP) FROM OV_STEP WHERE FINISHED = 0"));
    ExecuteStatement(session,
                     QStringLiteral("UPDATE OV_STEP SET FINISHED = 1, S2 = 1, UNAME = 'admin' WHERE (OV_STEP = :S)"),
                     {open});
    ExecuteStatement(session,
                     QStringLiteral("INSERT INTO OV_STEP (OV_PROCESS, STEP_CODE, UNAME, FINISHED, STEP_MODE, S1) "
                                    "VALUES (:P, 'Tick', 'admin', 0, 1, 1)"),
                     {process});
    ExecuteStatement(
        session,
        QStringLiteral("INSERT INTO OV_DATAUPDATE_LOG (REC_ID, REC_NAME, UMODE) VALUES (:S, 'OV_STEP', 'forward')"),
        {open});
    transaction.Commit();
}

}  // namespace zentra
