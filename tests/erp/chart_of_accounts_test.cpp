// Accounts stored through the server's form save, in either schema, with "." as the code
// separator: an account's level and parent follow from its code, a parent is marked as
// having sub-accounts, and a tree that does not hold together is refused with nothing
// stored.

#include "core/config/parameters.h"
#include "core/config/parameters_row_source.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Feeds the server a single separator setting, saves accounts, partners and cost records through
// it, and reads the resulting rows back with SQL. The row source stands in for the parameter
// query, and the fixture loads it into a new parameter set that it hands to the server. Code parts
// are split by that setting, so each test sets the separator before its first save. The tests are
// instantiated for both schemas, with table and column names taken from the schema's own name set.
// Steps within a test build on one another: later saves need the accounts that earlier ones
// stored.
class SeparatorRows : public RowSource {
public:
    SeparatorRows(QString code, QString separator) : m_code(std::move(code)), m_separator(std::move(separator)) {}
    void Run(const QStringList& sql, const std::function<void(const TextRow&)>& onRow) override
    {
        // The query is compared whole; a different one gets no row, so the separator is the sole
        // setting this source can supply.
        if (sql == TZParameters::ParameterQueryLines())
            onRow(TextRow({"PCODE", "PVAL", "PVAL2"}, {m_code, m_separator, ""}));
    }

private:
    QString m_code, m_separator;
};

class ChartOfAccountsTest : public PostingFixture, public testing::WithParamInterface<erp::Schema> {
protected:
    // The constructor runs before googletest's SetUp, so the schema is already chosen when SetUp
    // or a test body reads it.
    ChartOfAccountsTest() { schemaKind = GetParam(); }

    // Builds a new parameter set and puts it in place of the server's current one instead of
    // editing it, so calling this again within a test, as the loop over refused cases does,
    // replaces the earlier separator.
    void useSeparator(const QString& separator)
    {
        SeparatorRows rows(schemaKind == erp::Schema::G ? QStringLiteral("LOG_CODE_SEPAR")
                                                        : QStringLiteral("OV_ERP_ACCOUNT_CODE_SEPAR"),
                           separator);
        auto parameters = std::make_shared<TZParameters>();
        parameters->Load(rows, QStringLiteral("admin"));
        server->Parameters.Set(parameters);
    }

    // Adds an account whose code is also its key. A movable value of "1" lets the account take
    // postings but not sub-accounts; "2" is needed for one that will be a parent.
    FormSaveReply storeAccount(const QString& code, const QString& movable = QStringLiteral("1"))
    {
        const erp::PostingNames& n = names();
        FormSaveRequest request;
        request.mode = 2;
        request.company = QStringLiteral("1");
        request.tables << FormSaveTable{n.account,
                                        QString(),
                                        {n.account, QStringLiteral("CODE"), QStringLiteral("DESCR"), n.accountMovable},
                                        {{code, code, QStringLiteral("Account ") + code, movable}}};
        return saveRequest(request);
    }

    // Level, parent and higher-level flag of an account.
    QString tree(const QString& code)
    {
        // The three values come back as "level|parent|flag", for example "3|38.00|2", where flag 1
        // marks a higher-level account and 2 one that is not. An account that is not stored gives
        // an empty string, so the comparison fails without an index out of range.
        const bool g = schemaKind == erp::Schema::G;
        return rows(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE CODE = '%5'")
                        .arg(g ? "BATH" : "GRADE", g ? "LOG0" : "ACCOUNT0", g ? "ANOT_BA_FLAG" : "HIGH_ACCOUNT_FLAG",
                             names().account, code))
            .value(0);
    }
};

