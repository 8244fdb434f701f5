// Master records stored through the server's form save, in either schema: a schema G
// goods item, partner or person gets its platform mirror once (a goods item its one code
// row too); a record without a code is coded by the time it is stored; a goods series is
// numbered by its colour and size; a partner that is an own company keeps its company
// record named after it; a partner table with a change marker marks new and changed
// partners.

#include "erp/goods_schema.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Every test here runs once per schema. A test sends one-table requests through store, the server
// answers with the record's key, and SQL on that key, or a count over a whole table, then shows
// what the save wrote besides the row itself. Most tests store the same record again, because a
// mirror, code row or company record that is right after the first save could still be doubled or
// renamed by the second. Table and column names come from the schema's name tables or from a
// choice on g().
class MasterDataMirrorsTest : public PostingFixture, public testing::WithParamInterface<erp::Schema> {
protected:
    MasterDataMirrorsTest()
    {
        // Set in the constructor because GoogleTest calls SetUp only after it, so the schema is
        // known by then.
        schemaKind = GetParam();
        bookExtras.goodsCodeRows = true;
    }

    bool g() const { return schemaKind == erp::Schema::G; }

    // Mode 2 with an empty key makes a new record, whose key comes back in the reply; mode 1 with
    // that key stores the record again. Fields and values pair up by position.
    FormSaveReply store(int mode, const QString& key, const QString& table, const QStringList& fields,
                        const QStringList& values)
    {
        FormSaveRequest request;
        request.mode = mode;
        request.masterKey = key;
        // The braces around values make them the table's single row.
        request.tables << FormSaveTable{table, QString(), fields, {values}};
        return saveRequest(request);
    }
};

TEST_P(MasterDataMirrorsTest, AGoodsItemWithoutACodeIsCodedAndGetsOneMirror)
{
    const erp::GoodsNames& goods = erp::GoodsNamesOf(schemaKind);
    const QString& table = goods.goods;
    const FormSaveReply made = store(2, QString(), table, {goods.goodsText, goods.mainUnit}, {"Drill", "1"});
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // The table's name is also the name of its key column, so %2 stands in both places. No code
    // was sent, so one found here was given by the server.
    const QString code = value(QStringLiteral("SELECT %1 FROM %2 WHERE %2 = %3").arg(goods.goodsCode, table, made.key));
    EXPECT_FALSE(code.isEmpty());
    ASSERT_TRUE(store(1, made.key, table, {goods.goodsText, goods.mainUnit}, {"Drill 500W", "1"}).ok);
    if (g()) {
        // The item is called "Drill 500W" by now, so the title "Drill" shows that the second store
        // neither renamed the mirror nor linked the item to a new one.
        EXPECT_EQ(rows(QStringLiteral("SELECT e.ALIAS_TBL, m.TITLE FROM EIDH0 e, OV_GOOD m WHERE e.OV_GOOD = "
                                      "m.OV_GOOD AND e.EIDH0 = %1")
                           .arg(made.key)),
                  QStringList{"OV_GOOD|Drill"})
            << "one mirror, named when it was made";
        // Comparing with a one-element list also fails on a second code row, not only on a wrong
        // one.
        EXPECT_EQ(rows(QStringLiteral("SELECT CODE, DESCR, MM, REL FROM EIDH0_CODE WHERE EIDH0 = %1").arg(made.key)),
                  QStringList{code + QStringLiteral("|Drill|1|1")})
            << "one code row, written at the first store";
    }
}

TEST_P(MasterDataMirrorsTest, AColourAndASizeMakeASeriesSerialNumber)
{
    const QString table = g() ? QStringLiteral("EIDH0_SEIR") : QStringLiteral("OV_GOOD_SEIR");
    // The order has to match Case::sent: colour, size, serial number.
    const QStringList fields =
        g() ? QStringList{"XROMA", "MEGETHOS", "SERIAL_NUMBER"} : QStringList{"COLOR", "GOOD_SIZE", "SERIAL_NUMBER"};
    struct Case {
        QStringList sent;  // colour, size, serial number
        const char* serial;
    };
    // Only the first case has both a colour and a size, and its empty serial number is made from
    // them. The other two lack one of the pair and keep the serial number they were sent.
    const Case cases[] = {
        {{"Red", "XL", ""}, "Red - XL"},
        {{"Blue", "", "S-9"}, "S-9"},
        {{"", "M", "S-10"}, "S-10"},
    };
    for (const Case& c : cases) {
        const FormSaveReply series = store(2, QString(), table, fields, c.sent);
        ASSERT_TRUE(series.ok) << series.error.toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT SERIAL_NUMBER FROM %1 WHERE %1 = %2").arg(table, series.key)), c.serial)
            << c.sent.join(u',').toStdString();
    }
}

