// Accounts stored through the server's form save, in either schema, with "." as the code
// separator: an account's level and parent follow from its code, a parent is marked as
// having sub-accounts, and a tree that does not hold together is refused with nothing
// stored.

#include "core/parameters.h"
#include "core/parameters_row_source.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class SeparatorRows : public RowSource {
public:
    SeparatorRows(QString code, QString separator) : m_code(std::move(code)), m_separator(std::move(separator)) {}
    void Run(const QStringList& sql, const std::function<void(const TextRow&)>& onRow) override
    {
        if (sql == TZParameters::ParameterQueryLines())
            onRow(TextRow({"PCODE", "PVAL", "PVAL2"}, {m_code, m_separator, ""}));
    }

private:
    QString m_code, m_separator;
};

class ChartOfAccountsTest : public PostingFixture, public testing::WithParamInterface<erp::Schema> {
protected:
    ChartOfAccountsTest() { schemaKind = GetParam(); }

    void useSeparator(const QString& separator)
    {
        SeparatorRows rows(schemaKind == erp::Schema::G ? QStringLiteral("LOG_CODE_SEPAR")
                                                        : QStringLiteral("OV_ERP_ACCOUNT_CODE_SEPAR"),
                           separator);
        auto parameters = std::make_shared<TZParameters>();
        parameters->Load(rows, QStringLiteral("admin"));
        server->Parameters.Set(parameters);
    }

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
    cash.tables << FormSaveTable{names().account, QString(), {QStringLiteral("DESCR")}, {{"Cash desk"}}};
    ASSERT_TRUE(saveRequest(cash).ok);
    EXPECT_EQ(tree(QStringLiteral("38.00.01")), "3|38.00|2");
    ASSERT_TRUE(storeAccount(QStringLiteral("38.00.02")).ok);
    EXPECT_EQ(tree(QStringLiteral("38.00.02")), "3|38.00|2");
    EXPECT_EQ(tree(QStringLiteral("38.00")).section(u'|', 2), "1") << "the parent has sub-accounts";
    ASSERT_TRUE(storeAccount(QStringLiteral("39"), QStringLiteral("2")).ok);
    EXPECT_EQ(tree(QStringLiteral("39")), "1|0|1");
    ASSERT_TRUE(storeAccount(QStringLiteral("39.01")).ok);
    EXPECT_EQ(tree(QStringLiteral("39.01")), "2|39|2");

    if (schemaKind == erp::Schema::G) {
        // Stored again, 39 finds an account continuing its code: not of the last level.
        const QStringList lastLevel = rows(QStringLiteral("SELECT CODE, TEL_BA_FLAG FROM LOG WHERE CODE LIKE '39%' "
                                                          "ORDER BY CODE"));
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
    const Case cases[] = {
        {"", "40", QStringLiteral("Δεν Υπάρχει η παραμετρος LOG_CODE_SEPAR!")},
        {".", "41.00.01", QStringLiteral("Δεν Υπάρχει ανωτεροβάθμιος !")},
        {".", "70.00.01", QStringLiteral("Ο ανωτεροβάθμιος 70.00 χαρακτηρίσθηκε ώς κινούμενος !")},
    };
    for (const Case& c : cases) {
        useSeparator(QLatin1String(c.separator));
        const QStringList before = rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(names().account));
        const FormSaveReply reply = storeAccount(QLatin1String(c.code));
        EXPECT_FALSE(reply.ok) << c.code;
        EXPECT_EQ(reply.error, c.message) << c.code;
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(names().account)), before) << c.code;
    }
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, ChartOfAccountsTest, testing::Values(erp::Schema::A, erp::Schema::G),
                         [](const testing::TestParamInfo<erp::Schema>& info) {
                             return std::string("Schema") + erp::SchemaName(info.param);
                         });

}  // namespace
}  // namespace zentra::test
