// Random saves, re-saves and deletes of invoices, with or without goods lines, in either
// schema, a few hundred steps per seed, with the ledger's invariants checked after every
// step: each stored event's entry balances, storing an event unchanged gives the same rows
// again, a deleted event leaves no ledger row and no company entry, no row names a missing
// account, no amount has more decimals than its currency, every partner balance is the
// recount of its rows, every goods line has its one stock row, every analytic account's
// totals (schema G) are the sums of its rows, no securities ledger row names a missing
// event or security and no two securities share a number, every security is the recount of
// its ledger (covered the sum of its rows, remaining what is left of its face with less than
// a cent taken as nothing, settled exactly when nothing remains), every goods line has the
// serial rows of its text, and a refused save changes nothing. In schema A a step may also be
// a production plan's orders (each the made goods in and its inputs out of stock), the same
// invariants holding while they stand, and every ledger as it was once they are taken back.
// A failure names its seed and step; set ZENTRA_POSTING_SEED to replay one seed.

#include "erp/fixed_point.h"
#include "erp/goods_schema.h"
#include "erp/posting_messages.h"
#include "erp/production_orders.h"
#include "storage/sql/session_transaction.h"
#include "tests/erp/posting_fixture.h"

#include <QRandomGenerator>
#include <QSet>

#include <cmath>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

using erp::Amount;

class PostingPropertyTest : public PostingFixture, public testing::WithParamInterface<erp::Schema> {
protected:
    PostingPropertyTest() { schemaKind = GetParam(); }

    void SetUp() override
    {
        PostingFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Alpha Ltd's account stands for it: every account line on it also keeps a partner row
        // for Alpha Ltd.
        exec(QStringLiteral("UPDATE %1 SET %2 = 200 WHERE %1 = '30.00.200'").arg(names().account, names().partner));
        if (schemaKind != erp::Schema::A)
            return;
        // A production order posts no value: ten widgets are made of two loose items and five
        // advices.
        exec(QStringLiteral("INSERT INTO OV_T_EVENT (OV_T_EVENT, CODE, DESCR, KEVENT1, KEVENT2, K_LOG) VALUES (12, "
                            "'OV_PRDORD', 'Production order', 1, 2, '0')"));
        exec(QStringLiteral(
            "INSERT INTO OV_PROD_FORM (OV_PROD_FORM, OV_GOOD, PQUANT, OV_UNITMEAS) VALUES (1, 1, 10, 1)"));
        exec(QStringLiteral(
            "INSERT INTO OV_PROD_FORM_GOOD (OV_PROD_FORM, OV_GOOD, OV_UNITMEAS, SPC) VALUES (1, 3, 1, 2)"));
        exec(QStringLiteral(
            "INSERT INTO OV_PROD_FORM_GOOD (OV_PROD_FORM, OV_GOOD, OV_UNITMEAS, SPC) VALUES (1, 2, 1, 5)"));
        // The orders are dated the day they are written: a day of the books' year.
        app.Clock = [] { return QDateTime(QDate(2024, 3, 15), QTime(9, 0)); };
    }

    // Every row of the ledgers and of the events with their lines.
    QStringList ledgers()
    {
        const erp::PostingNames& n = names();
        const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
        QStringList all;
        for (const QString& table : {n.event, n.accountLedger, n.companyEntry, n.partnerLedger, n.partnerBalance,
                                     n.securityLedger, g.line, g.ledger})
            all += rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        return all;
    }