TEST_P(MasterDataMirrorsTest, AnOwnCompanysPartnerKeepsItsCompanyRecordNamedAfterIt)
{
    const erp::PostingNames& n = names();
    const QString name = g() ? QStringLiteral("VADOD_D") : QStringLiteral("COMPANY_D");
    // Schema A's company record copies the partner's title as well.
    const QStringList fields{n.partnerName, n.companyKey, g() ? n.partnerName : QStringLiteral("TITLE")};
    const FormSaveReply own = store(2, QString(), n.partner, fields, {"Sister Co", "2", "Sister Co"});
    ASSERT_TRUE(own.ok) << own.error.toStdString();
    ASSERT_TRUE(store(1, own.key, n.partner, fields, {"Sister Company", "2", "Sister Company"}).ok);
    ASSERT_TRUE(store(2, QString(), n.partner, fields, {"A customer", "1", "A customer"}).ok);
    // The company record follows the rename from "Sister Co" to "Sister Company", unlike the goods
    // mirror, which keeps its first title. One row also means that the second store added no other
    // company for this partner.
    EXPECT_EQ(rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(name, n.company, n.companyPartner, own.key)),
              QStringList{"Sister Company"});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(n.company)), "2") << "no company for a customer";
    if (g()) {
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VADOD1")), "2");
        // Two partners were made and one of them was stored twice, so a mirror per save instead of
        // per partner would count 3.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_BUSINESS")), "2") << "each G partner's mirror";
    }
}

TEST_P(MasterDataMirrorsTest, APersonGetsOneContactAndEachAddressOnce)
{
    if (!g())
        GTEST_SKIP() << "schema A keeps its contacts itself";
    const QStringList fields{"ONOMATEPONYMO", "EMAIL"};
    const FormSaveReply person =
        store(2, QString(), QStringLiteral("PERSON"), fields, {"Anna Papa", "anna@example.com"});
    ASSERT_TRUE(person.ok) << person.error.toStdString();
    // With the first save, the same address is stored three times and must still give one row; the
    // different address after the loop adds a second row and leaves the first in place.
    for (int again = 0; again < 2; ++again)
        ASSERT_TRUE(store(1, person.key, QStringLiteral("PERSON"), fields, {"Anna Papa", "anna@example.com"}).ok);
    ASSERT_TRUE(store(1, person.key, QStringLiteral("PERSON"), fields, {"Anna Papa", "anna@work.example"}).ok);
    // The query names no person, so a second contact holding an address would show up as an extra
    // row. The parentheses around the expected list keep the macro from splitting it at its comma.
    EXPECT_EQ(rows(QStringLiteral("SELECT c.DISP_NAME, m.MADDRESS FROM OV_CONTACT c, OV_CONTACT_MAILADDR m WHERE "
                                  "m.OV_CONTACT = c.OV_CONTACT ORDER BY m.OV_CONTACT_MAILADDR")),
              (QStringList{"Anna Papa|anna@example.com", "Anna Papa|anna@work.example"}));
}

// A schema G partner table with a change marker: the partner's name is its e_SYNAL_D, and
// the marker says new ("1") or changed after it was collected ("2").
class PartnerChangeMarkerTest : public PostingFixture {
protected:
    PartnerChangeMarkerTest()
    {
        schemaKind = erp::Schema::G;
        bookExtras.partnerChangeMarker = true;
    }
};

TEST_F(PartnerChangeMarkerTest, APartnerIsNamedByItsSecondNameAndMarkedWhenChanged)
{
    // PERIGR is sent as "typed" every time, so finding the other name in it proves that the save
    // replaced it with e_SYNAL_D.
    const auto store = [this](int mode, const QString& key, const QString& name) {
        FormSaveRequest request;
        request.mode = mode;
        request.masterKey = key;
        request.tables << FormSaveTable{QStringLiteral("SYNAL"), QString(), {"PERIGR", "e_SYNAL_D"}, {{"typed", name}}};
        return saveRequest(request);
    };
    const FormSaveReply made = store(2, QString(), QStringLiteral("Epsilon"));
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    const QString partner = QStringLiteral("SELECT PERIGR, e_UPDATE_KEF FROM SYNAL WHERE SYNAL = %1").arg(made.key);
    EXPECT_EQ(rows(partner), QStringList{"Epsilon|1"});
    ASSERT_TRUE(store(1, made.key, QStringLiteral("Epsilon SA")).ok);
    EXPECT_EQ(rows(partner), QStringList{"Epsilon SA|1"}) << "not collected yet: still new";
    // Plain SQL plays the collector here and resets the marker to 0. Over the whole test the
    // marker goes 1, 1, 0, 2: a change leaves a 1 alone but turns a 0 into 2.
    exec(QStringLiteral("UPDATE SYNAL SET e_UPDATE_KEF = 0"));
    ASSERT_TRUE(store(1, made.key, QStringLiteral("Epsilon AE")).ok);
    EXPECT_EQ(rows(partner), QStringList{"Epsilon AE|2"});
}

// The generator names the two runs by schema instead of by index; GoogleTest accepts only letters,
// digits and underscores in such a name.
INSTANTIATE_TEST_SUITE_P(BothSchemas, MasterDataMirrorsTest, testing::Values(erp::Schema::A, erp::Schema::G),
                         [](const testing::TestParamInfo<erp::Schema>& info) {
                             return std::string("Schema") + erp::SchemaName(info.param);
                         });

}  // namespace
}  // namespace zentra::test
