// Payment coverage in schema A on a real SQLite file: an invoice of 1000.00 with a
// scenario of 30 % on delivery and 70 % by letter of credit 30 days on, once its lines
// have been valued, gets planned payments of 300.00 and 700.00 running the other way with
// the reasons swapped, linked to it and posted as budget rows of the customer; a second
// pass replaces them; a paid one freezes the set; no valued lines, no payments. The
// valuing of goods lines sets the invoicing mark: the first test sets it by hand, the last
// saves a goods invoice.

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "core/context/zthread.h"
#include "erp/payment_coverage.h"
#include "erp/posting_context.h"
#include "erp/posting_tables.h"
#include "tests/erp/posting_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class PaymentCoverageTest : public PostingFixture {
protected:
    void SetUp() override
    {
        PostingFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        for (const char* sql :
             {"CREATE TABLE OV_COVER_STAGE (OV_COVER_STAGE INTEGER PRIMARY KEY, CODE TEXT(20))",
              "CREATE TABLE OV_COVER_METH (OV_COVER_METH INTEGER PRIMARY KEY, CODE TEXT(20))",
              "CREATE TABLE OV_COVER_SCEN_CP (OV_COVER_SCEN_CP INTEGER PRIMARY KEY, OV_COVER_SCEN INTEGER, "
              "OV_COVER_STAGE INTEGER, OV_COVER_METH INTEGER, AMOUNT FLOAT, PC_FLAG TEXT(1), DAYCOUNT INTEGER, "
              "DAYCOUNT_INV_FLAG TEXT(1), INVOICING_FLAG TEXT(1))",
              "CREATE TABLE OV_PROC_CLIST (OV_PROC_CLIST INTEGER PRIMARY KEY, AGNAME TEXT(40), AGID TEXT(20), "
              "PRNAME TEXT(60), DESCR TEXT(60), DATE1 DATETIME)",
              "CREATE TABLE OV_PROC_CLIST_LST (OV_PROC_CLIST_LST INTEGER PRIMARY KEY, OV_PROC_CLIST INTEGER, "
              "DESCR TEXT(60), CWEIGHT INTEGER)",
              "INSERT INTO OV_COVER_STAGE VALUES (1, 'OV_INVOICING'), (2, 'OV_ORDERING')",
              "INSERT INTO OV_COVER_METH VALUES (1, 'OV_CASH'), (2, 'OV_LC')",
              "INSERT INTO OV_COVER_SCEN_CP VALUES (1, 7, 1, 1, 30, '1', 0, '1', '1'), "
              "(2, 7, 1, 2, 70, '1', 30, '1', '1'), (3, 7, 2, 1, 100, '1', 0, '1', '1')",
              "INSERT INTO OV_T_EVENT (OV_T_EVENT, CODE, DESCR, KEVENT1, KEVENT2, K_LOG, KS1_P) "
              "VALUES (9, 'OV_PAYMENT', 'Payment', 5, 6, '0', '=AMOUNT')",
              "INSERT INTO OV_T_PAYMENT (OV_T_PAYMENT, DESCR, CODE) VALUES (2, 'Cash cover', 'OV_CASHCOVER')"})
            exec(QString::fromLatin1(sql));
    }

    // The invoice's end of save once its goods lines were valued.
    void coverInvoice(const QString& key, quint8 invoicing = 1)
    {
        erp::PostingContext& context = erp::OpenPostingContext(*ctx);
        context.invoicingMark = invoicing;
        context.fiscalUse = QStringLiteral("2024");
        context.company = QStringLiteral("1");
        context.agentName = QStringLiteral("SALES");
        context.agentId = QStringLiteral("1");
        struct Close {
            TZThread& session;
            ~Close() { erp::ClosePostingContext(session); }
        } close{*ctx};
        erp::TableCopy events(*ctx, QStringLiteral("OV_EVENT"));
        ASSERT_TRUE(events.seekKey(key));
        erp::PostingRun run{schemaKind, names(), *ctx, *engine, context};
        erp::ApplyPaymentCoverage(run, events.entry());
    }

    QStringList payments(const QString& key)
    {
        return rows(QStringLiteral("SELECT TOTAL_AMOUNT, BUSINESS_FROM, BUSINESS_TO, REASON1, REASON2, BUDGET_FLAG, "
                                   "[DATE], AS_SECUR_FLAG, ISSUE_DATE FROM OV_EVENT WHERE EVENT_E = %1 "
                                   "ORDER BY TOTAL_AMOUNT")
                        .arg(key.toInt()));
    }
};

