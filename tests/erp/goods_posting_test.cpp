// Goods invoices saved through the server's form save, in either schema: each goods line
// takes its goods out of stock in the goods ledger and posts its value and VAT through its
// goods' accounting category, lines of one account giving one ledger row; a re-save
// replaces and a delete removes what the lines posted; a line the books cannot post
// refuses the whole save; schema G's new goods categories get their account rows.

#include "core/context/zthread.h"
#include "erp/goods_ledger_transfer.h"
#include "erp/goods_schema.h"
#include "erp/posting_context.h"
#include "erp/posting_messages.h"
#include "erp/posting_tables.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class GoodsPostingTest : public PostingFixture, public testing::WithParamInterface<erp::Schema> {
protected:
    GoodsPostingTest() { schemaKind = GetParam(); }

    const erp::GoodsNames& goods() const { return erp::GoodsNamesOf(schemaKind); }

    FormSaveReply saveGoods(int mode, const QString& key, const QList<GoodsLine>& lines, Invoice invoice = {})
    {
        return saveRequest(GoodsInvoiceRequest(schemaKind, mode, key, std::move(invoice), lines));
    }

    // Account, debit, credit and type of the event's account rows (the secondary legs'
    // rows aside: secondary_legs_test.cpp).
    QStringList accountRows(const QString& event)
    {
        const erp::PostingNames& n = names();
        return rows(QStringLiteral("SELECT %1, %2, %3, TYPE FROM %4 WHERE %5 = %6 AND COALESCE(TYPE, '') <> '600' "
                                   "ORDER BY TYPE, %1")
                        .arg(n.accountKey, n.debit, n.credit, n.accountLedger, n.eventKey)
                        .arg(event.toLongLong()));
    }

    // Warehouse, goods, credit value, credit quantity, goods account, account credit.
    QStringList goodsRows(const QString& event)
    {
        const erp::GoodsNames& g = goods();
        return rows(QStringLiteral("SELECT %1, %2, %3, %4, LOG_EMP, %5 FROM %6 WHERE %7 = %8 ORDER BY %2, %3")
                        .arg(g.warehouse, g.goods, g.rules[1].ledgerColumn, g.rules[5].ledgerColumn, g.accountCredit,
                             g.ledger, names().eventKey)
                        .arg(event.toLongLong()));
    }

    QString goodsTable() const { return goods().ledger; }
};

TEST_P(GoodsPostingTest, LinesOfOneAccountGiveOneLedgerRowAndEachLineItsStockRow)
{
    GoodsLine widgets{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("300"), QStringLiteral("72")};
    GoodsLine more{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("200.50"), QStringLiteral("48.12")};
    GoodsLine advice{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("0")};
    const FormSaveReply reply = saveGoods(2, QString(), {widgets, more, advice});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();

    // The customer's total against sales and VAT summed over both widget lines, and the
    // advice's category account, which keeps no VAT.
    EXPECT_EQ(accountRows(reply.key),
              (QStringList{"30.00.200|670.62|0|", "54.00|0|120.12|500", "70.00|0|500.5|500", "73.00|0|50|500"}));
    EXPECT_EQ(goodsRows(reply.key),
              (QStringList{"1|1|200.5|2|70.00|200.5", "1|1|300|3|70.00|300", "1|2|50|1|73.00|50"}));
}

TEST_P(GoodsPostingTest, AResaveReplacesTheLinesPostingsAndADeleteRemovesThem)
{
    const FormSaveReply first = saveGoods(2, QString(), {GoodsLine{}, GoodsLine{}});
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    const QStringList accounts = accountRows(first.key);
    const QStringList stock = goodsRows(first.key);
    ASSERT_EQ(accounts.size(), 3);

    // The form sends its stored lines again with their keys: the same rows, not twice.
    QList<GoodsLine> stored;
    for (const QString& key : rows(QStringLiteral("SELECT %1 FROM %1 ORDER BY %1").arg(goods().line))) {
        GoodsLine line;
        line.key = key;
        stored << line;
    }
    ASSERT_TRUE(saveGoods(1, first.key, stored).ok);
    EXPECT_EQ(accountRows(first.key), accounts);
    EXPECT_EQ(goodsRows(first.key), stock);

    stored[1].value = QStringLiteral("40");
    stored[1].vat = QStringLiteral("9.60");
    ASSERT_TRUE(saveGoods(1, first.key, stored).ok);
    EXPECT_EQ(accountRows(first.key), (QStringList{"30.00.200|173.6|0|", "54.00|0|33.6|500", "70.00|0|140|500"}));

    ASSERT_TRUE(saveGoods(3, first.key, stored).ok);
    for (const QString& table : {names().accountLedger, goodsTable()})
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), "0") << table.toStdString();
}

