// A goods line's serial numbers, saved through the server's form save in both schemas: one
// row per number (at most 20, ending at the first empty item, each kept as written),
// rebuilt only when the line's text changed, gone with the line when it is deleted. Link rows of an
// invoicing event mark what they link as invoiced without posting it again.

#include "erp/goods_schema.h"
#include "erp/posting_messages.h"
#include "erp/posting_tables.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Each test runs once per schema: it saves goods lines with a serial text and reads the serial
// rows back with SQL, which shows what was stored and not only what the save replied.
class GoodsSerialNumbersTest : public PostingFixture, public testing::WithParamInterface<erp::Schema> {
protected:
    // The parameter is already readable in the constructor, so the schema is chosen before SetUp
    // runs.
    GoodsSerialNumbersTest() { schemaKind = GetParam(); }

    QString lineTable() const { return erp::GoodsNamesOf(schemaKind).line; }

    // Mode 2 with an empty key saves a new event, whose key comes back in the reply; mode 1 with
    // that key saves it again.
    FormSaveReply saveGoods(int mode, const QString& key, const QList<GoodsLine>& lines)
    {
        return saveRequest(GoodsInvoiceRequest(schemaKind, mode, key, Invoice{}, lines));
    }

    // Ordered by key because the tests match the keys by position with the lines they sent.
    QStringList lineKeys(const QString& event)
    {
        return rows(QStringLiteral("SELECT %1 FROM %1 WHERE %2 = %3 ORDER BY %1")
                        .arg(lineTable(), names().eventKey)
                        .arg(event.toLongLong()));
    }

    // The line's serial rows as key|number, in the order they were written.
    QStringList serialRows(const QString& line)
    {
        // The line table's name fills every %1: it names the serial table, that table's key and
        // the column pointing back to the line. The row's key is selected too, so that a rebuild
        // shows even where the numbers stay the same.
        return rows(QStringLiteral("SELECT %1_SEIR, SEIR FROM %1_SEIR WHERE %1 = %2 ORDER BY %1_SEIR")
                        .arg(lineTable())
                        .arg(line.toLongLong()));
    }

    // Drops only the part before the first bar, so "12|A1" gives "A1" and a number holding a bar
    // itself would stay whole.
    static QStringList numbers(const QStringList& serialRows)
    {
        QStringList result;
        for (const QString& row : serialRows)
            result << row.section(u'|', 1);
        return result;
    }

    // An empty key makes a new line; a stored line's key makes the save change that line.
    static GoodsLine lineWith(const QString& serials, const QString& key = {})
    {
        GoodsLine line;
        line.serials = serials;
        line.key = key;
        return line;
    }
};

TEST_P(GoodsSerialNumbersTest, EachLineGetsOneRowPerNumberUpToTwentyEndingAtTheFirstEmpty)
{
    QStringList twentyFive;
    for (int i = 1; i <= 25; ++i)
        twentyFive << QStringLiteral("SN%1").arg(i);
    // All cases go as lines of one event, so the second line meets the same text just after the
    // first and must still get its own three rows. In "A1,,A3" the empty item ends the list before
    // A3, while the blanks around " B 1 " are kept.
    struct Case {
        QString text;
        QStringList rows;
    } const cases[] = {
        {"A1,A2,A3", {"A1", "A2", "A3"}},
        {"A1,A2,A3", {"A1", "A2", "A3"}},  // a new line with the text of the line before
        {twentyFive.join(u','), twentyFive.mid(0, 20)},
        {"A1,,A3", {"A1"}},
        {" B 1 ,B2", {" B 1 ", "B2"}},
        {"", {}},
    };
    QList<GoodsLine> lines;
    for (const Case& c : cases)
        lines << lineWith(c.text);
    const FormSaveReply reply = saveGoods(2, {}, lines);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    const QStringList keys = lineKeys(reply.key);
    // Stops here on a wrong count, as the loop below indexes the cases by the position of the key.
    ASSERT_EQ(keys.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < keys.size(); ++i)
        EXPECT_EQ(numbers(serialRows(keys[i])), cases[i].rows) << qPrintable(cases[i].text);
}

