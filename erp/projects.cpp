/*
 * Carries a project line into its project record and the project's ledger. The step before the
 * post clears the project's K_ERGO rows and then, for kinds 20, 21 and 22, edits or creates the
 * ERGO record. The step after the post appends one new K_ERGO row. The order matters: for kind 20
 * the earlier step puts the project's key into the line, and the later one reads it there for the
 * row. Nothing is kept in memory between the two, so each looks up the event and its type again.
 */
#include "erp/projects.h"

#include "core/context/zthread.h"
#include "erp/posting_tables.h"
#include "platform/base/day_number.h"
#include "platform/db/dialect_column_names.h"
#include "storage/query/service_queries.h"
#include "storage/sql/sql_literal.h"

#include <QDateTime>

#include <optional>

namespace zentra::erp {

namespace {

// The name serves both as the table and as its key column, and it is also the column by which
// lines and ledger rows point at their project.
const QString kProject = QStringLiteral("ERGO");
const QString kProjectRow = QStringLiteral("K_ERGO");

// The first kind of the line's event's type; none when the event or its type is missing.
std::optional<int> projectKind(PostingRun& run, TSTable& line, QVariant* eventDate = nullptr)
{
    const PostingNames& n = run.names;
    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
    // %3 stands twice, because the event table's key column bears the table's own name; the type's
    // query below relies on the same habit.
    const Record event =
        FirstRow(run.session,
                 QStringLiteral("SELECT %1, %2 FROM %3 WHERE (%3 = :K)").arg(n.eventTypeColumn, dateColumn, n.event),
                 {FieldText(line, n.eventKey)});
    if (event.isEmpty())
        return std::nullopt;
    // The alias KIND gives the value one fixed name in the record, whichever column the schema
    // keeps it in.
    const Record type =
        FirstRow(run.session, QStringLiteral("SELECT %1 AS KIND FROM %2 WHERE (%2 = :T)").arg(n.kind1, n.eventType),
                 {event.value(n.eventTypeColumn.toUpper())});
    if (type.isEmpty())
        return std::nullopt;
    // The date is handed out only once both rows are found; after a nullopt the caller's variant
    // is as it was.
    if (eventDate)
        *eventDate = event.value(dateColumn.toUpper());
    // Amounts count in units of 1/Scale, so the whole division turns "20" and "20.0000" alike into
    // 20 and drops any fraction.
    return int(Amount::FromText(type.value(QStringLiteral("KIND"))).units() / Amount::Scale);
}

// Removes all ledger rows of one project, whichever line made them. The keys are read into a list
// first, so removing rows does not disturb the reading.
void deleteProjectRows(PostingRun& run, const QString& project)
{
    // A line that names no project yet, such as a first registration, has nothing to clear.
    if (project.trimmed().isEmpty())
        return;
    // Row by row through the table, so that the rows' own events run.
    const QList<ServiceRow> keys = QueryRows(
        &run.session, QStringLiteral("SELECT %1 FROM %1 WHERE (%2 = :P)").arg(kProjectRow, kProject), {project});
    if (keys.isEmpty())
        return;
    TableCopy rows(run.session, kProjectRow);
    for (const ServiceRow& key : keys)
        if (rows.seekKey(key.value(kProjectRow)))
            rows.remove();
}

}  // namespace

// A code that is already there is left alone. Otherwise the current local time becomes the code,
// written as a date-time literal of the session's SQL dialect, so its form follows the database.
void ProjectBeforePost(PostingRun& run, TSTable& project)
{
    if (!FieldText(project, QStringLiteral("ERGO_C")).isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    SetFieldText(project, QStringLiteral("ERGO_C"),
                 sql::SqlDateTimeLiteral(run.session.SqlFlavour, daynum::fromDateTime(now)));
}

// Only the ledger rows go; the project record itself keeps the state its lines gave it.
void ProjectLineBeforeDelete(PostingRun& run, TSTable& line)
{
    deleteProjectRows(run, FieldText(line, kProject));
}

// The clearing comes before the kind is known, so a line of any kind empties the project's ledger
// before ProjectLineAfterPost writes the new row.
void ProjectLineBeforePost(PostingRun& run, TSTable& line)
{
    deleteProjectRows(run, FieldText(line, kProject));
    QVariant eventDate;
    // A missing event or type counts as kind 0 and so leaves the project untouched.
    const int kind = projectKind(run, line, &eventDate).value_or(0);
    if (kind != 20 && kind != 21 && kind != 22)
        return;
    TableCopy projects(run.session, kProject);
    TSTable& project = projects.entry();
    // One entry serves both paths: an existing project is edited and keeps the fields not set
    // below, an unknown one is appended.
    if (projects.seekKey(FieldText(line, kProject)))
        projects.edit();
    else
        projects.append();
    if (kind == 21) {
        SetFieldText(project, QStringLiteral("STATUS"), QStringLiteral("2"));
        SetFieldValue(project, QStringLiteral("DATE_ANA"), eventDate);
    } else if (kind == 22) {
        // A line STATUS of "1" finishes the project, giving state 4 and the event's date in
        // DATE_EKT; any other value gives state 3 and leaves DATE_EKT alone.
        const bool done = FieldText(line, QStringLiteral("STATUS")) == u"1";
        SetFieldText(project, QStringLiteral("STATUS"), done ? QStringLiteral("4") : QStringLiteral("3"));
        if (done)
            SetFieldValue(project, QStringLiteral("DATE_EKT"), eventDate);
    } else {
        const QString code = FieldText(line, QStringLiteral("ERGO_C"));
        SetFieldText(project, QStringLiteral("ERGO_C"), code);
        SetFieldText(project, QStringLiteral("ERGO_D"), FieldText(line, QStringLiteral("ERGO_D")));
        SetFieldValue(project, QStringLiteral("DATE_PAR"), FieldValue(line, QStringLiteral("ERGO_EKT")));
        SetFieldValue(project, QStringLiteral("DATE_KAT"), eventDate);
        SetFieldValue(project, QStringLiteral("X"), FieldValue(line, QStringLiteral("XP")));
        SetFieldText(project, QStringLiteral("ERGO_TYPOS"), FieldText(line, QStringLiteral("ERGO_TYPOS")));
        SetFieldText(project, QStringLiteral("WORDDOC"), code);
        SetFieldText(project, QStringLiteral("STATUS"), QStringLiteral("1"));
        // The level is the number of dashes plus one: "A" gives 1, "A-12-3" gives 3.
        SetFieldText(project, QStringLiteral("BATHMOS"), QString::number(code.count(u'-') + 1));
    }
    projects.post();
    // The key is read after the project's post, when a new project has one. Setting it in the line
    // now, before the line's own post, lets it be stored with the line.
    if (kind == 20)
        SetFieldText(line, kProject, projects.lastKey());
}

void ProjectLineAfterPost(PostingRun& run, TSTable& line)
{
    QVariant eventDate;
    const std::optional<int> knownKind = projectKind(run, line, &eventDate);
    if (!knownKind)
        return;
    // Another kind still leaves its row, with no reason and no amounts.
    const int kind = *knownKind;
    // The same amount is a debit at registration and a credit at execution: with XP 1000, kind 20
    // writes 1000 and 0, kind 22 writes 0 and 1000. An award writes 0 on both sides.
    const Amount amount = FieldAmount(line, QStringLiteral("XP"));
    QString reason;
    Amount debit, credit;
    if (kind == 20) {
        reason = QStringLiteral("ΕΡΓΟ ") + FieldText(line, QStringLiteral("ERGO_C")) + u' '
                 + FieldText(line, QStringLiteral("ERGO_D"));
        debit = amount;
    } else if (kind == 21) {
        const QString partner = QueryValue(
            &run.session,
            QStringLiteral("SELECT %1 FROM %2 WHERE (%2 = :P)").arg(run.names.partnerName, run.names.partner),
            {FieldText(line, run.names.partner)});
        reason = QStringLiteral("ΑΝΑΘΕΣΗ ") + partner;
    } else if (kind == 22) {
        reason = QStringLiteral("ΕΚΤΕΛΕΣΗ");
        credit = amount;
    }
    TableCopy rows(run.session, kProjectRow);
    TSTable& row = rows.entry();
    rows.append();
    SetFieldText(row, kProject, FieldText(line, kProject));
    SetFieldValue(row, db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour), eventDate);
    SetFieldText(row, QStringLiteral("AITIOL"), reason);
    SetFieldText(row, QStringLiteral("ERGO_TYPOS"), FieldText(line, QStringLiteral("ERGO_TYPOS")));
    SetFieldAmount(row, QStringLiteral("X"), debit, 4);
    SetFieldAmount(row, QStringLiteral("P"), credit, 4);
    // XP and PP are written as explicit zeros, in four decimals like the two amounts above.
    SetFieldAmount(row, QStringLiteral("XP"), Amount(), 4);
    SetFieldAmount(row, QStringLiteral("PP"), Amount(), 4);
    rows.post();
}

}  // namespace zentra::erp
