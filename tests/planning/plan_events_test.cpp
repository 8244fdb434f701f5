// The optimiser's server events through the server agent of a SQLite application: a plan
// written as steps and items for its process, written again in place of the first, taken
// back leaving the process's own step and hand-made item; refused plans leaving the tables
// as they were; the plan input's durations stored for the request's user alone; with the
// ERP's production orders at hand, each production slot's order written with the plan's
// posting values and named by its step, and every order taken back with the plan, or with
// the plan written again, and a refused order leaving nothing of the plan.

#include "core/context/process_context.h"
#include "planning/plan_protocol.h"
#include "planning/production_order_port.h"
#include "platform/base/exception.h"
#include "tests/planning/plan_world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zentra::planning::test {
namespace {

const QString kSession = QStringLiteral("admin;127.0.0.1");
const QString kUser = QStringLiteral("admin");

QStringList Create(const QString& process, const QString& text)
{
    return CreatePlanArguments(kSession, kUser, process, text);
}

std::vector<SchedRow> Decoded(const PlanInput& input)
{
    std::u16string order;
    for (int p = input.products; p >= 1; --p)
        order.push_back(static_cast<char16_t>(p));
    std::vector<SchedRow> rows;
    DecodePlan(input, order, &rows);
    return rows;
}

TEST(PlanEvents, APlanIsWrittenReplacedAndTakenBackLeavingTheProcesssOwnWork)
{
    PlanWorld w;
    const PlanInput input = PlanWorld::Input(3, 2);
    const std::vector<SchedRow> rows = Decoded(input);
    const QString text = PlanText(input, rows, QStringLiteral("2026"), QStringLiteral("1"));
    const int n = static_cast<int>(rows.size());

    ASSERT_EQ(w.send(Create(QStringLiteral("50"), text)), QStringList());
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE OV_PROCESS = 50 AND BUDGET_FLAG = '1'"), n);
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP WHERE OV_PROCESS = 50 AND STEP_DESCR IN ('Production Order', "
                      "'Setup Machine')"),
              n);
    // Every item names a step of the plan made for it, its kind the step's.
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP_SCHED S INNER JOIN OV_STEP P ON S.OV_STEP = P.OV_STEP WHERE "
                      "S.BUDGET_FLAG = '1' AND ((S.ACTIVITY = 'prod' AND P.STEP_DESCR = 'Production Order' AND "
                      "P.STEP_ID = 12) OR (S.ACTIVITY = 'setup' AND P.STEP_DESCR = 'Setup Machine' AND P.STEP_ID = "
                      "11))"),
              n);
    // The last row: the production of the first product of the order at the last station.
    const SchedRow& last = rows.back();
    const QString item = w.value("SELECT MAX(OV_STEP_SCHED) FROM OV_STEP_SCHED");
    const auto column = [&](const QString& name) {
        return w.value(QStringLiteral("SELECT %1 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = %2").arg(name, item));
    };
    const double span = last.EndTime - last.StartTime;
    EXPECT_EQ(column("OV_RESOURCE_GROUP"), last.StationKey);
    EXPECT_EQ(column("STITLE"), QStringLiteral("prod"));
    EXPECT_EQ(column("COLOR_ID"), QString::number(last.RowColor));
    EXPECT_NEAR(column("STIME").toDouble(), span, 1e-9);
    EXPECT_NEAR(column("SMHOURS").toDouble(), span, 1e-9);
    EXPECT_NEAR(column("SHHOURS").toDouble(), span * last.RowPersons, 1e-9);
    EXPECT_NEAR(column("QUANT0").toDouble(), last.RowQuantity, 1e-9);
    EXPECT_EQ(w.value("SELECT P.COMM FROM OV_STEP P INNER JOIN OV_STEP_SCHED S ON S.OV_STEP = P.OV_STEP WHERE "
                      "S.OV_STEP_SCHED = "
                      + item),
              QStringLiteral("Bracket"))
        << "the product's title";
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP P WHERE P.COMM = 'Plate'"),
              std::count_if(rows.begin(), rows.end(), [](const SchedRow& r) { return r.ProductKey == u"3"; }))
        << "a product without a title is named";

    // Written again: the first plan is replaced, not added to.
    ASSERT_EQ(w.send(Create(QStringLiteral("50"), text)), QStringList());
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE OV_PROCESS = 50"), n + 1);
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP WHERE OV_PROCESS = 50"), n + 1);

    // Taken back: exactly what the plan wrote.
    EXPECT_EQ(w.send(DeletePlanArguments(kSession, kUser, QStringLiteral("50"), QStringLiteral("77"),
                                         QStringLiteral("2026"), QStringLiteral("1"))),
              QStringList());
    EXPECT_EQ(w.value("SELECT OV_STEP_SCHED FROM OV_STEP_SCHED WHERE OV_PROCESS = 50"), QStringLiteral("80"));
    EXPECT_EQ(w.value("SELECT OV_STEP FROM OV_STEP WHERE OV_PROCESS = 50"), QStringLiteral("70"));
}

