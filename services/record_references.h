#pragma once
// Whether a record may be deleted: no record of another table points at it through a
// relation entry of the dictionary's layers (OV_SYS22, OV_ZEN22, OV_LOC22, OV_PRO22),
// other than a child row's link to its parent (PARENT_REC "1"), which goes with it. A
// dictionary whose layers have no PARENT_REC column cannot tell those links apart, and
// nothing is checked there.

#include <QString>

namespace zentra {

class TRdb;
class TZThread;

// True when nothing blocks the deletion of the record `key` of `table` (the message is
// then empty); false with "Is Related to table <table> On Field <field>" for the first
// reference that finds a row. Raises when a relation names a table or field the schema
// does not hold.
bool CheckRecordReferences(const QString& table, const QString& key, QString& message, TZThread& session);

// What the application's developer is told once, as the application starts, when its
// dictionary's layers mark no parent links, so that no deletion is checked; empty when they do.
QString RecordReferencesWarning(const TRdb& schema, const QString& application);

}  // namespace zentra