TEST_P(GoodsPostingTest, ALineTheBooksCannotPostRefusesTheWholeSave)
{
    ASSERT_TRUE(saveGoods(2, QString(), {GoodsLine{}}).ok);
    const QStringList before = books() + rows(QStringLiteral("SELECT * FROM %1").arg(goodsTable()));
    struct Case {
        const char* what;
        GoodsLine line;
        QString message;
    };
    const Case cases[] = {
        {"unknown goods", {QStringLiteral("99")}, erp::PostingMessage(1234, schemaKind)},
        {"category without accounts",
         {QStringLiteral("3")},
         erp::MissingAccountingCategoryMessage(schemaKind, QStringLiteral("L1"))},
        {"no unit",
         {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("24"), QStringLiteral("1"),
          QStringLiteral("0")},
         erp::PostingMessage(1202, schemaKind).arg(QStringLiteral("Widget"))},
        {"a unit not of the goods",
         {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("24"), QStringLiteral("1"),
          QStringLiteral("7")},
         erp::PostingMessage(1203, schemaKind).arg(QStringLiteral("Widget"))},
    };
    for (const Case& c : cases) {
        const FormSaveReply reply = saveGoods(2, QString(), {GoodsLine{}, c.line});
        EXPECT_FALSE(reply.ok) << c.what;
        EXPECT_EQ(reply.error, c.message) << c.what;
        EXPECT_EQ(books() + rows(QStringLiteral("SELECT * FROM %1").arg(goodsTable())), before) << c.what;
    }
}

TEST_P(GoodsPostingTest, QuantitiesAreCountedInTheGoodsMainUnit)
{
    // The widgets also come in boxes of 12 (unit 2): schema G by the goods' own columns,
    // schema A by the relations of its units.
    GoodsLine boxes{QStringLiteral("1"),  QStringLiteral("2"), QStringLiteral("100"),
                    QStringLiteral("24"), QStringLiteral("1"), QStringLiteral("2")};
    const FormSaveReply reply = saveGoods(2, QString(), {boxes});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(goodsRows(reply.key), QStringList{"1|1|100|24|70.00|100"});

    // A unit the goods have no relation for is refused, naming the goods.
    if (schemaKind == erp::Schema::A) {
        exec(QStringLiteral("INSERT INTO OV_UNITMEAS (OV_UNITMEAS, CODE) VALUES (3, 'KG')"));
        boxes.unit = QStringLiteral("3");
        EXPECT_EQ(saveGoods(2, QString(), {boxes}).error,
                  erp::PostingMessage(1203, schemaKind).arg(QStringLiteral("Widget")));
        // So is a unit with a relation when the goods' main unit has none.
        exec(QStringLiteral("DELETE FROM OV_GOOD_UNITMEAS WHERE OV_UNITMEAS = 1"));
        boxes.unit = QStringLiteral("2");
        EXPECT_EQ(saveGoods(2, QString(), {boxes}).error,
                  erp::PostingMessage(1203, schemaKind).arg(QStringLiteral("Widget")));
    } else {
        // Schema G's goods keep three other units: the last of them counts as well.
        exec(QStringLiteral("UPDATE %1 SET MON_MET_4 = 4, MM_4 = 480 WHERE %1 = 1").arg(goods().goods));
        boxes.unit = QStringLiteral("4");
        const FormSaveReply pallets = saveGoods(2, QString(), {boxes});
        ASSERT_TRUE(pallets.ok) << pallets.error.toStdString();
        EXPECT_EQ(goodsRows(pallets.key), QStringList{"1|1|100|960|70.00|100"});
    }
}

