/*
 * Posts goods lines into the goods ledger. PrepareGoodsLineAmounts fills the posted amounts and
 * the kinds on the line, which the later steps read, so it has to come before PostGoodsLine.
 * PostGoodsLine finds the event and its type and goes through both sides: a side may first add to
 * the account totals, which replaces its accounts, and then postLeg evaluates the type's rule
 * texts and writes the side's rows. A line with a coefficient takes a shorter path that moves its
 * quantity only. Answers shared by the lines of one saved set are kept in run.context.
 */
#include "erp/goods_lines.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/currency_factor.h"
#include "erp/goods_assortments.h"
#include "erp/goods_ledger_transfer.h"
#include "erp/goods_schema.h"
#include "erp/goods_serial_numbers.h"
#include "erp/posting_messages.h"
#include "erp/posting_rules.h"
#include "erp/posting_tables.h"
#include "erp/unit_migration.h"
#include "platform/base/day_number.h"
#include "platform/db/dialect_column_names.h"
#include "storage/schema/schema_model.h"

#include <QHash>
#include <QRegularExpression>

#include <array>

namespace zentra::erp {

namespace {

// The fraction is cut, not rounded: 2.9 gives 2 and 0.5 gives 0, which for a unit, a coefficient
// or a kind means not set.
int wholeNumber(const QString& text)
{
    return int(Amount::FromText(text).units() / Amount::Scale);
}

Record rowByKey(PostingRun& run, const QString& table, const QString& key)
{
    return RowByKey(run.context, run.session, table, key);
}

// The installation registered as VARDEN keeps its projects off the goods lines and rows.
bool atVarden(const PostingRun& run)
{
    return run.session.Application && run.session.Application->RegistryKeyName == u"VARDEN";
}

bool switchOn(Schema schema, const Record& type, const QString& column, bool text)
{
    const QString value = type.value(column.toUpper()).trimmed();
    return text && schema == Schema::A ? value == u"1" : wholeNumber(value) == 1;
}

// The presence of the codes table in the application's schema decides; without an application or a
// schema the answer is no. It is kept within a saved set only and asked afresh outside one.
bool goodsKeptByCodes(PostingRun& run)
{
    const auto ask = [&run] {
        const TZServer* application = run.session.Application;
        return application && application->Schema
               && application->Schema->FindTable(GoodsNamesOf(run.schema).goodsCodes);
    };
    if (!run.context.inSavedSet)
        return ask();
    if (!run.context.goodsKeptByCodes)
        run.context.goodsKeptByCodes = ask();
    return *run.context.goodsKeptByCodes;
}

// The ratio of the line's unit to the goods' main unit, in ten-thousandths.
qint64 unitRatio(PostingRun& run, TSTable& line, const Record& goods)
{
    const GoodsNames& g = GoodsNamesOf(run.schema);
    const int unit = wholeNumber(FieldText(line, g.unitColumn));
    // Unit 0 is refused first, because goods without a main unit would otherwise match it below
    // and count one to one.
    if (unit == 0)
        RefusePosting(PostingMessage(1202, run.schema).arg(goods.value(g.goodsText.toUpper())), run.session);
    // Goods kept by their own codes carry their unit on the code: any unit counts as one.
    if (goodsKeptByCodes(run))
        return Amount::Scale;
    if (wholeNumber(goods.value(g.mainUnit.toUpper())) == unit)
        return Amount::Scale;
    if (run.schema == Schema::G) {
        // The first of the three other units that matches gives the ratio: with the line's unit in
        // MON_MET_3 and 12 in MM_3, the result is 120000.
        for (int other = 2; other <= 4; ++other)
            if (wholeNumber(goods.value(QStringLiteral("MON_MET_%1").arg(other))) == unit)
                return Amount::FromText(goods.value(QStringLiteral("MM_%1").arg(other))).units();
    } else if (SchemaHasColumn(run.session, QStringLiteral("OV_GOOD_UNITMEAS"), QStringLiteral("RELAT"))) {
        // Schema A keeps a goods item's other units with their relations: a line in one of
        // them is counted in the main unit as the unit relation converts it.
        const QString goodsKey = goods.value(g.goods.toUpper());
        const double lineRelation = GoodsUnitRelation(run.session, goodsKey, QString::number(unit));
        const double mainRelation = GoodsUnitRelation(run.session, goodsKey, goods.value(g.mainUnit.toUpper()));
        // A relation of 0 on either side gives no ratio and falls through to the refusal, which
        // also keeps the division from dividing by 0. Relations of 12 for the main unit and 1 for
        // the line's give 120000.
        if (lineRelation != 0 && mainRelation != 0)
            return Amount::FromDouble(mainRelation / lineRelation).units();
    }
    // Has to leave by raising: no value is returned after it.
    RefusePosting(PostingMessage(1203, run.schema).arg(goods.value(g.goodsTitle.toUpper())), run.session);
}

double quantityIn(Amount quantity, qint64 ratio)
{
    // Both factors are in ten-thousandths, hence 1e8: a quantity of 2 (20000) at a ratio of 12
    // (120000) gives 24. The result is a double and is not cut to four decimals.
    return double(quantity.units()) * double(ratio) / 1e8;
}

// Whether a date column's value is a day: a date read is a QDateTime, which converts to
// no number; day 0 (or none) means the column was left empty.
bool isDay(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return daynum::fromDateTime(value.toDateTime()) > 0;
    return value.toDouble() > 0;
}

// The columns every goods-ledger row takes from its line and event.
void fillCommon(PostingRun& run, TSTable& row, TSTable& line, TSTable& event, const QString& warehouse,
                const QString& reason)
{
    const PostingNames& n = run.names;
    const GoodsNames& g = GoodsNamesOf(run.schema);
    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
    SetFieldText(row, g.warehouse, warehouse);
    SetFieldText(row, g.goods, FieldText(line, g.goods));
    SetFieldValue(row, dateColumn, FieldValue(event, dateColumn));
    // Spaces are taken out of the code only: code "A 1" and number 27 give A127.
    SetFieldText(row, n.documentText,
                 QString(FieldText(event, QStringLiteral("CODE"))).remove(u' ')
                     + FieldText(event, db::DialectColumnName(n.number, run.session.SqlFlavour)));
    SetFieldText(row, n.lineReason, reason);
    SetFieldText(row, QStringLiteral("TYPE"), QStringLiteral("1"));
    SetFieldText(row, QStringLiteral("CREAT"), FieldText(line, line.keyField ? line.keyField->name : g.line));
    SetFieldText(row, n.eventKey, FieldText(event, n.eventKey));
    const QVariant lineDate = FieldValue(line, QStringLiteral("DATE1"));
    // An empty DATE1 on the line falls back to the event's delivery date; DATE2 is copied as it
    // is, even when empty.
    SetFieldValue(row, QStringLiteral("DATE1"), isDay(lineDate) ? lineDate : FieldValue(event, g.deliveryDate));
    SetFieldValue(row, QStringLiteral("DATE2"), FieldValue(line, QStringLiteral("DATE2")));
    SetFieldText(row, QStringLiteral("CR_EID_C"), FieldText(line, QStringLiteral("CR_EID_C")));
}

// A line with a coefficient moves its quantity alone, the same in either leg.
void postCoefficientRow(PostingRun& run, TableCopy& ledger, TSTable& line, TSTable& event, const GoodsLineSide& side,
                        int coefficient, qint64 ratio)
{
    const GoodsNames& g = GoodsNamesOf(run.schema);
    TSTable& row = ledger.entry();
    ledger.append();
    fillCommon(run, row, line, event, QString::number(wholeNumber(FieldText(line, g.warehouse))), side.reason);
    const Amount quantity = FieldAmount(line, g.quantity);
    const bool first = quantity > Amount();
    // The second quantity moves only when the first is 0 or negative. A positive first quantity
    // goes to rule column 4 for coefficient 1 and 5 for -1; the second quantity goes to 6 and 7.
    const Amount moved = first ? quantity : FieldAmount(line, g.quantity2);
    // Rules 4/5 are the quantities, 6/7 the second pair.
    const size_t column = (first ? 4 : 6) + (coefficient == 1 ? 0 : 1);
    if (coefficient == 1 || coefficient == -1)
        SetFieldValue(row, g.rules[column].ledgerColumn, quantityIn(moved, ratio));
    ledger.post();
}

// The second-quantity rule is the quantity's rule over the second quantity column.
QString overSecondQuantity(const QString& rule, const GoodsNames& g)
{
    if (!rule.contains(g.quantity))
        return rule;
    // Made once per thread, rule and names: every goods line asks for it, over the few
    // rules of its event types.
    thread_local QHash<QString, QRegularExpression> words;
    thread_local QHash<QString, QString> made;
    // The separator keeps two different combinations of rule and names from running together into
    // one key.
    const QString key = rule + QChar(0x1F) + g.quantity + QChar(0x1F) + g.quantity2;
    if (const auto found = made.constFind(key); found != made.constEnd())
        return *found;
    auto word = words.constFind(g.quantity);
    // Whole words only: with the names QTY and QTY2, "QTY + 1" becomes "QTY2 + 1" while QTY_OLD
    // stays.
    if (word == words.constEnd())
        word = words.insert(g.quantity, QRegularExpression(QStringLiteral("\\b%1\\b").arg(g.quantity)));
    QString text = rule;
    text.replace(*word, g.quantity2);
    constexpr qsizetype kKeptRules = 256;
    if (made.size() >= kKeptRules)
        made.clear();
    made.insert(key, text);
    return text;
}

// Works in two passes: the rules are evaluated first, then one row, or one per assortment number,
// is filled from the results. That keeps each rule to a single evaluation however many rows are
// written.
void postLeg(PostingRun& run, TableCopy& ledger, TSTable& line, TSTable& event, const Record& type,
             const GoodsLineSide& side, const GoodsLegAccounts& accounts)
{
    const PostingNames& n = run.names;
    const GoodsNames& g = GoodsNamesOf(run.schema);
    const QString goodsKey = FieldText(line, g.goods);
    const Record goods = rowByKey(run, g.goods, goodsKey);
    if (goods.isEmpty())
        RefusePosting(PostingMessage(1201, run.schema).arg(goodsKey), run.session);
    const qint64 ratio = unitRatio(run, line, goods);
    if (const int coefficient = wholeNumber(FieldText(line, g.coefficient)); coefficient != 0) {
        postCoefficientRow(run, ledger, line, event, side, coefficient, ratio);
        return;
    }

    const qint64 factor = DocCurrencyFactor(run.schema, event, side.currency, run.session);
    const bool values = switchOn(run.schema, type, g.valueSwitch, true);
    const bool moves = switchOn(run.schema, type, g.quantitySwitch, false);
    RuleScope scope(run.engine, {&line, &event});
    const QString typeKey = type.value(n.eventType.toUpper());
    // Starts at 0, so a rule that is gated off or has no text still writes a 0 into its ledger
    // column.
    std::array<Amount, 14> results{};
    for (size_t i = 0; i < g.rules.size(); ++i) {
        const GoodsRuleColumn& rule = g.rules[i];
        const bool gateOpen =
            rule.gate == GoodsRuleColumn::Gate::Always || (rule.gate == GoodsRuleColumn::Gate::Values ? values : moves);
        const QString& column = rule.typeColumns[side.leg == 1 ? 0 : 1];
        QString text = type.value(column).trimmed();
        if (!gateOpen || text.isEmpty())
            continue;
        if (rule.kind == GoodsRuleColumn::Kind::SecondQuantity)
            text = overSecondQuantity(text, g);
        bool isNumber = true;
        results[i] = scope.evaluate(text, run.session, {n.eventType, typeKey, column}, &isNumber);
        // A rule that gives no number takes the result of another, which has to stand earlier in
        // the list: a later one is still 0 here.
        if (!isNumber && rule.fallback >= 0)
            results[i] = results[size_t(rule.fallback)];
    }
    if (values && run.schema == Schema::A)
        run.context.invoicingMark = 1;

    // A line in an assortment unit gives one row per number of the goods' assortment,
    // every amount split equally in whole steps of its decimals, the remainder on the last.
    const QStringList numbers = AssortmentNumbersOf(run, line, goods);
    const int parts = numbers.isEmpty() ? 1 : int(numbers.size());
    const int decimals = PatternDecimals(side.pattern);
    qint64 valueStep = 1;  // one unit of the side currency's last decimal, in ten-thousandths
    // With 2 decimals the loop runs for 2 and 3, giving a step of 100, which is 0.01; with 4 it
    // does not run.
    for (int d = decimals; d < 4; ++d)
        valueStep *= 10;
    const auto share = [&](Amount total, int part, qint64 step) {
        return parts == 1 ? total : AssortmentShare(total, parts, part, step);
    };
    const int lineWarehouse = wholeNumber(FieldText(line, g.warehouse));
    for (int part = 0; part < parts; ++part) {
        TSTable& row = ledger.entry();
        ledger.append();
        // On the from side a warehouse on the line wins over the event's; the to side ignores the
        // line's.
        fillCommon(run, row, line, event,
                   side.leg == 1 && lineWarehouse >= 1 ? QString::number(lineWarehouse) : side.warehouse, side.reason);
        SetFieldText(row, QStringLiteral("KG"), FieldText(line, QStringLiteral("KG")));
        if (!numbers.isEmpty())
            SetFieldText(row, QStringLiteral("SORTIMENTO_NUM"), numbers[part]);
        for (size_t i = 0; i < g.rules.size(); ++i) {
            const GoodsRuleColumn& rule = g.rules[i];
            switch (rule.kind) {
            case GoodsRuleColumn::Kind::Value:
                // Converted and rounded before it is split, so the rows of all numbers add up to
                // the rounded amount.
                SetFieldAmount(row, rule.ledgerColumn,
                               share(results[i].convertedBy(factor).roundedTo(decimals), part, valueStep), decimals);
                break;
            case GoodsRuleColumn::Kind::Quantity:
                // A split quantity is first counted in the main unit to ten-thousandths.
                SetFieldValue(row, rule.ledgerColumn,
                              parts == 1 ? quantityIn(results[i], ratio)
                                         : share(Amount::FromUnits(DivideHalfEven(__int128(results[i].units()) * ratio,
                                                                                  Amount::Scale)),
                                                 part, 1)
                                               .toDouble());
                break;
            case GoodsRuleColumn::Kind::SecondQuantity:
                SetFieldValue(row, rule.ledgerColumn, share(results[i], part, 1).toDouble());
                break;
            }
        }
        // Zero unless the transfer filled them for this side. When the row is split, the parts go
        // in whole steps of the currency's last decimal and the last part takes what is left,
        // finer digits included.
        SetFieldAmount(row, g.accountDebit, share(accounts.debit, part, valueStep), 4);
        SetFieldAmount(row, g.accountCredit, share(accounts.credit, part, valueStep), 4);
        SetFieldText(row, QStringLiteral("UNIT"), QStringLiteral("0"));
        SetFieldText(row, n.currencyColumn, QString::number(side.currency));
        SetFieldText(row, QStringLiteral("LOG_EMP"), accounts.goodsAccount);
        SetFieldText(row, QStringLiteral("LOG_FPA"), accounts.vatAccount);
        if (run.schema == Schema::G && !atVarden(run))
            SetFieldText(row, QStringLiteral("ERGO"), FieldText(line, QStringLiteral("ERGO")));
        SetFieldText(row, QStringLiteral("EVENT0"),
                     QString::number(wholeNumber(FieldText(line, QStringLiteral("EVENT0")))));
        const QString series = run.schema == Schema::G ? QStringLiteral("EIDH0_SEIR") : QStringLiteral("OV_GOOD_SEIR");
        SetFieldText(row, series, QString::number(wholeNumber(FieldText(line, series))));
        ledger.post();
    }
    if (run.schema == Schema::A && (results[6] > Amount() || results[7] > Amount()))
        run.context.orderingMark = 1;
}

}  // namespace

void PrepareGoodsLineAmounts(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    const GoodsNames& g = GoodsNamesOf(run.schema);
    // A missing event or type is not refused here: the records stay empty, no kind is filled in,
    // and PostGoodsLine raises for it.
    const Record event = rowByKey(run, n.event, FieldText(line, n.eventKey));
    const Record type =
        event.isEmpty() ? Record() : rowByKey(run, n.eventType, event.value(n.eventTypeColumn.toUpper()));
    if (run.schema == Schema::G && !atVarden(run) && wholeNumber(event.value(QStringLiteral("ERGO"))) > 0)
        SetFieldText(line, QStringLiteral("ERGO"), event.value(QStringLiteral("ERGO")));
    // What is posted carries the decimals of the event's currency.
    const int decimals = run.context.eventPattern.isEmpty() ? 4 : PatternDecimals(run.context.eventPattern);
    // The amounts go into the posted columns only; the line's own value and VAT stay as entered.
    // Without a currency pattern 4 decimals are kept.
    SetFieldAmount(line, g.postedValue, FieldAmount(line, g.value), decimals);
    SetFieldAmount(line, g.postedVat, FieldAmount(line, g.vat), decimals);
    for (const QString& kind : {g.kind1, g.kind2})
        if (wholeNumber(FieldText(line, kind)) == 0 && !type.value(kind.toUpper()).isEmpty())
            SetFieldText(line, kind, type.value(kind.toUpper()));
}

void PostGoodsLine(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    const GoodsNames& g = GoodsNamesOf(run.schema);
    // Comes before the event is looked at, so it also runs for a line whose event is marked TMP
    // and posts no rows.
    RebuildChangedSerialNumbers(run, line);
    // Declared ahead of both references, since a copy that is not shared has to live until the
    // last row is posted.
    std::unique_ptr<TableCopy> ownEvents, ownLedger;
    TableCopy& events = SharedCopy(run.context, run.session, n.event, ownEvents);
    if (!events.seekKey(FieldText(line, n.eventKey)))
        RefusePosting(PostingMessage(1022, run.schema), run.session);
    TSTable& event = events.entry();
    if (FieldText(event, QStringLiteral("TMP")) == u"1")
        return;
    const Record type = rowByKey(run, n.eventType, FieldText(event, n.eventTypeColumn));
    if (type.isEmpty())
        RefusePosting(PostingMessage(1023, run.schema), run.session);

    const PostingContext& c = run.context;
    // A line with -1 in GENLOG stays out of the accounts even when the account switch is on.
    const bool transfers = c.accountSwitch && wholeNumber(FieldText(line, QStringLiteral("GENLOG"))) != -1;
    TableCopy& ledger = SharedCopy(run.context, run.session, g.ledger, ownLedger);
    for (const int leg : {1, 2}) {
        const GoodsLineSide side = GoodsSideOf(c, leg);
        // Built anew for each side, so the category accounts put in for the from side do not carry
        // over to the to side.
        GoodsLegAccounts accounts{
            FieldText(line, QStringLiteral("LOG_EMP")), FieldText(line, QStringLiteral("LOG_FPA")), {}, {}};
        // Has to run before postLeg, which writes the accounts it puts in. It asks for a company,
        // not a warehouse, so a side can reach the account totals without a goods ledger row.
        if (transfers && !side.company.isEmpty())
            TransferGoodsLineToLedger(run, line, event, type, side, accounts);
        // Leg 1 leaves from the event's or the line's own warehouse; leg 2 arrives only in
        // the event's to-warehouse (schema G takes "0" for none, A as a warehouse).
        const bool posts = leg == 1 ? !side.warehouse.isEmpty() || wholeNumber(FieldText(line, g.warehouse)) >= 1
                                    : (run.schema == Schema::G ? !IsNoKey(side.warehouse) : !side.warehouse.isEmpty());
        if (posts)
            postLeg(run, ledger, line, event, type, side, accounts);
    }
}

}  // namespace zentra::erp