    // A plan's production orders written, checked while they stand, then taken back: every
    // ledger is as it was.
    void planAndUndo(QRandomGenerator& random, QStringList& deleted)
    {
        const QStringList before = ledgers();
        planning::ProductionOrder order;
        order.fiscalYear = QStringLiteral("2024");
        order.company = QStringLiteral("1");
        order.process = QStringLiteral("50");
        order.tag = QStringLiteral("77");
        order.componentWarehouse = QStringLiteral("1");
        order.productWarehouse = QStringLiteral("2");
        order.product = QStringLiteral("1");
        QStringList documents;
        {
            TSessionTransaction transaction(ctx);
            for (int k = int(random.bounded(1, 4)); k > 0; --k) {
                order.quantity = double(random.bounded(1, 60));
                documents << erp::WriteProductionOrder(*ctx, order);
            }
            transaction.Commit();
        }
        const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
        for (const QString& document : documents)
            EXPECT_EQ(rows(QStringLiteral("SELECT l.%1, l.COEF, l.WAREHOUSE, r.%2, r.%3 FROM %4 l, %5 r WHERE "
                                          "r.CREAT = l.%4 AND l.%6 = %7 ORDER BY l.%4")
                               .arg(g.goods, g.rules[6].ledgerColumn, g.rules[7].ledgerColumn, g.line, g.ledger,
                                    names().eventKey, document))
                          .size(),
                      3)
                << "order " << document.toStdString() << ": the product in and its two inputs out";
        expectInvariants(deleted);
        {
            TSessionTransaction transaction(ctx);
            for (const QString& document : documents)
                erp::DeleteProductionOrder(*ctx, order, document);
            transaction.Commit();
        }
        deleted += documents;
        EXPECT_EQ(ledgers(), before) << "the plan taken back left rows behind";
        expectInvariants(deleted);
    }

    // A pair of account lines that balance: Alpha Ltd's account debited, sales credited.
    // The debit line may name a partner: a partner row for it, and with a payment date a
    // security.
    struct AccountLinePair {
        QString amount;
        QString debitKey, creditKey;
        QString partner;  // empty: none
    };

    // A securities line without a maturity date: it covers an existing security by its
    // amount and makes none.
    struct CoveringLine {
        QString security;
        QString amount;
        QString key;
    };

    // What a saved event is: an invoice, and its goods lines when it is a goods invoice.
    struct Saved {
        Invoice invoice;
        QList<GoodsLine> lines;
        bool goods = false;
        QList<AnalyticLine> analytic;  // schema G only
        QList<AccountLinePair> accountLines;
        QString paymentDay;  // empty: no payment date
        QList<CoveringLine> covering;
    };

    FormSaveReply saveEvent(int mode, const QString& key, const Saved& event)
    {
        FormSaveRequest request = event.goods ? GoodsInvoiceRequest(schemaKind, mode, key, event.invoice, event.lines)
                                              : InvoiceRequest(schemaKind, mode, key, event.invoice);
        if (mode != 3 && !event.analytic.isEmpty())
            AddAnalyticLines(request, event.analytic);
        const erp::PostingNames& n = names();
        request.tables[0].fields << n.paymentDate;
        request.tables[0].rows[0] << event.paymentDay;
        if (mode != 3 && !event.accountLines.isEmpty()) {
            FormSaveTable lines{
                n.accountLine, n.eventKey, {n.accountLine, n.accountKey, n.debit, n.credit, n.partner, "_delkey"}, {}};
            const auto marked = [](QString text) { return text.replace(u'.', QStringLiteral("_ds_")); };
            for (const AccountLinePair& pair : event.accountLines) {
                lines.rows << QStringList{pair.debitKey, "30.00.200", marked(pair.amount), "0", pair.partner, "0"};
                lines.rows << QStringList{pair.creditKey, "70.00", "0", marked(pair.amount), "", "0"};
            }
            request.tables << lines;
        }
        if (mode != 3 && !event.covering.isEmpty()) {
            FormSaveTable lines{n.securityLine, n.eventKey, {n.securityLine, n.security, n.faceAmount, "_delkey"}, {}};
            for (const CoveringLine& line : event.covering)
                lines.rows << QStringList{line.key, line.security, QString(line.amount).replace(u'.', "_ds_"), "0"};
            request.tables << lines;
        }
        return saveRequest(request);
    }