TEST_P(GoodsPostingTest, TheEventsProjectGoesOnTheLineAndItsStockRowButAtVarden)
{
    if (schemaKind == erp::Schema::A)
        GTEST_SKIP() << "schema A keeps no projects on goods lines";
    struct Case {
        const char* registryKeyName;
        QString project;
    } const cases[] = {{"ORVO", "6"}, {"VARDEN", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registryKeyName);
        server->RegistryKeyName = QLatin1String(c.registryKeyName);
        FormSaveRequest request = GoodsInvoiceRequest(schemaKind, 2, QString(), Invoice{}, {GoodsLine{}});
        request.tables[0].fields << QStringLiteral("ERGO");
        request.tables[0].rows[0] << QStringLiteral("6");
        const FormSaveReply reply = saveRequest(request);
        ASSERT_TRUE(reply.ok) << reply.error.toStdString();
        const QString ofEvent = QStringLiteral(" WHERE EVENT = %1").arg(reply.key);
        EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(ERGO, '') FROM KE_EID") + ofEvent), c.project);
        EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(ERGO, '') FROM K_EIDH") + ofEvent), c.project);
    }
}

TEST_P(GoodsPostingTest, ALineOfNoValuePostsItsStockButNoAccountRow)
{
    GoodsLine gift{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")};
    const FormSaveReply reply = saveGoods(2, QString(), {gift});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(accountRows(reply.key), QStringList{"30.00.200|0|0|"});
    // The line's own (empty) accounts stay, and no account amount.
    EXPECT_EQ(goodsRows(reply.key), QStringList{"1|1|0|1||0"});
}

TEST_P(GoodsPostingTest, ANewGoodsCategoryOfSchemaGGetsOneAccountRowPerKind)
{
    const erp::GoodsNames& g = goods();
    const auto categoryRows = [&] {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(g.categoryAccounts)).toInt();
    };
    const int before = categoryRows();
    FormSaveRequest request;
    request.mode = 2;
    request.tables << FormSaveTable{g.category, QString(), {QStringLiteral("DESCR")}, {{QStringLiteral("Tools")}}};
    const FormSaveReply made = saveRequest(request);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    const int expected = schemaKind == erp::Schema::G ? 2 : 0;
    EXPECT_EQ(categoryRows(), before + expected);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                        .arg(g.categoryAccounts, g.accountsCategory, made.key)),
              QString::number(expected));

    request.mode = 1;
    request.masterKey = made.key;
    request.tables[0].rows = {{QStringLiteral("Tools and parts")}};
    ASSERT_TRUE(saveRequest(request).ok);
    EXPECT_EQ(categoryRows(), before + expected);
}

// A second goods table of the same save writes only what its own lines added: the totals
// are emptied once written, so the first table's rows are not written twice.
TEST_P(GoodsPostingTest, ASecondGoodsTableOfTheSaveWritesOnlyItsOwnTotals)
{
    GoodsLine widgets{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("24")};
    GoodsLine advice{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("0")};
    FormSaveRequest request = GoodsInvoiceRequest(schemaKind, 2, QString(), Invoice(), {widgets, advice});
    FormSaveTable second = request.tables.last();
    request.tables.last().rows.removeLast();
    second.rows.removeFirst();
    request.tables << second;
    const FormSaveReply reply = saveRequest(request);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(accountRows(reply.key),
              (QStringList{"30.00.200|174|0|", "54.00|0|24|500", "70.00|0|100|500", "73.00|0|50|500"}));
}

