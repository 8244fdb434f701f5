#pragma once
// The bare statements of one activation of the benchmarks' simple agent: the open step
// finished, the next one written and the change logged, in one transaction. The anchor
// the activation benchmarks divide by, and the check that an activation and a baseline
// run add the same rows before a ratio is printed.

#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"

#include <QString>
#include <QStringList>

#include <cstdio>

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

// The rows a run of `work` adds on `session`: steps, finished steps and log rows.
template <typename Work>
QString ActivationRowsAdded(TZThread* session, Work work)
{
    const auto counts = [&] {
        return QStringList{QueryValue(session, QStringLiteral("SELECT COUNT(*) FROM OV_STEP")),
                           QueryValue(session, QStringLiteral("SELECT COUNT(*) FROM OV_STEP WHERE FINISHED = 1")),
                           QueryValue(session, QStringLiteral("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG"))};
    };
    const QStringList before = counts();
    work();
    const QStringList after = counts();
    QStringList added;
    for (int i = 0; i < before.size(); ++i)
        added << QString::number(after[i].toLongLong() - before[i].toLongLong());
    return added.join(u'/');
}

// Whether one `activate` and one baseline run add the same rows; prints what each added.
template <typename Activate>
bool SameRowsAsBareStatements(TZThread* session, const QString& process, Activate activate)
{
    const QString activation = ActivationRowsAdded(session, activate);
    const QString bare = ActivationRowsAdded(session, [&] { RunActivationBareStatements(session, process); });
    std::printf("rows added (steps/finished/log): activation %s, bare %s%s\n", qPrintable(activation), qPrintable(bare),
                activation == bare ? "" : ": not the same work, no ratio");
    return activation == bare;
}

}  // namespace zentra