    // None or one covering line of a security the books hold, by amounts that meet the
    // faces the account rules give (1.50 to 3.50) exactly, by less than a cent, or past them;
    // a stored event's lines keep their keys.
    QList<CoveringLine> randomCovering(QRandomGenerator& random, const QList<CoveringLine>& stored)
    {
        const QStringList securities = rows(QStringLiteral("SELECT %1 FROM %1").arg(names().security));
        if (securities.isEmpty())
            return {};
        const int count = stored.isEmpty() ? int(random.bounded(2)) : int(stored.size());
        QList<CoveringLine> lines;
        for (int i = 0; i < count; ++i)
            lines << CoveringLine{securities[int(random.bounded(qsizetype(securities.size())))],
                                  QStringList{"0.5", "1", "1.495", "1.5", "2.4999", "3"}[random.bounded(6)],
                                  stored.isEmpty() ? QString() : stored[i].key};
        return lines;
    }

    QList<CoveringLine> storedCovering(const QString& event, QList<CoveringLine> lines)
    {
        const QStringList keys = rows(QStringLiteral("SELECT %1 FROM %1 WHERE %2 = %3 ORDER BY %1")
                                          .arg(names().securityLine, names().eventKey)
                                          .arg(event.toLongLong()));
        for (int i = 0; i < lines.size() && i < keys.size(); ++i)
            lines[i].key = keys[i];
        return lines;
    }

    // None or one pair of account lines, a few amounts only so that securities meet again;
    // a stored event's lines keep their keys.
    QList<AccountLinePair> randomAccountLines(QRandomGenerator& random, const QList<AccountLinePair>& stored)
    {
        const int count = stored.isEmpty() ? int(random.bounded(2)) : int(stored.size());
        QList<AccountLinePair> pairs;
        for (int i = 0; i < count; ++i)
            pairs << AccountLinePair{
                QStringLiteral("%1.50").arg(random.bounded(1, 4)), stored.isEmpty() ? QString() : stored[i].debitKey,
                stored.isEmpty() ? QString() : stored[i].creditKey, QStringList{"", "200", "201"}[random.bounded(3)]};
        return pairs;
    }

    QList<AccountLinePair> storedAccountLines(const QString& event, QList<AccountLinePair> pairs)
    {
        const erp::PostingNames& n = names();
        const QStringList keys = rows(QStringLiteral("SELECT %1 FROM %1 WHERE %2 = %3 ORDER BY %1")
                                          .arg(n.accountLine, n.eventKey)
                                          .arg(event.toLongLong()));
        for (int i = 0; i < pairs.size() && 2 * i + 1 < keys.size(); ++i) {
            pairs[i].debitKey = keys[2 * i];
            pairs[i].creditKey = keys[2 * i + 1];
        }
        return pairs;
    }

    // None to two analytic lines of random accounts and amounts in schema G; a stored
    // event's lines keep their keys.
    QList<AnalyticLine> randomAnalytic(QRandomGenerator& random, const QList<AnalyticLine>& stored)
    {
        if (schemaKind != erp::Schema::G)
            return {};
        QList<AnalyticLine> lines;
        const int count = stored.isEmpty() ? int(random.bounded(3)) : int(stored.size());
        for (int i = 0; i < count; ++i) {
            AnalyticLine line;
            line.key = stored.isEmpty() ? QString() : stored[i].key;
            line.account = QString::number(random.bounded(1, 3));
            line.debit = Amount::FromUnits(qint64(random.bounded(0, 100000)) * 100).toText(2);
            line.credit = Amount::FromUnits(qint64(random.bounded(0, 100000)) * 100).toText(2);
            lines << line;
        }
        return lines;
    }