TEST_P(ChartOfAccountsTest, LevelAndParentFollowTheCode)
{
    useSeparator(QStringLiteral("."));
    // The cash account of the books, stored again under its new title.
    FormSaveRequest cash;
    cash.mode = 1;
    cash.masterKey = QStringLiteral("38.00.01");
    cash.company = QStringLiteral("1");
    // Only the title is sent, so the level and parent checked next cannot have come from the
    // request. The code 38.00.01 has three parts, hence level 3 and parent 38.00.
    cash.tables << FormSaveTable{names().account, QString(), {QStringLiteral("DESCR")}, {{"Cash desk"}}};
    ASSERT_TRUE(saveRequest(cash).ok);
    EXPECT_EQ(tree(QStringLiteral("38.00.01")), "3|38.00|2");
    ASSERT_TRUE(storeAccount(QStringLiteral("38.00.02")).ok);
    EXPECT_EQ(tree(QStringLiteral("38.00.02")), "3|38.00|2");
    EXPECT_EQ(tree(QStringLiteral("38.00")).section(u'|', 2), "1") << "the parent has sub-accounts";
    // Stored as non-movable because 39.01 goes beneath it below, and a movable parent would be
    // refused.
    ASSERT_TRUE(storeAccount(QStringLiteral("39"), QStringLiteral("2")).ok);
    // One code part gives level 1 and parent 0; the flag is already 1 although 39.01 is not stored
    // yet.
    EXPECT_EQ(tree(QStringLiteral("39")), "1|0|1");
    ASSERT_TRUE(storeAccount(QStringLiteral("39.01")).ok);
    EXPECT_EQ(tree(QStringLiteral("39.01")), "2|39|2");

    if (schemaKind == erp::Schema::G) {
        // Stored again, 39 finds an account continuing its code: not of the last level.
        const QStringList lastLevel = rows(QStringLiteral("SELECT CODE, TEL_BA_FLAG FROM LOG WHERE CODE LIKE '39%' "
                                                          "ORDER BY CODE"));
        // 39 still reads 1 here although 39.01 exists: storing a sub-account leaves the parent's
        // TEL_BA_FLAG alone, and it turns to 2 only when 39 itself is saved again below.
        EXPECT_EQ(lastLevel, (QStringList{"39|1", "39.01|1"}));
        FormSaveRequest again;
        again.mode = 1;
        again.masterKey = QStringLiteral("39");
        again.company = QStringLiteral("1");
        again.tables << FormSaveTable{names().account, QString(), {QStringLiteral("DESCR")}, {{"Renamed"}}};
        ASSERT_TRUE(saveRequest(again).ok);
        EXPECT_EQ(value(QStringLiteral("SELECT TEL_BA_FLAG FROM LOG WHERE CODE = '39'")), "2");
        EXPECT_EQ(value(QStringLiteral("SELECT LOG0 FROM LOG1 WHERE LOG = '39.01'")), "39");
    }
}

TEST_P(ChartOfAccountsTest, ATreeThatDoesNotHoldTogetherIsRefused)
{
    struct Case {
        const char* separator;
        const char* code;
        QString message;
    };
    // The messages are compared in full and are the same under both schemas, even the first, which
    // names LOG_CODE_SEPAR. In the second case 41.00 is not in the chart; in the third 70.00 is
    // there but movable.
    const Case cases[] = {
        {"", "40", QStringLiteral("Δεν Υπάρχει η παραμετρος LOG_CODE_SEPAR!")},
        {".", "41.00.01", QStringLiteral("Δεν Υπάρχει ανωτεροβάθμιος !")},
        {".", "70.00.01", QStringLiteral("Ο ανωτεροβάθμιος 70.00 χαρακτηρίσθηκε ώς κινούμενος !")},
    };
    for (const Case& c : cases) {
        useSeparator(QLatin1String(c.separator));
        // All columns are compared, not just the row count, so a refused save that had already
        // changed a flag on the parent would show up too. The ordering keeps the two lists
        // comparable.
        const QStringList before = rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(names().account));
        const FormSaveReply reply = storeAccount(QLatin1String(c.code));
        EXPECT_FALSE(reply.ok) << c.code;
        EXPECT_EQ(reply.error, c.message) << c.code;
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(names().account)), before) << c.code;
    }
}

