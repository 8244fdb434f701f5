/*
 * Writes what a saved form means for its job: in Master mode the OV_JOB row, and in both modes the
 * OV_BPM_REL rows for the process records the saved row refers to. The relations are found in the
 * application's schema, and the referenced keys are read back from the saved row, so that row must
 * already be stored. The master call comes before those of the child rows, since it supplies the
 * job key they need and clears the job's old relations.
 */
#include "workflow/saved_form_jobs.h"

#include "agents/workflow_sql.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

namespace zentra {

namespace {

// Spaces around the number are allowed, but "12.0" and an empty text are refused, as is a number
// beyond 64 bits.
bool wholeNumber(const QString& text)
{
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok;
}

QString bracketed(const QString& name)
{
    return u'[' + name + u']';
}

}  // namespace

QString UpdateFormJob(TZThread& session, FormJobMode mode, const QString& masterTable, const QStringList& values)
{
    const QString record = values.value(5).trimmed();
    if (!wholeNumber(record) || record == u"-1")
        return {};
    const QString table = values.value(4);
    QString job = values.value(0).trimmed();
    if (mode == FormJobMode::Master) {
        RowWrite row;
        row.Set(QStringLiteral("OV_STEP"), QString::number(WholeNumberOf(values.value(1))))
            .Set(QStringLiteral("REC_NAME"), table)
            .Set(QStringLiteral("REC_ID"), record)
            .Set(QStringLiteral("JOB_NO"), values.value(2))
            .Set(QStringLiteral("JOB_DESCR"), values.value(3))
            .Set(QStringLiteral("FORM_NAME"), values.value(7))
            .Set(QStringLiteral("NEWFLAG"), values.value(8));
        // No job key, or 0, means a new row, whose key is taken right after the insert, before
        // another insert can replace it.
        if (job.isEmpty() || job == u"0") {
            row.Insert(session, QStringLiteral("OV_JOB"));
            job = LastInsertedKey(&session);
        } else {
            job = QString::number(WholeNumberOf(job));
            row.Update(session, QStringLiteral("OV_JOB"), QStringLiteral("OV_JOB"), job);
            ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_BPM_REL WHERE (OV_JOB = :J)"), {job});
        }
    }
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    const TSTable* saved = schema ? schema->FindTable(table) : nullptr;
    // A table the schema does not know still gets its job row, but no relations.
    if (!saved)
        return mode == FormJobMode::Master ? job : QString();
    // Positions count the relations to other tables: the table's relation of its key to
    // itself names no other record.
    int i = -1;
    for (int r = 0; r < saved->relcount; ++r) {
        const TSRelat* relation = saved->RelationAt(r);
        const TSField* field = relation ? schema->Field(relation->rfid) : nullptr;
        const TSTable* referenced = relation ? schema->FindTable(relation->rpname) : nullptr;
        if (!field || !referenced || referenced == saved)
            continue;
        // The position advances before the tests below, so relations skipped there still count:
        // with a first relation to a table outside the processes, a process table in second place
        // has i = 1 and, for a master, level 1.
        ++i;
        if (!referenced->process)
            continue;
        if (mode == FormJobMode::ChildRow && referenced->name.compare(masterTable, Qt::CaseInsensitive) == 0)
            continue;  // the master record has its own entry
        const QString key = QueryValue(&session,
                                       QStringLiteral("SELECT %1 FROM %2 WHERE (%3 = :K)")
                                           .arg(bracketed(field->name), bracketed(saved->name),
                                                bracketed(saved->ufname.isEmpty() ? saved->name : saved->ufname)),
                                       {record})
                                .trimmed();
        if (key.isEmpty())
            continue;
        if (mode == FormJobMode::Master && i == 0)
            ExecuteStatement(&session,
                             QStringLiteral("UPDATE OV_DOC SET OV_PROCESS = :P WHERE (TBLNAME = :T) AND (RID = :R)"),
                             {values.value(9), referenced->name, key});
        const int level = (mode == FormJobMode::Master ? 0 : 1) + (i == 0 ? 0 : 1);
        RowWrite()
            .Set(QStringLiteral("OV_JOB"), job)
            .Set(QStringLiteral("REC_NAME"), referenced->name)
            .Set(QStringLiteral("REC_ID"), key)
            .Set(QStringLiteral("RLEVEL"), QString::number(level))
            .Insert(session, QStringLiteral("OV_BPM_REL"));
    }
    return mode == FormJobMode::Master ? job : QString();
}

}  // namespace zentra