    QList<AnalyticLine> storedAnalytic(const QString& event, QList<AnalyticLine> lines)
    {
        const QStringList keys = rows(
            QStringLiteral("SELECT KE_ALOG FROM KE_ALOG WHERE EVENT = %1 ORDER BY KE_ALOG").arg(event.toLongLong()));
        for (int i = 0; i < lines.size() && i < keys.size(); ++i)
            lines[i].key = keys[i];
        return lines;
    }

    // The rows an event posted, without their own keys.
    QStringList postedRows(const QString& event)
    {
        const erp::PostingNames& n = names();
        const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
        QStringList all = rows(QStringLiteral("SELECT %1, %2, %3, ARTH_NO, %4, %5, %6 FROM %7 WHERE %8 = %9 ORDER BY "
                                              "ARTH_NO, %5, %6")
                                   .arg(n.accountKey, n.companyKey, n.currencyColumn, n.lineReason, n.debit, n.credit,
                                        n.accountLedger, n.eventKey)
                                   .arg(event.toLongLong()));
        all += rows(QStringLiteral("SELECT %1, %2, %3, %4, %5, CREAT FROM %6 WHERE %7 = %8")
                        .arg(g.warehouse, g.goods, g.rules[1].ledgerColumn, g.rules[5].ledgerColumn, g.accountCredit,
                             g.ledger, n.eventKey)
                        .arg(event.toLongLong()));
        // (A made security's row names the account row that made it, which a re-save writes anew.)
        all += rows(QStringLiteral("SELECT %1, %2, %3, TYPE FROM %4 WHERE %5 = %6")
                        .arg(n.security, n.rowCovered, n.securityStatus, n.securityLedger, n.eventKey)
                        .arg(event.toLongLong()));
        all.sort();
        return all;
    }

    // One to four lines of widgets (with VAT) and advice (without); the stored lines' keys
    // are kept, so a re-save changes them instead of adding lines.
    QList<GoodsLine> randomLines(QRandomGenerator& random, const QList<GoodsLine>& stored)
    {
        QList<GoodsLine> lines;
        const int count = stored.isEmpty() ? int(random.bounded(1, 5)) : int(stored.size());
        for (int i = 0; i < count; ++i) {
            GoodsLine line;
            line.key = stored.isEmpty() ? QString() : stored[i].key;
            const bool widgets = random.bounded(3) != 0;
            line.goods = widgets ? QStringLiteral("1") : QStringLiteral("2");
            line.quantity = QString::number(random.bounded(1, 20));
            line.value = Amount::FromUnits(qint64(random.bounded(0, 1000000)) * 100).toText(2);
            line.vat =
                widgets ? Amount::FromUnits(qint64(random.bounded(0, 250000)) * 100).toText(2) : QStringLiteral("0");
            line.serials = QStringList{"", "S1", "S1,S2,S3", "S1,,S3", " A ,B"}[random.bounded(5)];
            lines << line;
        }
        return lines;
    }

    // The keys of an event's stored goods lines, in the order they were made.
    QList<GoodsLine> storedLines(const QString& event, QList<GoodsLine> lines)
    {
        const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
        const QStringList keys = rows(QStringLiteral("SELECT %1 FROM %1 WHERE %2 = %3 ORDER BY %1")
                                          .arg(g.line, names().eventKey)
                                          .arg(event.toLongLong()));
        for (int i = 0; i < lines.size() && i < keys.size(); ++i)
            lines[i].key = keys[i];
        return lines;
    }

    Invoice randomInvoice(QRandomGenerator& random)
    {
        Invoice invoice;
        invoice.customer = random.bounded(2) ? QStringLiteral("200") : QStringLiteral("201");
        const int currency = int(random.bounded(3)) + 1;
        invoice.currency = QString::number(currency);
        if (currency != 1)
            invoice.rate = Amount::FromUnits(qint64(random.bounded(5000, 30000))).toText(4);
        invoice.net = Amount::FromUnits(qint64(random.bounded(0, 10000000)) * 100).toText(2);
        invoice.vat = Amount::FromUnits(qint64(random.bounded(0, 2500000)) * 100).toText(2);
        invoice.number = QString::number(random.bounded(3, 8));
        return invoice;
    }

