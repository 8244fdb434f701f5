/*
 * Spreads a goods line over the numbers of its goods' assortment. AssortmentNumbersOf follows the
 * line's unit to the goods' assortment and on to its numbers, and refuses the posting when the
 * unit asks for an assortment that cannot be found or is empty. The caller then makes one ledger
 * row per number and cuts each amount with AssortmentShare; an empty list means one undivided row.
 */
#include "erp/goods_assortments.h"

#include "erp/goods_schema.h"
#include "erp/posting_messages.h"
#include "storage/query/service_queries.h"

namespace zentra::erp {

QString MissingAssortmentMessage(const QString& goodsText, const QString& assortment)
{
    return QStringLiteral(
               "The goods (%1) are counted in an assortment unit, but their assortment (%2) does not exist !")
        .arg(goodsText, assortment);
}

QString EmptyAssortmentMessage(const QString& goodsText, const QString& assortment)
{
    return QStringLiteral("The assortment (%1) of the goods (%2) has no numbers !").arg(assortment, goodsText);
}

QStringList AssortmentNumbersOf(PostingRun& run, TSTable& line, const Record& goods)
{
    const GoodsNames& g = GoodsNamesOf(run.schema);
    // Asked once per saved set: every goods line asks.
    std::optional<bool>& assortments = run.context.unitsHaveAssortments;
    // Outside a saved set the kept answer is not relied on and the schema is asked again.
    if (!assortments || !run.context.inSavedSet)
        assortments = SchemaHasColumn(run.session, g.unit, QStringLiteral("SORTIMENTO_FLAG"));
    if (!*assortments)
        return {};
    // Cut to a whole number, so a unit stored as 3.0000 is looked up as 3.
    const QString unitKey = QString::number(Amount::FromText(FieldText(line, g.unitColumn)).units() / Amount::Scale);
    const Record unit = RowByKey(run.context, run.session, g.unit, unitKey);
    if (unit.value(QStringLiteral("SORTIMENTO_FLAG")).trimmed() != u"1")
        return {};
    const QString goodsText = goods.value(g.goodsText.toUpper());
    const QString assortment = goods.value(QStringLiteral("SORTIMENTO")).trimmed();
    // TEMAXIA (the assortment's pieces) takes no part: the line's quantities are spread
    // equally over the numbers, so the rows add up to what the line moves.
    if (!SchemaHasColumn(run.session, QStringLiteral("SORTIMENTO"))
        || RowByKey(run.context, run.session, QStringLiteral("SORTIMENTO"), assortment).isEmpty())
        RefusePosting(MissingAssortmentMessage(goodsText, assortment), run.session);
    QStringList numbers;
    if (SchemaHasColumn(run.session, QStringLiteral("SORTIMENTO_NUM"), QStringLiteral("SORTIMENTO")))
        for (const ServiceRow& row :
             QueryRows(&run.session,
                       QStringLiteral("SELECT SORTIMENTO_NUM FROM SORTIMENTO_NUM WHERE (SORTIMENTO = :S) "
                                      "ORDER BY SORTIMENTO_NUM"),
                       {assortment}))
            numbers << row.value(QStringLiteral("SORTIMENTO_NUM"));
    if (numbers.isEmpty())
        RefusePosting(EmptyAssortmentMessage(goodsText, assortment), run.session);
    return numbers;
}

Amount AssortmentShare(Amount total, int parts, int index, qint64 step)
{
    // The division cuts towards zero, and neither parts nor step may be 0. 10.0000 is 100000
    // units: over 3 parts with step 100, each is 1000 / 3 * 100 = 33300, giving 3.33, 3.33 and
    // 3.34 on the last.
    const qint64 each = total.units() / step / parts * step;
    return index < parts - 1 ? Amount::FromUnits(each) : total - Amount::FromUnits(each * (parts - 1));
}

}  // namespace zentra::erp