// The totals hold as many accounts as the lines name: 25 goods of 25 categories, each
// with its own sales account, post 25 rows.
TEST_P(GoodsPostingTest, TheTotalsHoldAsManyAccountsAsTheLinesNeed)
{
    const erp::PostingNames& n = names();
    const erp::GoodsNames& g = goods();
    const bool isG = schemaKind == erp::Schema::G;
    QList<GoodsLine> lines;
    QStringList expected{"30.00.200|100|0|"};
    for (int i = 10; i < 35; ++i) {
        const QString key = QString::number(i), account = QStringLiteral("71.%1").arg(i);
        exec(QStringLiteral("INSERT INTO %1 (%1, CODE, DESCR, %2) VALUES ('%3', '%3', 'Sales', '1')")
                 .arg(n.account, n.accountMovable, account));
        exec(QStringLiteral("INSERT INTO %1 (%1, DESCR) VALUES (%2, 'Category')").arg(g.category, key));
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, SLOG_L, SLOG_F) VALUES (%4, 1, '%5', '')")
                 .arg(g.categoryAccounts, g.accountsCategory, g.accountsKind, key, account));
        const QString extras = isG ? QStringLiteral("MON_MET_2, MM_2") : g.goodsTitle;
        const QString extraValues = isG ? QStringLiteral("0, 0") : QStringLiteral("'Goods'");
        exec(QStringLiteral("INSERT INTO %1 (%1, %2, %3, %4, %5, %6) VALUES (%7, 'G%7', 'Goods', %7, 1, %8)")
                 .arg(g.goods, g.goodsCode, g.goodsText, g.category, g.mainUnit, extras, key, extraValues));
        lines << GoodsLine{key, QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("0")};
        expected << account + QStringLiteral("|0|4|500");
    }
    const FormSaveReply reply = saveGoods(2, QString(), lines);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(accountRows(reply.key), expected);
}

// Totals are kept per company entry and account: the same account reached from two
// entries of the event keeps two totals, each with its entry, and lines of one entry
// and account add up.
TEST_P(GoodsPostingTest, TotalsAreKeptPerCompanyEntryAndAccount)
{
    const FormSaveReply saved = saveGoods(2, QString(), {GoodsLine{}});
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    const erp::PostingNames& n = names();
    erp::PostingContext& context = erp::OpenPostingContext(*ctx);
    struct Close {
        TZThread& session;
        ~Close() { erp::ClosePostingContext(session); }
    } close{*ctx};
    context.fromCompany = QStringLiteral("1");
    context.fromCurrency = 1;
    erp::TableCopy lines(*ctx, goods().line);
    ASSERT_TRUE(lines.seekKey(value(QStringLiteral("SELECT MIN(%1) FROM %1").arg(goods().line))));
    erp::TableCopy events(*ctx, n.event);
    ASSERT_TRUE(events.seekKey(saved.key));
    const erp::Record type = erp::FirstRow(*ctx, QStringLiteral("SELECT * FROM %1 WHERE %1 = 11").arg(n.eventType));
    erp::PostingRun run{schemaKind, n, *ctx, *engine, context};
    for (const char* entry : {"7", "8", "7"}) {
        context.fromRecord = QLatin1String(entry);
        erp::GoodsLegAccounts accounts;
        erp::TransferGoodsLineToLedger(run, lines.entry(), events.entry(), type, erp::GoodsSideOf(context, 1),
                                       accounts);
        EXPECT_EQ(accounts.goodsAccount, "70.00");
    }
    QStringList totals;
    for (const erp::GoodsAccountTotal& total : context.goodsAccounts)
        totals << total.entry + u'|' + total.account + u'|' + total.credit.toText(2);
    EXPECT_EQ(totals, (QStringList{"7|70.00|200.00", "7|54.00|48.00", "8|70.00|100.00", "8|54.00|24.00"}));
}