// An account that stands for a partner keeps that partner in step: a title no partner
// has makes one with the account's code and details, linked both ways; storing the
// account again (retitled too) updates that same partner; a title an existing partner has
// takes that partner.
TEST_P(ChartOfAccountsTest, APartnerAccountKeepsItsPartnerInStep)
{
    useSeparator(QStringLiteral("."));
    const erp::PostingNames& n = names();
    const bool g = schemaKind == erp::Schema::G;
    const QString flag = g ? QStringLiteral("SYNAL_FLAG") : QStringLiteral("BUSINESS_FLAG");
    // The account's details and the partner columns they land in, in the same order.
    const QStringList details = g ? QStringList{"POLI", "ODOS", "TAXKO", "TEL", "FAX", "AFM", "DOY", "EPAG"}
                                  : QStringList{"CITY", "ODOS", "TAXKO", "TEL", "FAX", "VAT_NO", "EPAG"};
    const QString partnerDetails =
        g ? QStringLiteral("KODIKOS, PERIGR, POLI, ODAR, TXKD, TEL, FAX, AFM_AT, DOY, OCCUP")
          : QStringLiteral("CODE, DESCR, CITY, STREET_NO, POST_AREA_CODE, TEL, FAX, VAT_NO, OCCUP");
    // One value for each entry of the details list, in the same order. Schema G has DOY before
    // EPAG, so its list is one longer; a mismatch would shift values into the wrong columns.
    const auto values = [g](const QString& city) {
        return g ? QStringList{city, "Main 1", "26000", "2610", "2611", "099", "Patras A", "Trade"}
                 : QStringList{city, "Main 1", "26000", "2610", "2611", "099", "Trade"};
    };
    // Mode 2 adds the account and mode 1 updates the one named by the master key. The last fixed
    // value, "1", sets the flag that makes the account stand for a partner.
    const auto store = [&](int mode, const QString& code, const QString& title, const QString& city) {
        FormSaveRequest request;
        request.mode = mode;
        request.masterKey = mode == 1 ? code : QString();
        request.company = QStringLiteral("1");
        request.tables << FormSaveTable{n.account,
                                        QString(),
                                        QStringList{n.account, "CODE", "TITLE", n.accountMovable, flag} + details,
                                        {QStringList{code, code, title, "1", "1"} + values(city)}};
        return saveRequest(request);
    };
    // The partner the account is linked to, with the account it is linked back to.
    const auto partnerOf = [&](const QString& code) {
        // Follows the link from the account to its partner, then reads the partner's row. With no
        // link, -1 keeps the SQL valid and matches no partner, so the result is an empty list.
        const QString key =
            value(QStringLiteral("SELECT %1 FROM %2 WHERE CODE = '%3'").arg(n.partner, n.account, code));
        return rows(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %3 = %4")
                        .arg(partnerDetails, n.partnerAccount, n.partner, key.isEmpty() ? QStringLiteral("-1") : key));
    };
    const QString partners = QStringLiteral("SELECT COUNT(*) FROM %1").arg(n.partner);
    const QString before = value(partners);

    const FormSaveReply made =
        store(2, QStringLiteral("38.00.05"), QStringLiteral("Delta Co"), QStringLiteral("Patras"));
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // The account code appears at both ends: first as the partner's own code, last as its link
    // back to the account.
    const QString delta = QStringLiteral("38.00.05|Delta Co|Patras|Main 1|26000|2610|2611|099|")
                          + (g ? QStringLiteral("Patras A|") : QString()) + QStringLiteral("Trade|38.00.05");
    EXPECT_EQ(partnerOf(QStringLiteral("38.00.05")), QStringList{delta}) << "made, with the details, linked both ways";
    EXPECT_EQ(value(partners).toInt(), before.toInt() + 1);

    ASSERT_TRUE(store(1, QStringLiteral("38.00.05"), QStringLiteral("Delta Co"), QStringLiteral("Athens")).ok);
    // The bar in "Patras|" limits the replacement to the city; schema G's "Patras A|" does not
    // match and stays as it was.
    EXPECT_EQ(partnerOf(QStringLiteral("38.00.05")),
              QStringList{QString(delta).replace(QStringLiteral("Patras|"), QStringLiteral("Athens|"))});
    // No partner is called Delta SA, yet none is made: for an account already linked, the link
    // decides and not the title.
    ASSERT_TRUE(store(1, QStringLiteral("38.00.05"), QStringLiteral("Delta SA"), QStringLiteral("Athens")).ok);
    EXPECT_EQ(partnerOf(QStringLiteral("38.00.05")).value(0).section(u'|', 1, 2), "Delta SA|Athens")
        << "a new title renames the partner";
    EXPECT_EQ(value(partners).toInt(), before.toInt() + 1) << "always the same partner";

    // Gamma (202) is a partner without an account: an account titled so takes it.
    ASSERT_TRUE(store(2, QStringLiteral("38.00.06"), QStringLiteral("Gamma"), QStringLiteral("Volos")).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM %2 WHERE CODE = '38.00.06'").arg(n.partner, n.account)), "202");
    EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM %2 WHERE %2 = 202").arg(n.partnerAccount, n.partner)), "38.00.06");
    // Still one more than at the start, which is Delta; Gamma was already in the first count.
    EXPECT_EQ(value(partners).toInt(), before.toInt() + 1);

    // An account that stands for no partner touches none.
    ASSERT_TRUE(storeAccount(QStringLiteral("38.00.07")).ok);
    EXPECT_EQ(value(partners).toInt(), before.toInt() + 1);
    // Testing for a key above 0 counts a null link and a zero link alike as no partner.
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODE = '38.00.07' AND %2 > 0").arg(n.account, n.partner)),
        "0");
}