TEST_F(PaymentCoverageTest, AnInvoiceOf1000GetsPlannedPaymentsOf30And70PerCent)
{
    Invoice invoice;
    invoice.net = QStringLiteral("1000");
    invoice.vat = QStringLiteral("0");
    const FormSaveReply saved = save(2, QString(), invoice);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    exec(QStringLiteral("UPDATE OV_EVENT SET OV_COVER_SCEN = 7, AMOUNT = 1000 WHERE OV_EVENT = ") + saved.key);

    coverInvoice(saved.key, 0);
    EXPECT_TRUE(payments(saved.key).isEmpty()) << "no valued lines, no planned payments";

    // The saving client's process agent runs here: its new check list takes the agent's
    // title and comment.
    TAgent process(*engine);
    process.Name = QStringLiteral("SALES");
    process.Id = QStringLiteral("1");
    process.SetVar(QStringLiteral("AgentDescr"), 0, nullptr, QStringLiteral("Sales process"));
    process.SetVar(QStringLiteral("__comment"), 0, nullptr, QStringLiteral("Orders of the quarter"));
    AddRunningAgent(&process, *ctx);
    coverInvoice(saved.key);
    RemoveRunningAgent(&process, *ctx);
    EXPECT_EQ(rows(QStringLiteral("SELECT AGNAME, AGID, PRNAME, DESCR FROM OV_PROC_CLIST")),
              QStringList{"SALES|1|Sales process|Orders of the quarter"});
    const QStringList planned{"300|200|100|Our Company|Alpha Ltd|1|01/01/2024||",
                              "700|200|100|Our Company|Alpha Ltd|1|31/01/2024|1|01/01/2024"};
    EXPECT_EQ(payments(saved.key), planned);
    EXPECT_EQ(rows(QStringLiteral("SELECT AMOUNT, EVENT0 FROM OV_KE_EVENT ORDER BY AMOUNT")),
              (QStringList{"300|" + saved.key, "700|" + saved.key}));
    // Posted as budget rows: the customer's credit waits in the budget pair.
    EXPECT_EQ(rows(QStringLiteral("SELECT DEBIT, GREDIT, DEBIT_P, GREDIT_P FROM OV_BUSINESS1 WHERE OV_BUSINESS = 200")),
              QStringList{"1000|0|0|1000"});

    coverInvoice(saved.key);
    EXPECT_EQ(payments(saved.key), planned) << "a second pass replaces the planned payments";
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_KE_EVENT")), "2");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_PROC_CLIST_LST")), "1");

    // A scenario without a step for the stage leaves the planned payments as they are.
    exec(QStringLiteral("UPDATE OV_EVENT SET OV_COVER_SCEN = 8 WHERE OV_EVENT = ") + saved.key);
    coverInvoice(saved.key);
    EXPECT_EQ(payments(saved.key), planned) << "no step for the stage";
    exec(QStringLiteral("UPDATE OV_EVENT SET OV_COVER_SCEN = 7 WHERE OV_EVENT = ") + saved.key);

    // Without its day-count flag a step's payment falls due on the document's date (an
    // undated one would fit no period, and the document could not be saved).
    exec(QStringLiteral("UPDATE OV_COVER_SCEN_CP SET DAYCOUNT_INV_FLAG = '0' WHERE OV_COVER_SCEN_CP = 2"));
    coverInvoice(saved.key);
    EXPECT_EQ(payments(saved.key).value(1), "700|200|100|Our Company|Alpha Ltd|1|01/01/2024|1|01/01/2024");

    exec(QStringLiteral("UPDATE OV_EVENT SET BUDGET_FLAG = '0' WHERE TOTAL_AMOUNT = 300"));
    try {
        coverInvoice(saved.key);
        ADD_FAILURE() << "a paid planned payment did not freeze the set";
    } catch (const std::exception& refused) {
        EXPECT_EQ(QString::fromUtf8(refused.what()), erp::PaymentsAlreadyDoneMessage());
    }
}

TEST_F(PaymentCoverageTest, ASavedGoodsInvoiceIsCoveredAndOneWithoutGoodsLinesIsNot)
{
    const auto withScenario = [](FormSaveRequest request) {
        FormSaveTable& header = request.tables[0];
        header.fields << QStringLiteral("OV_COVER_SCEN") << QStringLiteral("AMOUNT");
        header.rows[0] << QStringLiteral("7") << QStringLiteral("1000");
        return request;
    };
    Invoice plain;
    plain.net = QStringLiteral("1000");
    plain.vat = QStringLiteral("0");
    const FormSaveReply unvalued = saveRequest(withScenario(InvoiceRequest(schemaKind, 2, QString(), plain)));
    ASSERT_TRUE(unvalued.ok) << unvalued.error.toStdString();
    EXPECT_TRUE(payments(unvalued.key).isEmpty());

    GoodsLine line;
    line.value = QStringLiteral("1000");
    line.vat = QStringLiteral("0");
    const FormSaveReply valued =
        saveRequest(withScenario(GoodsInvoiceRequest(schemaKind, 2, QString(), Invoice(), {line})));
    ASSERT_TRUE(valued.ok) << valued.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT TOTAL_AMOUNT FROM OV_EVENT WHERE EVENT_E = %1 ORDER BY TOTAL_AMOUNT")
                       .arg(valued.key.toInt())),
              (QStringList{"300", "700"}));
}

}  // namespace
}  // namespace zentra::test
