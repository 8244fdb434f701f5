#pragma once
// The job record of a form saved from a job: the OV_JOB row of the form's master record
// (mode 1, written or updated, its relations rebuilt) and the records the saved row
// refers to through its relations into process tables (OV_BPM_REL, level 0 for the master
// record's first relation, 1 for its others and a child row's first, 2 for a child row's
// others); the documents of the master's first related record join the process. It runs
// inside the save's transaction and raises into it.

#include <QString>
#include <QStringList>

namespace zentra {

class TZThread;

enum class FormJobMode { ChildRow = 0, Master = 1 };

// `values`: 0 the job key (for a child row the master's), 1 the job step, 2 JOB_NO,
// 3 JOB_DESCR, 4 the saved record's table, 5 its key, 6 the unique field, 7 the form file,
// 8 the new-record flag, 9 the process. Returns the job key of a master's call, else empty.
// A record key that is no whole number (or -1) writes nothing.
QString UpdateFormJob(TZThread& session, FormJobMode mode, const QString& masterTable, const QStringList& values);

}  // namespace zentra