TEST_P(GoodsSerialNumbersTest, RowsAreRebuiltOnlyWhenTheTextChangesAndGoWithTheLine)
{
    FormSaveReply reply = saveGoods(2, {}, {lineWith("A1,A2,A3"), lineWith("B1")});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    const QString event = reply.key;
    const QStringList keys = lineKeys(event);
    ASSERT_EQ(keys.size(), 2);
    // Holds keys as well as numbers, to tell rows left alone from rows deleted and written anew.
    const QStringList untouched = serialRows(keys[1]);

    reply = saveGoods(1, event, {lineWith("A1,A3", keys[0]), lineWith("B1", keys[1])});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(numbers(serialRows(keys[0])), (QStringList{"A1", "A3"}));
    EXPECT_EQ(serialRows(keys[1]), untouched) << "an unchanged text keeps its rows as they were";

    // Only the case differs from the stored text, so a comparison ignoring case would wrongly
    // leave A1 and A3 in place.
    reply = saveGoods(1, event, {lineWith("a1,a3", keys[0]), lineWith("B1", keys[1])});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(numbers(serialRows(keys[0])), (QStringList{"a1", "a3"})) << "numbers differing in case are others";

    reply = saveGoods(1, event, {lineWith("", keys[0]), lineWith("B1", keys[1])});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_TRUE(serialRows(keys[0]).isEmpty()) << "an emptied text leaves no rows";

    // Deletes the line through a table copy rather than a form save; its B1 row is still there at
    // this point.
    erp::TableCopy lines(*ctx, lineTable());
    ASSERT_TRUE(lines.seekKey(keys[1]));
    lines.remove();
    EXPECT_TRUE(serialRows(keys[1]).isEmpty()) << "a deleted line's rows go with it";
}

// A temporary event posts nothing, but its lines' serial numbers are the lines' own.
TEST_P(GoodsSerialNumbersTest, ATemporaryEventsLinesKeepTheirSerialNumbers)
{
    // The field and its value are appended together, since a row's values match the field list by
    // position.
    FormSaveRequest request = GoodsInvoiceRequest(schemaKind, 2, {}, Invoice{}, {lineWith("T1,T2")});
    request.tables[0].fields << QStringLiteral("TMP");
    request.tables[0].rows[0] << QStringLiteral("1");
    const FormSaveReply reply = saveRequest(request);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(erp::GoodsNamesOf(schemaKind).ledger)), "0");
    EXPECT_EQ(numbers(serialRows(lineKeys(reply.key).value(0))), (QStringList{"T1", "T2"}));
}

TEST_P(GoodsSerialNumbersTest, ALinkRowMarksWhatItInvoicesWithoutPostingItAgain)
{
    const FormSaveReply reply = saveGoods(2, {}, {lineWith("A1")});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    const QString line = lineKeys(reply.key).value(0);
    const QString links = schemaKind == erp::Schema::G ? QStringLiteral("KE_EVENT") : QStringLiteral("OV_KE_EVENT");
    // Whole rows of both ledgers, so a changed row shows as well as an added one.
    const auto ledgers = [&] {
        return rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(names().accountLedger))
               + rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(erp::GoodsNamesOf(schemaKind).ledger));
    };
    const QStringList before = ledgers();
    // Kind 1 links an event and kind 3 a goods line, with the linked key in EVENT0 either way.
    const auto link = [&](const QString& kind, const QString& linked) {
        erp::TableCopy linkRows(*ctx, links);
        linkRows.append();
        erp::SetFieldText(linkRows.entry(), QStringLiteral("FLAG1"), kind);
        erp::SetFieldText(linkRows.entry(), QStringLiteral("EVENT0"), linked);
        linkRows.post();
    };
    // The event's mark, then the line's; a mark never set reads as 0.
    const auto marks = [&] {
        return value(
                   QStringLiteral("SELECT COALESCE(TIMOL_FLAG, 0) FROM %1 WHERE %1 = %2").arg(names().event, reply.key))
               + u'|'
               + value(QStringLiteral("SELECT COALESCE(TIMOL_FLAG, 0) FROM %1 WHERE %1 = %2").arg(lineTable(), line));
    };
    // Marks stay once set, so the kind that marks nothing goes first, and the event before the
    // line to show that its link leaves the line unmarked.
    link(QStringLiteral("2"), reply.key);
    EXPECT_EQ(marks(), "0|0") << "a link of another kind marks nothing";
    link(QStringLiteral("1"), reply.key);
    EXPECT_EQ(marks(), "1|0");
    link(QStringLiteral("3"), line);
    EXPECT_EQ(marks(), "1|1");

    EXPECT_EQ(ledgers(), before) << "the marked event and line posted nothing again";

    // No event or line has the key 999, and each kind is refused with its own message.
    for (const auto& [kind, message] : {std::pair{"1", 1020}, std::pair{"3", 1021}}) {
        try {
            link(QLatin1String(kind), QStringLiteral("999"));
            ADD_FAILURE() << "a link to nothing was taken";
        } catch (const std::exception& refused) {
            EXPECT_EQ(QString::fromUtf8(refused.what()), erp::PostingMessage(message, schemaKind));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, GoodsSerialNumbersTest, testing::Values(erp::Schema::A, erp::Schema::G),
                         [](const auto& info) { return std::string(erp::SchemaName(info.param)); });

}  // namespace
}  // namespace zentra::test