    // Every invariant of the books after a step; false after the first that fails.
    void expectInvariants(const QStringList& deleted)
    {
        const erp::PostingNames& n = names();
        for (const QString& event : rows(QStringLiteral("SELECT %1 FROM %2").arg(n.eventKey, n.event))) {
            Amount debit, credit;
            for (const QString& row : rows(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = %5")
                                               .arg(n.debit, n.credit, n.accountLedger, n.eventKey)
                                               .arg(event.toLongLong()))) {
                debit += Amount::FromText(row.section(u'|', 0, 0));
                credit += Amount::FromText(row.section(u'|', 1, 1));
            }
            EXPECT_EQ(debit, credit) << "event " << event.toStdString() << " does not balance";
        }
        for (const QString& event : deleted)
            for (const QString& ledger : n.eventLedgers + QStringList{n.companyEntry})
                EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                                    .arg(ledger, n.eventKey)
                                    .arg(event.toLongLong())),
                          "0")
                    << ledger.toStdString() << " keeps rows of the deleted event " << event.toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 NOT IN (SELECT %3 FROM %4 WHERE %5 = 1)")
                            .arg(n.accountLedger, n.accountKey, n.account, n.account, n.accountMovable)),
                  "0")
            << "a ledger row names a missing account or one that takes no rows";
        // The company's currency has two decimals; the event currency line keeps its own.
        for (const QString& row : rows(QStringLiteral("SELECT %1, %2 FROM %3").arg(n.debit, n.credit, n.accountLedger)))
            for (const QString& amount : row.split(u'|'))
                EXPECT_EQ(Amount::FromText(amount).roundedTo(2), Amount::FromText(amount)) << amount.toStdString();
        for (const QString& row :
             rows(QStringLiteral("SELECT l.%1, e.%2 FROM %3 l, %4 e WHERE l.%5 = e.%5")
                      .arg(n.amountInCurrency, n.currencyColumn, n.eventCurrency, n.event, n.eventKey))) {
            const int decimals = row.section(u'|', 1, 1) == u"3" ? 0 : 2;
            const Amount amount = Amount::FromText(row.section(u'|', 0, 0));
            EXPECT_EQ(amount.roundedTo(decimals), amount) << row.toStdString();
        }
        expectPartnerBalances();
        expectStockRows();
        expectSecurities();
        expectSecurityRecounts();
        expectSerialRows();
        if (schemaKind == erp::Schema::G)
            expectAnalyticTotals();
    }

    void expectAnalyticTotals()
    {
        for (const QString& row : rows(QStringLiteral(
                 "SELECT a.ALOG, a.X, a.P, (SELECT SUM(r.X) FROM K_ALOG r WHERE r.VADOD = a.VADOD AND r.ALOG = "
                 "a.ALOG), "
                 "(SELECT SUM(r.P) FROM K_ALOG r WHERE r.VADOD = a.VADOD AND r.ALOG = a.ALOG) FROM ALOG a"))) {
            EXPECT_EQ(Amount::FromText(row.section(u'|', 1, 1)), Amount::FromText(row.section(u'|', 3, 3)))
                << "analytic debit total " << row.toStdString();
            EXPECT_EQ(Amount::FromText(row.section(u'|', 2, 2)), Amount::FromText(row.section(u'|', 4, 4)))
                << "analytic credit total " << row.toStdString();
        }
    }

    void expectSecurities()
    {
        const erp::PostingNames& n = names();
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 r WHERE r.%2 NOT IN (SELECT %2 FROM %3)")
                            .arg(n.securityLedger, n.eventKey, n.event)),
                  "0")
            << "a securities ledger row of a missing event";
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 r WHERE r.%2 NOT IN (SELECT %2 FROM %2)")
                            .arg(n.securityLedger, n.security)),
                  "0")
            << "a securities ledger row of a missing security";
        EXPECT_EQ(
            value(QStringLiteral("SELECT COUNT(*) FROM (SELECT NUMBER FROM %1 GROUP BY NUMBER HAVING COUNT(*) > 1)")
                      .arg(n.security)),
            "0")
            << "two securities of one number";
    }

    // Every security holds what its ledger counts.
    void expectSecurityRecounts()
    {
        const erp::PostingNames& n = names();
        const bool g = schemaKind == erp::Schema::G;
        for (const QString& row :
             rows(QStringLiteral("SELECT s.%1, s.%2, s.%3, s.%4, %5, (SELECT SUM(r.%6) FROM %7 r WHERE r.%1 = s.%1) "
                                 "FROM %1 s")
                      .arg(n.security, n.faceAmount, n.securityCovered, n.securityStatus,
                           g ? QStringLiteral("s.Y") : QStringLiteral("0"), n.rowCovered, n.securityLedger))) {
            const QStringList v = row.split(u'|');
            const Amount face = Amount::FromText(v[1]);
            const Amount covered = Amount::FromText(v[2]);
            const Amount counted = Amount::FromText(v[5]);
            EXPECT_EQ(covered, counted) << "covered amount of security " << row.toStdString();
            Amount remaining = face - counted;
            if (remaining < Amount::FromText(QStringLiteral("0.01")))
                remaining = Amount();
            if (g) {
                EXPECT_EQ(Amount::FromText(v[4]), remaining) << "remaining amount of security " << row.toStdString();
            }
            EXPECT_EQ(v[3] == u"3", remaining == Amount()) << "status of security " << row.toStdString();
        }
    }

    // Every goods line has one serial row per item of its text, up to its first empty one.
    void expectSerialRows()
    {
        const QString line = erp::GoodsNamesOf(schemaKind).line;
        QHash<QString, QStringList> stored;
        for (const QString& row : rows(QStringLiteral("SELECT %1, SEIR FROM %1_SEIR ORDER BY %1_SEIR").arg(line)))
            stored[row.section(u'|', 0, 0)] << row.section(u'|', 1);
        for (const QString& row : rows(QStringLiteral("SELECT %1, SERIAL_NUMBER FROM %1").arg(line))) {
            const QString key = row.section(u'|', 0, 0);
            QStringList items;
            for (const QString& item : row.section(u'|', 1).split(u',')) {
                if (item.isEmpty())
                    break;
                items << item;
            }
            EXPECT_EQ(stored.take(key), items) << "serial rows of goods line " << row.toStdString();
        }
        EXPECT_TRUE(stored.isEmpty()) << "serial rows of no goods line";
    }

    // The goods invoice takes every line's goods out of its warehouse: one stock row each.
    // (A deleted invoice's lines stay in their table, as the form leaves them.)
    void expectStockRows()
    {
        const erp::GoodsNames& g = erp::GoodsNamesOf(schemaKind);
        const erp::PostingNames& n = names();
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 l WHERE l.%3 IN (SELECT %3 FROM %4) AND (SELECT "
                                       "COUNT(*) FROM %2 r WHERE r.CREAT = l.%1) <> 1")
                            .arg(g.line, g.ledger, n.eventKey, n.event)),
                  "0")
            << "a goods line without its one stock row";
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 r WHERE r.CREAT NOT IN (SELECT %2 FROM %2)")
                            .arg(g.ledger, g.line)),
                  "0")
            << "a stock row of no goods line";
    }

    // Every partner balance is the recount of its ledger rows (zero when none is left),
    // its net on the larger side, and every key of the ledger has its balance.
    void expectPartnerBalances()
    {
        const erp::PostingNames& n = names();
        const QString key = QStringLiteral("%1, %2, %3").arg(n.companyKey, n.partner, n.currencyColumn);
        QHash<QString, std::pair<Amount, Amount>> sums;
        for (const QString& row :
             rows(QStringLiteral("SELECT %1, %2, %3 FROM %4").arg(key, n.debit, n.credit, n.partnerLedger))) {
            auto& [debit, credit] = sums[row.section(u'|', 0, 2)];
            debit += Amount::FromText(row.section(u'|', 3, 3));
            credit += Amount::FromText(row.section(u'|', 4, 4));
        }
        QSet<QString> kept;
        for (const QString& row : rows(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6")
                                           .arg(key, n.debit, n.credit, n.netDebit, n.netCredit, n.partnerBalance))) {
            const QString partnerKey = row.section(u'|', 0, 2);
            EXPECT_FALSE(kept.contains(partnerKey)) << "two balances of " << partnerKey.toStdString();
            kept << partnerKey;
            const auto [debit, credit] = sums.value(partnerKey);
            EXPECT_EQ(Amount::FromText(row.section(u'|', 3, 3)), debit) << row.toStdString();
            EXPECT_EQ(Amount::FromText(row.section(u'|', 4, 4)), credit) << row.toStdString();
            const Amount netDebit = Amount::FromText(row.section(u'|', 5, 5));
            const Amount netCredit = Amount::FromText(row.section(u'|', 6, 6));
            EXPECT_EQ(netDebit - netCredit, debit - credit) << row.toStdString();
            EXPECT_TRUE(netDebit == Amount() || netCredit == Amount()) << row.toStdString();
        }
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            EXPECT_TRUE(kept.contains(it.key())) << "no balance of " << it.key().toStdString();
    }

    void runSeed(quint32 seed, int steps)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " (ZENTRA_POSTING_SEED=" << seed << " replays it)");
        QRandomGenerator random(seed);
        QStringList live, deleted;
        QHash<QString, Saved> saved;
        for (int step = 0; step < steps && !HasFailure(); ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            const int action = live.isEmpty() ? 0 : int(random.bounded(schemaKind == erp::Schema::A ? 5 : 4));
            if (action == 4) {
                planAndUndo(random, deleted);
                continue;
            }
            const QStringList before = books();
            FormSaveReply reply;
            QString key;
            Saved event;
            if (action == 0) {  // a new invoice, half of them of goods
                event.invoice = randomInvoice(random);
                event.goods = random.bounded(2) != 0;
                if (event.goods)
                    event.lines = randomLines(random, {});
                event.analytic = randomAnalytic(random, {});
                event.accountLines = randomAccountLines(random, {});
                event.paymentDay = random.bounded(2) ? QStringLiteral("45366") : QString();
                event.covering = randomCovering(random, {});
                reply = saveEvent(2, QString(), event);
                key = reply.key;
                if (reply.ok && event.goods)
                    event.lines = storedLines(key, event.lines);
                if (reply.ok && !event.analytic.isEmpty())
                    event.analytic = storedAnalytic(key, event.analytic);
                if (reply.ok && !event.accountLines.isEmpty())
                    event.accountLines = storedAccountLines(key, event.accountLines);
                if (reply.ok && !event.covering.isEmpty())
                    event.covering = storedCovering(key, event.covering);
            } else {
                key = live[int(random.bounded(qsizetype(live.size())))];
                if (action == 1) {  // stored again unchanged: the same rows
                    const QStringList posted = postedRows(key);
                    reply = saveEvent(1, key, saved[key]);
                    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
                    EXPECT_EQ(postedRows(key), posted);
                } else if (action == 2) {  // another partner, amount, currency or lines
                    event.invoice = randomInvoice(random);
                    event.goods = saved[key].goods;
                    if (event.goods)
                        event.lines = randomLines(random, saved[key].lines);
                    event.analytic = randomAnalytic(random, saved[key].analytic);
                    event.accountLines = randomAccountLines(random, saved[key].accountLines);
                    event.paymentDay = random.bounded(2) ? QStringLiteral("45366") : QString();
                    event.covering = saved[key].covering.isEmpty() ? QList<CoveringLine>()
                                                                   : randomCovering(random, saved[key].covering);
                    reply = saveEvent(1, key, event);
                    if (reply.ok && saved[key].accountLines.isEmpty() && !event.accountLines.isEmpty())
                        event.accountLines = storedAccountLines(key, event.accountLines);
                } else {
                    reply = saveEvent(3, key, saved[key]);
                }
            }
            if (!reply.ok) {
                // Only a currency's rounding may unbalance an entry; nothing of it stays.
                EXPECT_EQ(reply.error, erp::UnbalancedEntryMessage(schemaKind)) << reply.error.toStdString();
                EXPECT_EQ(books(), before);
                continue;
            }
            if (action == 0 || action == 2) {
                saved[key] = event;
                if (action == 0)
                    live << key;
            } else if (action == 3) {
                live.removeOne(key);
                deleted << key;
            }
            expectInvariants(deleted);
        }
    }
};