// Schema G's cost records keep an account of their own in the chart, which the chart's
// rules place in the tree.
TEST_P(ChartOfAccountsTest, ACostRecordShowsUpAsANonMovableAccount)
{
    if (schemaKind != erp::Schema::G)
        GTEST_SKIP() << "cost records are schema G's";
    useSeparator(QStringLiteral("."));
    // A cost record is updated by the key its first save returned, not by its code as accounts
    // are, so the caller passes that key in.
    const auto store = [this](int mode, const QString& key, const QStringList& values) {
        FormSaveRequest request;
        request.mode = mode;
        request.masterKey = key;
        request.tables << FormSaveTable{QStringLiteral("KENCOST"), QString(), {"CODE", "TITLE", "KYRIO"}, {values}};
        return saveRequest(request);
    };
    const FormSaveReply centres = store(2, QString(), {"90", "Cost centres", "K"});
    ASSERT_TRUE(centres.ok) << centres.error.toStdString();
    ASSERT_TRUE(store(2, QString(), {"90.01", "Workshop", "K1"}).ok);
    // Saved again after 90.01 exists, so the account of 90 is worked out anew and ends with
    // TEL_BA_FLAG 2; 90.01, with nothing beneath it, keeps 1.
    ASSERT_TRUE(store(1, centres.key, {"90", "All cost centres", "K"}).ok);
    const QString chart =
        QStringLiteral("SELECT CODE, TITLE, KYRIO, KIN_FLAG, ANAL, BATH, LOG0, ANOT_BA_FLAG, TEL_BA_FLAG "
                       "FROM LOG WHERE CODE LIKE '90%' ORDER BY CODE");
    EXPECT_EQ(rows(chart), (QStringList{"90|All cost centres|K|2|1|1|0|1|2", "90.01|Workshop|K1|2|1|2|90|2|1"}));
    EXPECT_EQ(value(QStringLiteral("SELECT LOG0 FROM LOG1 WHERE LOG = '90.01'")), "90") << "noted as touched";

    // A cost record under a movable account is refused with the chart's message.
    const FormSaveReply refused = store(2, QString(), {"70.00.01", "Sales costs", "K"});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "Ο ανωτεροβάθμιος 70.00 χαρακτηρίσθηκε ώς κινούμενος !");
    // The refusal comes from the chart, but the cost record must be gone as well: the two are
    // stored together or not at all.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM KENCOST WHERE CODE = '70.00.01'")), "0");
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, ChartOfAccountsTest, testing::Values(erp::Schema::A, erp::Schema::G),
                         [](const testing::TestParamInfo<erp::Schema>& info) {
                             // googletest needs these suffixes to be unique and free of spaces and
                             // punctuation, so a schema's name must stay plain letters or digits.
                             return std::string("Schema") + erp::SchemaName(info.param);
                         });

}  // namespace
}  // namespace zentra::test
