/*
 * Turns the values of goods lines into account ledger rows. TransferGoodsLineToLedger finds the
 * goods' category, reads its two accounts for the side's kind, evaluates the event type's rules
 * and gathers the converted amounts in run.context.goodsAccounts; WriteGoodsLedgerRows later
 * drains that list, so it has to run after the lines it is to cover. The accounts and value
 * amounts also go back to the caller for its goods ledger row. The two category methods work as a
 * pair around one post, joined by a mark in the session's state, and give a new category its empty
 * account rows.
 */
#include "erp/goods_ledger_transfer.h"

#include "core/context/zthread.h"
#include "erp/account_legs.h"
#include "erp/currency_factor.h"
#include "erp/goods_schema.h"
#include "erp/partner_legs.h"
#include "erp/posting_messages.h"
#include "erp/posting_rules.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect_column_names.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/ztable.h"

namespace zentra::erp {

namespace {

bool movesValues(Schema schema, const Record& eventType)
{
    const QString value = eventType.value(GoodsNamesOf(schema).valueSwitch.toUpper()).trimmed();
    // Schema A compares the text itself, so only a bare 1 counts; the other reads a number, so
    // 1.0000 counts too.
    return schema == Schema::A ? value == u"1" : Amount::FromText(value).units() == Amount::Scale;
}

// Adds a pair of amounts, already in the side's currency, to the total of the side's
// entry and the account, making the total when it is the first.
void addToTotals(PostingRun& run, TSTable& event, const GoodsLineSide& side, const QString& account, Amount debit,
                 Amount credit)
{
    std::vector<GoodsAccountTotal>& totals = run.context.goodsAccounts;
    // A match needs both entry and account, so one account used by two company entries keeps two
    // totals.
    for (GoodsAccountTotal& total : totals)
        if (total.entry == side.entry && total.account == account) {
            total.debit += debit;
            total.credit += credit;
            return;
        }
    // The event, reason, document, date and currency are fixed by the first line that reaches the
    // total; later lines add amounts only.
    const PostingNames& n = run.names;
    GoodsAccountTotal total;
    total.entry = side.entry;
    total.account = account;
    total.eventKey = FieldText(event, n.eventKey);
    total.company = side.company;
    total.reason = side.reason;
    total.document = PartnerDocumentText(FieldText(event, QStringLiteral("CODE")),
                                         FieldText(event, db::DialectColumnName(n.number, run.session.SqlFlavour)));
    total.date = FieldValue(event, db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour));
    total.currency = side.currency;
    total.decimals = PatternDecimals(side.pattern);
    total.debit = debit;
    total.credit = credit;
    totals.push_back(std::move(total));
}

// The new-category mark of a session, between a category's before-post and its after-post.
struct NewGoodsCategory {
    bool isNew = false;
};

}  // namespace

// Any leg other than 1 gives the to side. The values stand in the order of GoodsLineSide's fields,
// so a field added or moved there has to be matched in both lists.
GoodsLineSide GoodsSideOf(const PostingContext& c, int leg)
{
    if (leg == 1)
        return {1, c.fromCompany, c.fromRecord, c.reason1, c.fromPattern, c.fromWarehouse, c.fromCurrency};
    return {2, c.toCompany, c.toRecord, c.reason2, c.toPattern, c.toWarehouse, c.toCurrency};
}