// Stands in for the ERP: keeps the orders asked for and those taken back.
struct OrderBook {
    OrderBook()
    {
        ProcessContext::Instance()->State<ProductionOrderPort>() = {
            [this](TZThread&, const ProductionOrder& order) {
                if (refuse)
                    throw Exception(QStringLiteral("Posting refused"));
                written.push_back(order);
                return QString::number(1000 + int(written.size()));
            },
            [this](TZThread&, const ProductionOrder& context, const QString& document) {
                taken << context.process + u':' + context.tag + u':' + document;
            }};
    }
    ~OrderBook() { ProcessContext::Instance()->State<ProductionOrderPort>() = {}; }
    std::vector<ProductionOrder> written;
    QStringList taken;
    bool refuse = false;
};

TEST(PlanEvents, EachProductionSlotHasItsOrderWhichTheStepNamesAndTheUndoTakesBack)
{
    PlanWorld w;
    OrderBook orders;
    const PlanInput input = PlanWorld::Input(3, 2);
    const std::vector<SchedRow> rows = Decoded(input);
    const QString text = PlanText(input, rows, QStringLiteral("2026"), QStringLiteral("1"));
    const auto production =
        std::count_if(rows.begin(), rows.end(), [](const SchedRow& r) { return r.RowKind == u"prod"; });
    ASSERT_GT(production, 0);

    ASSERT_EQ(w.send(Create(QStringLiteral("50"), text)), QStringList());
    ASSERT_EQ(qsizetype(orders.written.size()), production);
    const ProductionOrder& first = orders.written.front();
    EXPECT_EQ(QStringList({first.process, first.fiscalYear, first.company, first.tag}),
              QStringList({"50", "2026", "1", "77"}))
        << "the plan's posting values and tag";
    const auto firstRow =
        std::find_if(rows.begin(), rows.end(), [](const SchedRow& r) { return r.RowKind == u"prod"; });
    EXPECT_EQ(first.product, firstRow->ProductKey);
    EXPECT_EQ(first.station, firstRow->StationKey);
    EXPECT_DOUBLE_EQ(first.quantity, firstRow->RowQuantity);
    EXPECT_EQ(w.value("SELECT PARAMS FROM OV_STEP WHERE STEP_DESCR = 'Production Order' ORDER BY OV_STEP"),
              QStringLiteral("1001#$%OV_PROD_ORDER_E.FM#$%"));
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP WHERE STEP_DESCR = 'Setup Machine' AND PARAMS IS NOT NULL AND "
                      "PARAMS <> ''"),
              0)
        << "a set-up has no order";

    // Written again: the first plan's orders go before the new ones are made.
    ASSERT_EQ(w.send(Create(QStringLiteral("50"), text)), QStringList());
    EXPECT_EQ(orders.taken.size(), production);
    EXPECT_EQ(orders.taken.front(), QStringLiteral("50:77:1001"));

    // Taken back: the second plan's orders.
    orders.taken.clear();
    EXPECT_EQ(w.send(DeletePlanArguments(kSession, kUser, QStringLiteral("50"), QStringLiteral("77"),
                                         QStringLiteral("2026"), QStringLiteral("1"))),
              QStringList());
    EXPECT_EQ(orders.taken.size(), production);
    EXPECT_EQ(orders.taken.front(), QStringLiteral("50:77:%1").arg(1001 + production));

    // An order the ERP refuses refuses the plan: nothing of it is written.
    orders.refuse = true;
    EXPECT_EQ(w.send(Create(QStringLiteral("50"), text)).value(0), QStringLiteral("error"));
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP WHERE OV_PROCESS = 50"), 1);
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE OV_PROCESS = 50"), 1);
}

