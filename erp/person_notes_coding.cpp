/*
 * Keeps two derived texts in step with their records: the notes made from a person ledger row's
 * comments, and the combined scenario and level of a coding record. Notes are rebuilt from scratch
 * at each post, found again by the table name and row key stored on them.
 */
#include "erp/person_notes_coding.h"

#include "core/context/zthread.h"
#include "erp/posting_tables.h"
#include "platform/db/dialect_column_names.h"
#include "storage/query/service_queries.h"

namespace zentra::erp {

// The old notes go first, even when the person turns out to be missing, so that row ends with
// none.
void PersonRowAfterPost(PostingRun& run, TSTable& row)
{
    const QString rowKey = FieldText(row, QStringLiteral("K_PERSON"));
    TableCopy notes(run.session, QStringLiteral("KE_PROG"));
    for (const ServiceRow& note : QueryRows(
             &run.session,
             QStringLiteral("SELECT KE_PROG FROM KE_PROG WHERE (TABLE_ID = 'K_PERSON') AND (REC_ID = :R)"), {rowKey}))
        if (notes.seekKey(note.value(QStringLiteral("KE_PROG"))))
            notes.remove();
    // A person without a name still gets the notes; a missing person gets none.
    const Record person = FirstRow(run.session, QStringLiteral("SELECT ONOMATEPONYMO FROM PERSON WHERE (PERSON = :P)"),
                                   {FieldText(row, QStringLiteral("PERSON"))});
    if (person.isEmpty())
        return;
    const QString name = person.value(QStringLiteral("ONOMATEPONYMO"));
    // COMM1 pairs with DATE1, and so on to 3; an empty comment is skipped together with its date.
    for (int n = 1; n <= 3; ++n) {
        const QString comment = FieldText(row, QStringLiteral("COMM%1").arg(n));
        if (comment.isEmpty())
            continue;
        notes.append();
        SetFieldText(notes.entry(), QStringLiteral("TABLE_ID"), QStringLiteral("K_PERSON"));
        SetFieldText(notes.entry(), QStringLiteral("REC_ID"), rowKey);
        SetFieldValue(notes.entry(), QStringLiteral("PDATE"), FieldValue(row, QStringLiteral("DATE%1").arg(n)));
        SetFieldText(notes.entry(), QStringLiteral("AITIOL"), name + QStringLiteral(" : ") + comment);
        notes.post();
    }
}

void CodingBeforePost(PostingRun& run, TSTable& coding)
{
    const QString level = FieldText(coding, db::DialectColumnName(QStringLiteral("LEVEL"), run.session.SqlFlavour));
    // The width of 2 pads but does not cut: scenario "3" and level "12" give " 3-12", while a
    // three-character level stays whole.
    SetFieldText(coding, QStringLiteral("SC_LEV"),
                 QStringLiteral("%1-%2").arg(FieldText(coding, QStringLiteral("SCENARIO")), 2).arg(level, 2));
}

}  // namespace zentra::erp
