/*
 * Copies the variable rows of long-finished processes from OV_STATUS to OV_STATUS2 and removes the
 * originals. CheckForBuckingupStatusRecords picks the candidates and calls BackupProcessStatus for
 * each one that is old enough, which runs the statements from StatusBackupStatements for every
 * row. BU_FLAG ties the two together: the search takes only processes where it is Null, so a moved
 * process is not picked again while a failed one comes up in the next run.
 */
#include "workflow/process_backup.h"

#include "agents/workflow_sql.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"

namespace zentra {

namespace {

constexpr double kDaysKept = 30;

// Also the mark by which BackupProcessStatus tells a switch from the insert, so a switch statement
// has to begin with exactly this text.
const QString kIdentityInsert = QStringLiteral("SET IDENTITY_INSERT ");

}  // namespace

QStringList StatusBackupStatements(const QString& dialect)
{
    // BackupProcessStatus passes its values as a plain list in this order, V, A, O, I; a change to
    // the order here has to be made there too.
    const QString insert = QStringLiteral("INSERT INTO OV_STATUS2 (VVAL, ANAME, AVO, ID) VALUES (:V, :A, :O, :I)");
    if (dialect != u"MSSQLSERVER")
        return {insert};
    return {kIdentityInsert + QStringLiteral("[OV_STATUS2] ON"), insert,
            kIdentityInsert + QStringLiteral("[OV_STATUS2] OFF")};
}

bool BackupProcessStatus(const QString& processKey, const QString& agentName, const QString& agentId, TZThread& session)
{
    if (agentId.trimmed().isEmpty() || agentId.trimmed() == u"0")
        return false;
    // Variables are stored under name and id joined by a dot: "Order" with id " 17 " is looked up
    // as "Order.17".
    const QString name = agentName + u'.' + agentId.trimmed();
    try {
        TSessionTransaction transaction(&session);
        const QStringList statements = StatusBackupStatements(session.SqlFlavour);
        for (const ServiceRow& row :
             QueryRows(&session, QStringLiteral("SELECT * FROM OV_STATUS WHERE (ANAME = :A)"), {name})) {
            for (const QString& statement : statements) {
                if (!statement.startsWith(kIdentityInsert)) {
                    ExecuteStatement(&session, statement,
                                     {row.value(QStringLiteral("VVAL")), row.value(QStringLiteral("ANAME")),
                                      row.value(QStringLiteral("AVO")), row.value(QStringLiteral("ID"))});
                    continue;
                }
                // A table without an identity column refuses the switch; the insert goes on
                // all the same.
                try {
                    ExecuteStatement(&session, statement, {});
                } catch (const std::exception& e) {
                    LogTrace(QStringLiteral("%1: %2").arg(statement, QString::fromUtf8(e.what())));
                }
            }
        }
        // Runs after every row has been copied and inside the same transaction, so the originals
        // go only together with their copies and the flag.
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_STATUS WHERE (ANAME = :A)"), {name});
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_PROCESS SET BU_FLAG = '1' WHERE (OV_PROCESS = :P)"),
                         {processKey});
        transaction.Commit();
    } catch (const std::exception& e) {
        // Rolled back: the process keeps its variables where they were; the next check
        // tries again.
        LogTrace(QStringLiteral("The variables of process %1 were not backed up: %2")
                     .arg(processKey, QString::fromUtf8(e.what())));
        // Answering false instead of raising lets the caller's loop go on with the next process.
        return false;
    }
    return true;
}

int CheckForBuckingupStatusRecords(TZThread& session)
{
    const double today = WorkflowToday();
    int moved = 0;
    for (const ServiceRow& row :
         QueryRows(&session,
                   QStringLiteral(
                       "SELECT OV_PROCESS.OV_PROCESS, OV_AGENT.AG_NAME, OV_AGENT.AG_ID, OV_PROCESS.FINISHED_AT_DATE "
                       "FROM OV_PROCESS INNER JOIN OV_AGENT ON OV_PROCESS.OV_AGENT = OV_AGENT.OV_AGENT WHERE "
                       "(((OV_AGENT.AG_ID) Is Not Null) AND (OV_PROCESS.FINISHED=1) AND ((OV_PROCESS.BU_FLAG) Is "
                       "Null))"))) {
        const double finished = StoredDayNumber(row.value(QStringLiteral("FINISHED_AT_DATE")), QString());
        // A day number of zero or less counts as no usable end date, and the process stays. With
        // today at 45031, an end at 45001 gives 30 and stays, while 45000 gives 31 and moves.
        if (finished <= 0 || today - finished <= kDaysKept)
            continue;
        if (BackupProcessStatus(row.value(QStringLiteral("OV_PROCESS")), row.value(QStringLiteral("AG_NAME")),
                                row.value(QStringLiteral("AG_ID")), session))
            ++moved;
    }
    return moved;
}

}  // namespace zentra