TEST(PlanEvents, ARefusedPlanLeavesTheTablesAsTheyWere)
{
    PlanWorld w;
    const PlanInput input = PlanWorld::Input(2, 2);
    std::vector<SchedRow> rows = Decoded(input);
    const QString good = PlanText(input, rows, {}, {});
    ASSERT_EQ(w.send(Create(QStringLiteral("50"), good)), QStringList());
    const int before = w.count("SELECT COUNT(*) FROM OV_STEP_SCHED");

    std::vector<SchedRow> badStation = rows, noProduct = rows;
    badStation.back().StationKey = QStringLiteral("901 OR 1=1");
    noProduct.back().ProductKey.clear();
    QStringList items = good.split(QStringLiteral("&@$"));
    QStringList shortText = items.mid(0, items.size() - 1);
    QStringList badNumber = items;
    badNumber[12] = QStringLiteral("noon");
    const struct {
        const char* what;
        QString process, text, reason;
    } cases[] = {
        {"a count that is no number", "50", "many&@$" + items.mid(1).join("&@$"), "row count"},
        {"a count past the rows a plan may hold", "50", "6001", "row count"},
        {"an item missing", "50", shortText.join("&@$"), "items, not"},
        {"a start that is no number", "50", badNumber.join("&@$"), "no number"},
        {"a station that is no key, in the last row", "50", PlanText(input, badStation, {}, {}), "not a key"},
        {"a row without its product", "50", PlanText(input, noProduct, {}, {}), "no product"},
        {"a process that is no key", "50; DELETE FROM OV_STEP", good, "not a key"},
        {"a process that does not exist", "51", good, "no process"},
    };
    for (const auto& c : cases) {
        const QStringList reply = w.send(Create(c.process, c.text));
        EXPECT_EQ(reply.value(0), QStringLiteral("error")) << c.what;
        EXPECT_TRUE(reply.value(1).contains(c.reason)) << c.what << ": " << reply.value(1).toStdString();
        EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP_SCHED"), before) << c.what;
    }
}

TEST(PlanEvents, ThePlanInputsDurationsAreStoredForTheRequestsUserAlone)
{
    PlanWorld w;
    w.world->execute("INSERT INTO OV_SCHEDULING (UNAME, PROD_ID, STATION_ID) VALUES ('admin', 9, 9)");
    w.world->execute("INSERT INTO OV_SCHEDULING (UNAME, PROD_ID, STATION_ID) VALUES ('maria', 9, 9)");
    const PlanInput input = PlanWorld::Input(3, 2);
    EXPECT_EQ(w.send(StorePlanInputArguments(kSession, kUser, input)), QStringList());
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_SCHEDULING WHERE UNAME = 'admin'"), 6);
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_SCHEDULING WHERE UNAME = 'maria'"), 1);
    const PlanCell& c = input.cell(2, 1);
    EXPECT_EQ(w.value("SELECT SETUP_ID FROM OV_SCHEDULING WHERE UNAME = 'admin' AND PROD_ID = 3 AND STATION_ID = 2"),
              QString::number(c.setupGroup));
    EXPECT_NEAR(w.value("SELECT HD_RATE FROM OV_SCHEDULING WHERE UNAME = 'admin' AND PROD_ID = 3 AND STATION_ID = 2")
                    .toDouble(),
                c.hP, 1e-12);
    EXPECT_NEAR(w.value("SELECT D_SETUP FROM OV_SCHEDULING WHERE UNAME = 'admin' AND PROD_ID = 3 AND STATION_ID = 2")
                    .toDouble(),
                c.dS, 1e-12);
}

// The durations of the most cells a plan takes (300 products on 10 stations) are stored;
// one cell more is refused before anything is written, so the user's earlier rows stay.
TEST(PlanEvents, TheMostCellsOfAPlanInputAreStoredAndOneMoreLeavesTheEarlierRows)
{
    PlanWorld w;
    const PlanInput input = PlanWorld::Input(300, 10);
    ASSERT_EQ(w.send(StorePlanInputArguments(kSession, kUser, input)), QStringList());
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_SCHEDULING WHERE UNAME = 'admin'"), 3000);

    QStringList items = DurationsText(input).split(kPlanSeparator);
    items[0] = QStringLiteral("3001");
    items << QStringLiteral("301") << QStringLiteral("1") << QStringLiteral("1") << QStringLiteral("1")
          << QStringLiteral("1") << QStringLiteral("1") << QStringLiteral("1");
    QStringList arguments = StorePlanInputArguments(kSession, kUser, input);
    arguments.last() = items.join(kPlanSeparator);
    const QStringList reply = w.send(arguments);
    EXPECT_EQ(reply.value(0), QStringLiteral("error"));
    EXPECT_EQ(reply.value(1), QStringLiteral("The plan input's durations are not a list of 3000 cells at most"));
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_SCHEDULING WHERE UNAME = 'admin'"), 3000);
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_SCHEDULING WHERE PROD_ID = 301"), 0);
}

// A plan text of the most rows a plan holds (a set-up and a production per product and
// station: 6000) is read; one row more is refused by its count.
TEST(PlanText, TheMostRowsAPlanHoldsAreReadAndOneMoreIsRefused)
{
    const auto text = [](int rows) {
        QStringList items{QString::number(rows)};
        for (int i = 0; i < 11 + 13 * rows; ++i)
            items << QStringLiteral("1");
        return items.join(kPlanSeparator);
    };
    EXPECT_EQ(ParsePlanText(text(kMaxPlanRows)).rows.size(), size_t(6000));
    try {
        ParsePlanText(text(kMaxPlanRows + 1));
        ADD_FAILURE() << "a plan of 6001 rows was read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The plan's row count \"6001\" is not a whole number from 0 to 6000"));
    }
}

}  // namespace
}  // namespace zentra::planning::test
