// Goods counted in an assortment unit, in either schema: a goods line of them posts one
// goods-ledger row per number of the goods' assortment, its quantities and values split
// equally so that the rows add up to the line; an assortment that is missing or has no
// numbers refuses the save rather than post no stock.

#include "erp/goods_assortments.h"
#include "erp/goods_schema.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Shoes (goods 4) are counted in sets (unit 5), their assortment 1 holding the numbers 38,
// 39 and 40; Slippers have the assortment 2 without numbers, Clogs an assortment 9 that
// does not exist.
class GoodsAssortmentTest : public PostingFixture, public testing::WithParamInterface<erp::Schema> {
protected:
    GoodsAssortmentTest()
    {
        schemaKind = GetParam();
        bookExtras.assortments = true;
    }

    void SetUp() override
    {
        PostingFixture::SetUp();
        const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
        if (schemaKind == erp::Schema::G)
            exec(QStringLiteral("INSERT INTO %1 (%1, CODE, SORTIMENTO_FLAG) VALUES (1, 'PCS', '0')").arg(g.unit));
        exec(QStringLiteral("INSERT INTO %1 (%1, CODE, SORTIMENTO_FLAG) VALUES (5, 'SET', '1')").arg(g.unit));
        exec(QStringLiteral("INSERT INTO SORTIMENTO (SORTIMENTO, TEMAXIA) VALUES (1, 6), (2, 4)"));
        exec(
            QStringLiteral("INSERT INTO SORTIMENTO_NUM (SORTIMENTO_NUM, SORTIMENTO) VALUES (38, 1), (39, 1), (40, 1)"));
        const bool isA = schemaKind == erp::Schema::A;
        const QString title = isA ? QStringLiteral(", ") + g.goodsTitle : QString();
        for (const auto& [key, text, assortment] :
             {std::tuple{"4", "Shoes", "1"}, {"5", "Slippers", "2"}, {"6", "Clogs", "9"}}) {
            const QString values = QStringLiteral("%1, 'C%1', '%2', 1, 5, %3").arg(key, text, assortment);
            exec(QStringLiteral("INSERT INTO %1 (%1, %2, %3, %4, %5, SORTIMENTO%6) VALUES (%7%8)")
                     .arg(g.goods, g.goodsCode, g.goodsText, g.category, g.mainUnit, title, values,
                          isA ? QStringLiteral(", '%1'").arg(QLatin1String(text)) : QString()));
        }
    }

    // Number, goods, credit value, credit quantity and account credit of each stock row.
    QStringList stockRows(const QString& event)
    {
        const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
        return rows(QStringLiteral("SELECT COALESCE(SORTIMENTO_NUM, ''), %1, %2, %3, %4 FROM %5 WHERE %6 = %7 "
                                   "ORDER BY %5")
                        .arg(g.goods, g.rules[1].ledgerColumn, g.rules[5].ledgerColumn, g.accountCredit, g.ledger,
                             names().eventKey)
                        .arg(event.toLongLong()));
    }
};

TEST_P(GoodsAssortmentTest, AnAssortmentLineGivesOneRowPerNumberAddingUpToTheLine)
{
    struct Case {
        const char* what;
        GoodsLine line;
        QStringList rows;
    };
    const Case cases[] = {
        {"a line in an ordinary unit", {QStringLiteral("1"), QStringLiteral("10")}, {"|1|100|10|100"}},
        // 10 pairs and 100 over three numbers: the remainder goes on the last.
        {"a line in the assortment unit",
         {QStringLiteral("4"), QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("24"), QStringLiteral("1"),
          QStringLiteral("5")},
         {"38|4|33.33|3.3333|33.33", "39|4|33.33|3.3333|33.33", "40|4|33.34|3.3334|33.34"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FormSaveReply reply = saveRequest(GoodsInvoiceRequest(schemaKind, 2, QString(), Invoice{}, {c.line}));
        ASSERT_TRUE(reply.ok) << reply.error.toStdString();
        EXPECT_EQ(stockRows(reply.key), c.rows);
    }
}

TEST_P(GoodsAssortmentTest, AnAssortmentWithoutNumbersOrRecordRefusesTheSave)
{
    const QString ledger = erp::GoodsNamesOf(schemaKind).ledger;
    const QStringList before = books() + rows(QStringLiteral("SELECT * FROM %1").arg(ledger));
    struct Case {
        const char* goods;
        QString message;
    } const cases[] = {
        {"5", erp::EmptyAssortmentMessage(QStringLiteral("Slippers"), QStringLiteral("2"))},
        {"6", erp::MissingAssortmentMessage(QStringLiteral("Clogs"), QStringLiteral("9"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goods);
        const GoodsLine line{QLatin1String(c.goods), QStringLiteral("3"), QStringLiteral("100"),
                             QStringLiteral("24"),   QStringLiteral("1"), QStringLiteral("5")};
        const FormSaveReply reply = saveRequest(GoodsInvoiceRequest(schemaKind, 2, QString(), Invoice{}, {line}));
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error, c.message);
        EXPECT_EQ(books() + rows(QStringLiteral("SELECT * FROM %1").arg(ledger)), before);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, GoodsAssortmentTest, testing::Values(erp::Schema::A, erp::Schema::G),
                         [](const testing::TestParamInfo<erp::Schema>& info) {
                             return std::string("Schema") + erp::SchemaName(info.param);
                         });

}  // namespace
}  // namespace zentra::test
