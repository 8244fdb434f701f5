#pragma once
// The bare statements of one activation of the benchmarks' simple agent: the open step
// finished, the next one written and the change logged, in one transaction, by prepared
// statements on the session's own SQLite connection. The anchor the activation benchmarks
// divide by, and the check that an activation and a baseline run add the same rows before
// a ratio is printed.

#include "bench/support/bare_statements.h"
#include "bench/support/sqlite_baseline.h"
#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "storage/query/service_queries.h"

#include <QString>
#include <QStringList>

#include <cstdio>

namespace zentra {

inline void RunActivationBareStatements(bench::BareStatements& bare, std::int64_t process)
{
    bare.begin();
    const std::int64_t open = bare.integer("SELECT MAX(OV_STEP) FROM OV_STEP WHERE FINISHED = 0");
    bare.run("UPDATE OV_STEP SET FINISHED = 1, S2 = 1, UNAME = 'admin' WHERE OV_STEP = ?1", {open});
    bare.run("INSERT INTO OV_STEP (OV_PROCESS, STEP_CODE, UNAME, FINISHED, STEP_MODE, S1) "
             "VALUES (?1, 'Tick', 'admin', 0, 1, 1)",
             {process});
    bare.run("INSERT INTO OV_DATAUPDATE_LOG (REC_ID, REC_NAME, UMODE) VALUES (?1, 'OV_STEP', 'forward')", {open});
    bare.commit();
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
bool SameRowsAsBareStatements(TZThread* session, bench::BareStatements& statements, std::int64_t process,
                              Activate activate)
{
    const QString activation = ActivationRowsAdded(session, activate);
    const QString bare = ActivationRowsAdded(session, [&] { RunActivationBareStatements(statements, process); });
    std::printf("rows added (steps/finished/log): activation %s, bare %s%s\n", qPrintable(activation), qPrintable(bare),
                activation == bare ? "" : ": not the same work, no ratio");
    return activation == bare;
}

}  // namespace zentra
