/*
 * Finds the goods item of a stored security and updates it, or inserts one, then has the goods
 * tree refitted around it. The work stops early outside schema A, for a transferred or deleted
 * security and for one without a key. The item is reached only through its OV_SECUR column, so
 * that link is written once at the insert and not touched by the update.
 */
#include "erp/security_goods_mirror.h"

#include "core/context/zthread.h"
#include "erp/posting_tables.h"
#include "erp/security_records.h"
#include "erp/tree_code_triggers.h"
#include "platform/db/dialect_column_names.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/ztable.h"

namespace zentra::erp {

void MirrorSecurityAsGood(PostingRun& run, TSTable& security)
{
    const PostingNames& n = run.names;
    if (run.schema != Schema::A)
        return;
    if (Amount::FromText(FieldText(security, n.securityStatus)).units() == kSecurityTransferred * Amount::Scale)
        return;
    const TZTable* data = security.TableData;
    if (data && data->OperationMarker == u"delete")
        return;
    // The key reported by the save comes first; the record's own field is the fallback.
    const QString key = data && !data->LastKeyText.isEmpty() ? data->LastKeyText : FieldText(security, n.security);
    if (key.isEmpty())
        return;
    const QString number = FieldText(security, db::DialectColumnName(QStringLiteral("NUMBER"), run.session.SqlFlavour));
    const QString title = QStringLiteral("Security No ") + number;
    // No parent stays NULL rather than an empty text in a key column.
    const QString parent = FieldText(security, QStringLiteral("PARENT_GOOD"));
    // The placeholder and the value lists below go together: :P is in the statement only when the
    // list carries a parent.
    const QString parentValue = parent.isEmpty() ? QStringLiteral("NULL") : QStringLiteral(":P");
    const QString item =
        QueryValue(&run.session, QStringLiteral("SELECT OV_GOOD FROM OV_GOOD WHERE (OV_SECUR = :K)"), {key});
    if (IsNoKey(item)) {
        ExecuteStatement(&run.session,
                         QStringLiteral("INSERT INTO OV_GOOD (OV_SECUR, TITLE, GTYPE, IS_ITEMIZED, ITEM_SERIAL_NO, "
                                        "PARENT_GOOD) VALUES (:K, :T, 'Good / Security', '1', :N, %1)")
                             .arg(parentValue),
                         parent.isEmpty() ? QStringList{key, title, number} : QStringList{key, title, number, parent});
        // The item takes its place in the goods tree as the assets' and equipment's do.
        FitGoodsRowIntoTree(LastInsertedKey(&run.session), QString(), run.session);
        return;
    }
    // The old parent is read before the UPDATE overwrites it, since refitting the tree needs to
    // know where the item stood.
    const QString formerParent =
        QueryValue(&run.session, QStringLiteral("SELECT PARENT_GOOD FROM OV_GOOD WHERE (OV_GOOD = :G)"), {item});
    // The values follow the order of the placeholders, so the parent comes before the item's key.
    // GTYPE is set at the insert only.
    ExecuteStatement(&run.session,
                     QStringLiteral("UPDATE OV_GOOD SET TITLE = :T, IS_ITEMIZED = '1', ITEM_SERIAL_NO = :N, "
                                    "PARENT_GOOD = %1 WHERE (OV_GOOD = :G)")
                         .arg(parentValue),
                     parent.isEmpty() ? QStringList{title, number, item} : QStringList{title, number, parent, item});
    FitGoodsRowIntoTree(item, formerParent.trimmed(), run.session);
}

}  // namespace zentra::erp