// The new-category mark belongs to the session that set it: another session's edit of a
// category between one session's before-post and after-post does not make it forget.
// (Schema A's goods categories have no such rule.)
TEST_P(GoodsPostingTest, ANewCategorysMarkIsKeptPerSession)
{
    if (schemaKind != erp::Schema::G)
        GTEST_SKIP() << "schema G only";
    const erp::GoodsNames& g = goods();
    erp::PostingContext& context = erp::OpenPostingContext(*ctx);
    struct Close {
        TZThread& session;
        ~Close() { erp::ClosePostingContext(session); }
    } close{*ctx};
    TZThread other;
    other.Application = ctx->Application;
    erp::PostingRun run{schemaKind, names(), *ctx, *engine, context};
    erp::PostingRun otherRun{schemaKind, names(), other, *engine, context};

    erp::TableCopy made(*ctx, g.category);
    made.append();
    erp::TableCopy edited(*ctx, g.category);
    ASSERT_TRUE(edited.seekKey(QStringLiteral("1")));
    edited.edit();
    erp::GoodsCategoryBeforePost(run, made.entry());
    erp::GoodsCategoryBeforePost(otherRun, edited.entry());
    erp::SetFieldText(made.entry(), g.category, QStringLiteral("9"));
    erp::GoodsCategoryAfterPost(run, made.entry());
    erp::GoodsCategoryAfterPost(otherRun, edited.entry());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 9").arg(g.categoryAccounts, g.accountsCategory)),
              "2");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 1").arg(g.categoryAccounts, g.accountsCategory)),
              "1")
        << "an edited category gets no account rows";
}

// The lines of one save read their goods once; a goods record written meanwhile, by a
// statement or through a table copy, is read again.
TEST_P(GoodsPostingTest, AGoodsRecordKeptForTheSaveIsReadAgainOnceItsTableIsWritten)
{
    const erp::GoodsNames& g = goods();
    const QString title = g.goodsTitle.toUpper();
    TSessionTransaction transaction(ctx);
    erp::PostingContext& context = erp::OpenPostingContext(*ctx);
    const QString before = erp::RowByKey(context, *ctx, g.goods, QStringLiteral("1")).value(title);
    EXPECT_FALSE(before.isEmpty());
    ExecuteStatement(ctx, QStringLiteral("UPDATE %1 SET %2 = 'Renamed' WHERE %1 = 1").arg(g.goods, g.goodsTitle));
    EXPECT_EQ(erp::RowByKey(context, *ctx, g.goods, QStringLiteral("1")).value(title), u"Renamed");
    {
        erp::TableCopy copy(*ctx, g.goods);
        ASSERT_TRUE(copy.seekKey(QStringLiteral("1")));
        copy.edit();
        erp::SetFieldText(copy.entry(), g.goodsTitle, QStringLiteral("Renamed again"));
        copy.post();
    }
    EXPECT_EQ(erp::RowByKey(context, *ctx, g.goods, QStringLiteral("1")).value(title), u"Renamed again");
    erp::ClosePostingContext(*ctx);
}

// A line's stock row is dated by the line's own date when it has one, by its event's
// delivery date otherwise.
TEST_P(GoodsPostingTest, AStockRowTakesItsLinesDateOrElseTheDeliveryDate)
{
    const erp::GoodsNames& g = goods();
    FormSaveRequest request = GoodsInvoiceRequest(schemaKind, 2, QString(), {}, {GoodsLine{}, GoodsLine{}});
    request.tables[0].fields << g.deliveryDate;
    request.tables[0].rows[0] << QStringLiteral("45310");
    request.tables[1].fields << QStringLiteral("DATE1");
    request.tables[1].rows[0] << QStringLiteral("45300");
    request.tables[1].rows[1] << QString();
    const FormSaveReply reply = saveRequest(request);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    const QString lineDate = rows(QStringLiteral("SELECT DATE1 FROM %1 WHERE DATE1 IS NOT NULL").arg(g.line)).value(0);
    const QString delivery = rows(QStringLiteral("SELECT %1 FROM %2").arg(g.deliveryDate, names().event)).value(0);
    ASSERT_FALSE(lineDate.isEmpty());
    ASSERT_NE(lineDate, delivery);
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE1 FROM %1 WHERE %2 = %3 ORDER BY CREAT")
                       .arg(g.ledger, names().eventKey)
                       .arg(reply.key.toLongLong())),
              (QStringList{lineDate, delivery}));
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, GoodsPostingTest, testing::Values(erp::Schema::A, erp::Schema::G),
                         [](const testing::TestParamInfo<erp::Schema>& info) {
                             return std::string("Schema") + erp::SchemaName(info.param);
                         });

}  // namespace
}  // namespace zentra::test