void TransferGoodsLineToLedger(PostingRun& run, TSTable& line, TSTable& event, const Record& eventType,
                               const GoodsLineSide& side, GoodsLegAccounts& accounts)
{
    const GoodsNames& g = GoodsNamesOf(run.schema);
    // Leaving here keeps the accounts and zero amounts the caller passed in.
    if (!movesValues(run.schema, eventType) || FieldAmount(line, g.postedValue) == Amount())
        return;
    const QString kind = FieldText(line, side.leg == 1 ? g.kind1 : g.kind2);
    const qint64 factor = DocCurrencyFactor(run.schema, event, side.currency, run.session);

    const QString goodsKey = FieldText(line, g.goods);
    const Record goods = RowByKey(run.context, run.session, g.goods, goodsKey);
    if (goods.isEmpty())
        RefusePosting(PostingMessage(1234, run.schema), run.session);
    // The statement's text is written once per schema: every goods line reads it.
    const auto readOf = [](Schema schema) {
        const GoodsNames& names = GoodsNamesOf(schema);
        return QStringLiteral("SELECT SLOG_L, SLOG_F FROM %1 WHERE (%2 = :C) AND (%3 = :K)")
            .arg(names.categoryAccounts, names.accountsCategory, names.accountsKind);
    };
    // The index in the call below has to match this order: A first, then G.
    static const QString kRead[] = {readOf(Schema::A), readOf(Schema::G)};
    const Record categoryAccounts =
        KeptRow(run.context, run.session, g.categoryAccounts, kRead[run.schema == Schema::A ? 0 : 1],
                {goods.value(g.category.toUpper()), kind});
    if (categoryAccounts.isEmpty())
        RefusePosting(MissingAccountingCategoryMessage(run.schema, goods.value(g.goodsCode.toUpper())), run.session);
    accounts.goodsAccount = categoryAccounts.value(QStringLiteral("SLOG_L")).trimmed();
    accounts.vatAccount = categoryAccounts.value(QStringLiteral("SLOG_F")).trimmed();

    RuleScope scope(run.engine, {&line, &event});
    const QString typeKey = eventType.value(run.names.eventType.toUpper());
    // KEL1_X: the value debit of side 1; KEF the VAT's.
    const std::array<QString, 4>& columns = g.accountRuleColumns[side.leg == 1 ? 0 : 1];
    const auto rule = [&](size_t which) {
        const QString& column = columns[which];
        return scope.evaluate(eventType.value(column), run.session, {run.names.eventType, typeKey, column});
    };
    // The rule columns come in a fixed order: value debit, value credit, VAT debit, VAT credit.
    const Amount valueDebit = rule(0), valueCredit = rule(1);
    const Amount vatDebit = rule(2), vatCredit = rule(3);
    const int decimals = PatternDecimals(side.pattern);
    // Each line is rounded before it is added, so a total is the sum of rounded amounts: at 2
    // decimals two lines of 1.0040 give 2.00, where rounding their sum would give 2.01.
    const auto converted = [&](Amount amount) { return amount.convertedBy(factor).roundedTo(decimals); };
    if (!accounts.goodsAccount.isEmpty())
        addToTotals(run, event, side, accounts.goodsAccount, converted(valueDebit), converted(valueCredit));
    // Not rounded to the side's decimals, since the goods ledger row takes these at 4, and filled
    // even when the category names no goods account.
    accounts.debit = valueDebit.convertedBy(factor);
    accounts.credit = valueCredit.convertedBy(factor);
    if (!accounts.vatAccount.isEmpty())
        addToTotals(run, event, side, accounts.vatAccount, converted(vatDebit), converted(vatCredit));
}

void WriteGoodsLedgerRows(PostingRun& run)
{
    std::vector<GoodsAccountTotal> totals;
    // The list leaves the context before the first row is written, so a post that raises does not
    // leave totals behind for a later call.
    totals.swap(run.context.goodsAccounts);
    if (totals.empty())
        return;
    const PostingNames& n = run.names;
    TableCopy ledger(run.session, n.accountLedger);
    TSTable& row = ledger.entry();
    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
    for (const GoodsAccountTotal& total : totals) {
        ledger.append();
        SetFieldText(row, n.eventKey, total.eventKey);
        SetFieldText(row, n.companyEntryKey, total.entry);
        SetFieldText(row, n.accountKey, total.account);
        SetFieldValue(row, dateColumn, total.date);
        SetFieldText(row, n.lineReason, total.reason);
        SetFieldAmount(row, n.debit, total.debit, total.decimals);
        SetFieldAmount(row, n.credit, total.credit, total.decimals);
        SetFieldText(row, n.companyKey, total.company);
        SetFieldText(row, n.currencyColumn, QString::number(total.currency));
        SetFieldText(row, n.documentText, total.document);
        SetFieldText(row, QStringLiteral("ARTH_NO"), ArticleLineText(total.eventKey, QStringLiteral("1")));
        SetFieldText(row, QStringLiteral("TYPE"), QStringLiteral("500"));
        ledger.post();
    }
}

void GoodsCategoryBeforePost(PostingRun& run, TSTable& category)
{
    // Set on each post, not only on inserts, so an edit clears a mark left by an insert that did
    // not reach its after-post. A category without a dataset counts as not new.
    run.session.State<NewGoodsCategory>().isNew =
        category.TableData && category.TableData->state() == db::Dataset::State::Insert;
}

void GoodsCategoryAfterPost(PostingRun& run, TSTable& category)
{
    NewGoodsCategory& mark = run.session.State<NewGoodsCategory>();
    if (!mark.isNew)
        return;
    // Used up before the rows are written, so neither an empty list of kinds nor a failed post
    // leaves it set.
    mark.isNew = false;
    const GoodsNames& g = GoodsNamesOf(run.schema);
    const QString categoryKey = FieldText(category, category.keyField ? category.keyField->name : g.category);
    const QList<ServiceRow> kinds =
        QueryRows(&run.session, QStringLiteral("SELECT %1 FROM %1 ORDER BY %1").arg(g.kind));
    if (kinds.isEmpty())
        return;
    TableCopy accounts(run.session, g.categoryAccounts);
    for (const ServiceRow& kind : kinds) {
        accounts.append();
        SetFieldText(accounts.entry(), g.accountsCategory, categoryKey);
        SetFieldText(accounts.entry(), g.accountsKind, kind.value(g.kind.toUpper()));
        accounts.post();
    }
}

}  // namespace zentra::erp