TEST_P(PostingPropertyTest, LedgerInvariantsHoldOverRandomSavesResavesAndDeletes)
{
    bool fixed = false;
    const quint32 only = qEnvironmentVariable("ZENTRA_POSTING_SEED").toUInt(&fixed);
    const QList<quint32> seeds =
        fixed ? QList<quint32>{only} : QList<quint32>{1, 20261214, QRandomGenerator::global()->generate()};
    for (const quint32 seed : seeds)
        if (!HasFailure())
            runSeed(seed, 200);
}

// A form for 10 widgets takes 2 loose items and 5 advices: an order of 50 takes 10 and 25 out
// of the components' warehouse and puts the 50 widgets into the product's; taken back, it
// leaves no line and no stock row.
TEST_P(PostingPropertyTest, AProductionOrderTakesItsInputsInTheFormsProportion)
{
    if (schemaKind != erp::Schema::A)
        GTEST_SKIP() << "production orders are the platform tables'";
    planning::ProductionOrder order;
    order.fiscalYear = QStringLiteral("2024");
    order.company = QStringLiteral("1");
    order.tag = QStringLiteral("77");
    order.componentWarehouse = QStringLiteral("1");
    order.productWarehouse = QStringLiteral("2");
    order.product = QStringLiteral("1");
    order.quantity = 50;
    const QString document = erp::WriteProductionOrder(*ctx, order);
    ASSERT_FALSE(document.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT OV_T_EVENT, EVENT_E, DATE FROM OV_EVENT WHERE OV_EVENT = %1").arg(document)),
              QStringList{"12|77|15/03/2024"})
        << "the production order type, the plan's tag, the day it was written";
    EXPECT_EQ(rows(QStringLiteral("SELECT l.OV_GOOD, l.QUANT2, l.COEF, l.WAREHOUSE, r.WAREHOUSE FROM OV_KE_GOOD l "
                                  "LEFT JOIN OV_K_GOOD r ON r.CREAT = l.OV_KE_GOOD WHERE l.OV_EVENT = %1 ORDER BY "
                                  "l.OV_KE_GOOD")
                       .arg(document)),
              (QStringList{"1|50|1|2|2", "3|10|-1|1|1", "2|25|-1|1|1"}));
    erp::DeleteProductionOrder(*ctx, order, document);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_KE_GOOD WHERE OV_EVENT = %1").arg(document)), "0");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_K_GOOD WHERE OV_EVENT = %1").arg(document)), "0");
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, PostingPropertyTest, testing::Values(erp::Schema::A, erp::Schema::G),
                         [](const testing::TestParamInfo<erp::Schema>& info) {
                             return std::string("Schema") + erp::SchemaName(info.param);
                         });

}  // namespace
}  // namespace zentra::test
