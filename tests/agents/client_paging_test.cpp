// Client-mode queries paging through a server on loopback: the request layouts, the
// navigation over a 250-row result in pages of 100, values on the way, statements run on
// the server, errors surfaced in the client, and nothing left behind on the server.

#include "query_fixture.h"

#include "application/appl.h"
#include "comm/command.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"
#include "services/query_page_values.h"
#include "services/query_services_cursors.h"
#include "storage/query/zquery_client.h"
#include "storage/query/zquery_pages.h"
#include "storage/storage_ports.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace zentra::test {
namespace {

class ClientPaging : public QueryFixture {
protected:
    std::unique_ptr<TZQuery> openItems()
    {
        auto query = clientQuery({"SELECT ID, CODE, PRICE, DT", "FROM ITEMS ORDER BY ID"});
        query->Activate(true);
        EXPECT_TRUE(query->IsOpen()) << query->LastError.toStdString();
        return query;
    }
    // Where the query stands: row number, the cached window, and the row's own ID.
    static QString at(TZQuery& query)
    {
        return QString("%1 [%2-%3] id %4")
            .arg(query.RecNo())
            .arg(query.Pages()->FirstRow())
            .arg(query.Pages()->LastRow())
            .arg(query.Pages()->Cache().fieldByName("ID").asString());
    }
};

TEST_F(ClientPaging, RequestLayouts)
{
    TZQuery query(&client);
    query.FetchRowCount = 100;
    query.ParamValues = QStringList{"C001", "7"};
    const QStringList lines{"SELECT CODE FROM ITEMS", "WHERE CODE = :C AND ID > :ID"};

    const QStringList page = BuildExecuteQueryRequest(query, lines, 201);
    ASSERT_EQ(page.size(), 1001);
    EXPECT_EQ(page.mid(0, 13), (QStringList{"maria;10.0.0.9", "ExecuteQuery", "synch", "Maria", "10.0.0.9", "2",
                                            lines[0], lines[1], "2", "C001", "7", "100", "201"}));
    EXPECT_EQ(page.mid(13).join(QString()), QString());

    const QStringList statement = BuildExecuteExecSQLRequest(query, lines);
    ASSERT_EQ(statement.size(), 1001);
    EXPECT_EQ(statement.mid(0, 11), page.mid(0, 11).replaceInStrings("ExecuteQuery", "ExecuteExecSQL"));
    EXPECT_EQ(statement.mid(11).join(QString()), QString());

    // No parameters: the page size follows the line count's block directly.
    query.ParamValues.clear();
    EXPECT_EQ(BuildExecuteQueryRequest(query, {"SELECT 1"}, 1).mid(5, 5),
              (QStringList{"1", "SELECT 1", "0", "100", "1"}));

    // A request may use indexes up to 1000 and no further.
    struct Case {
        int lines, values;
        bool fits;
    };
    for (const Case& c : {Case{990, 5, false}, Case{990, 2, true}, Case{992, 0, true}, Case{993, 0, false}}) {
        query.ParamValues = QStringList(c.values, "v");
        const QStringList many(c.lines, "SELECT 1");
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.values << " values");
        if (c.fits)
            EXPECT_NO_THROW(BuildExecuteQueryRequest(query, many, 1));
        else
            EXPECT_THROW(BuildExecuteQueryRequest(query, many, 1), Exception);
    }
    query.ParamValues = QStringList(2, "v");
    EXPECT_NO_THROW(BuildExecuteExecSQLRequest(query, QStringList(992, "x")));
    EXPECT_THROW(BuildExecuteExecSQLRequest(query, QStringList(993, "x")), Exception);
}

TEST_F(ClientPaging, NavigatesTwoHundredFiftyRowsInPagesOfAHundred)
{
    const auto query = openItems();
    EXPECT_EQ(served("ExecuteQuery"), 1);
    EXPECT_EQ(query->RecordCount(), 250);
    EXPECT_EQ(query->FieldCount(), 4);
    EXPECT_EQ(at(*query), "1 [1-100] id 1");
    EXPECT_TRUE(query->Bof());

    query->SetRecNo(100);
    EXPECT_FALSE(query->Eof()) << "the cache ends at row 100, the result does not";
    query->Next();
    EXPECT_EQ(at(*query), "101 [101-200] id 101");
    query->Last();
    EXPECT_EQ(at(*query), "250 [151-250] id 250");
    EXPECT_TRUE(query->Eof());
    query->SetRecNo(151);
    query->Prior();
    EXPECT_EQ(at(*query), "150 [51-150] id 150");
    query->SetRecNo(51);
    query->Prior();
    EXPECT_EQ(at(*query), "50 [1-100] id 50");
    EXPECT_EQ(served("ExecuteQuery"), 4);

    // Row numbers written outside the result stop at its ends; inside the window no
    // request is needed.
    struct Case {
        int write;
        const char* expected;
    };
    for (const Case& c : {Case{0, "1 [1-100] id 1"}, Case{-5, "1 [1-100] id 1"}, Case{77, "77 [1-100] id 77"},
                          Case{9999, "250 [250-250] id 250"}, Case{180, "180 [180-250] id 180"}}) {
        query->SetRecNo(c.write);
        EXPECT_EQ(at(*query), c.expected) << "RecNo := " << c.write;
    }
    query->MoveBy(-30);
    EXPECT_EQ(at(*query), "150 [150-249] id 150");
    query->First();
    EXPECT_EQ(at(*query), "1 [1-100] id 1");
    query->Prior();
    EXPECT_TRUE(query->Bof());
    EXPECT_EQ(query->RecNo(), 1);
}

TEST_F(ClientPaging, ReadingToTheEndFetchesEachPageOnce)
{
    const auto query = openItems();
    QStringList codes;
    for (query->First(); !query->Eof(); query->Next())
        codes << query->Pages()->Cache().fieldByName("CODE").asString();
    ASSERT_EQ(codes.size(), 250);
    for (int n = 1; n <= 250; ++n)
        ASSERT_EQ(codes[n - 1], QString("C%1").arg(n, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(served("ExecuteQuery"), 3);
    query->Close();
    EXPECT_FALSE(query->IsOpen());
    EXPECT_TRUE(everyContextFree());
}

TEST_F(ClientPaging, ValuesKeepTheirTypes)
{
    const auto query = clientQuery({"SELECT ID, NAME, PRICE, DT, CODE FROM ITEMS WHERE ID IN (3, 4) ORDER BY ID"});
    serverExecute("UPDATE ITEMS SET NAME = NULL, PRICE = NULL, DT = NULL WHERE ID = 4");
    query->Activate(true);
    ASSERT_TRUE(query->IsOpen()) << query->LastError.toStdString();
    TZFlatTable& cache = query->Pages()->Cache();
    EXPECT_EQ(cache.fieldByName("ID").dataType(), db::FieldType::Integer);
    EXPECT_EQ(cache.fieldByName("PRICE").dataType(), db::FieldType::Float);
    EXPECT_EQ(cache.fieldByName("DT").dataType(), db::FieldType::DateTime);
    EXPECT_EQ(cache.fieldByName("CODE").size(), 10);
    EXPECT_DOUBLE_EQ(cache.fieldByName("PRICE").asFloat(), 3.25);
    // A time of day survives the trip.
    EXPECT_EQ(cache.fieldByName("DT").asDateTime(), QDateTime(QDate(2026, 1, 4), QTime(10, 30)));
    query->Next();
    EXPECT_EQ(query->RecNo(), 2);
    EXPECT_TRUE(cache.fieldByName("NAME").isNull() || cache.fieldByName("NAME").asString().isEmpty());
    EXPECT_TRUE(cache.fieldByName("PRICE").isNull());
    EXPECT_TRUE(cache.fieldByName("DT").isNull());
    EXPECT_EQ(cache.fieldByName("CODE").asString(), "C004");
}

TEST_F(ClientPaging, StatementsRunOnTheServer)
{
    const auto update = clientQuery({"UPDATE ITEMS SET NAME = :NAME", "WHERE ID = :ID"});
    update->ParamValues = QStringList{"it's new", "12"};
    update->Execute();
    EXPECT_TRUE(update->LastError.isEmpty());
    EXPECT_EQ(served("ExecuteExecSQL"), 1);

    const auto check = clientQuery({"SELECT NAME FROM ITEMS WHERE ID = :ID"});
    check->ParamValues = QStringList{"12"};
    check->Activate(true);
    ASSERT_TRUE(check->IsOpen());
    EXPECT_EQ(check->RecordCount(), 1);
    EXPECT_EQ(check->Pages()->Cache().field(0).asString(), "it's new");
}

TEST_F(ClientPaging, ServerErrorsReachTheClient)
{
    QStringList shown;
    appl->State<StoragePorts>().ShowUserMessage = [&](const QString& key, const QStringList& args) {
        shown << key + ": " + args.join(',');
    };

    // Opening keeps the error; the columns wait for the first page that succeeds.
    const auto query = clientQuery({"SELECT * FROM NO_SUCH_TABLE"});
    query->Activate(true);
    EXPECT_FALSE(query->IsOpen());
    EXPECT_TRUE(query->LastError.contains("NO_SUCH_TABLE")) << query->LastError.toStdString();
    EXPECT_TRUE(query->LastError.startsWith("The statement could not be run: ")) << query->LastError.toStdString();
    EXPECT_TRUE(query->LastError.endsWith(":SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_TRUE(query->Pages()->ColumnsPending());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("A_USERS_MESSAGE: ")) << shown[0].toStdString();
    query->Next();  // nothing is known: nothing moves, nothing is asked
    EXPECT_EQ(served("ExecuteQuery"), 1);

    query->SQL = QStringList{"SELECT CODE FROM ITEMS WHERE ID = 5"};
    query->Activate(true);
    ASSERT_TRUE(query->IsOpen()) << query->LastError.toStdString();
    EXPECT_EQ(query->Pages()->Cache().fieldByName("CODE").asString(), "C005");

    // A refused statement raises, as it does on a database of one's own; a silent query
    // keeps quiet about it.
    const auto statement = clientQuery({"DELETE FROM NO_SUCH_TABLE WHERE ID = :ID"});
    statement->ParamValues = QStringList{"1"};
    statement->Silent = true;
    try {
        statement->Execute();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains("NO_SUCH_TABLE")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("<1>")) << e.message().toStdString();
    }
    EXPECT_EQ(statement->LastError, client.LastError);
    EXPECT_EQ(shown.size(), 1);
    statement->Silent = false;
    statement->ExecuteStatement(false);
    EXPECT_FALSE(statement->LastError.isEmpty());
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(everyContextFree());
}

TEST_F(ClientPaging, WithoutAValidSessionTheServerRunsNothing)
{
    remote->SetClientToken("DEMO", "not-a-token");
    const auto query = clientQuery({"SELECT ID FROM ITEMS"});
    query->Activate(true);
    EXPECT_FALSE(query->IsOpen());
    EXPECT_TRUE(query->LastError.contains("session token")) << query->LastError.toStdString();
    EXPECT_EQ(served("ExecuteQuery"), 0);
}

TEST_F(ClientPaging, NoServerAnswerFailsTheMoveThatNeededIt)
{
    const auto query = openItems();
    remote->Host().Server().Stop();
    remote->FetchTimeoutSeconds = 2;
    EXPECT_THROW(query->SetRecNo(200), Exception);
    EXPECT_EQ(query->Pages()->FirstRow(), 1);  // the cached page stays
    EXPECT_EQ(query->RecNo(), 1);
}

TEST_F(ClientPaging, ASequentialReadSeesTheResultAsItStoodAtItsFirstPage)
{
    // The server keeps the result of the first page for the pages that follow: rows
    // inserted or deleted meanwhile neither shift nor repeat the rows the client reads on.
    const auto query = openItems();
    serverExecute("INSERT INTO ITEMS (ID, CODE) VALUES (0, 'C000')");
    serverExecute("DELETE FROM ITEMS WHERE ID = 150 OR ID = 250");
    QStringList ids;
    for (; !query->Eof(); query->Next())
        ids << query->Pages()->Cache().fieldByName("ID").asString();
    ASSERT_EQ(ids.size(), 250);
    EXPECT_EQ(ids.first(), "1");
    EXPECT_EQ(ids[149], "150");
    EXPECT_EQ(ids.last(), "250");
    EXPECT_EQ(served("ExecuteQuery"), 3);

    // A jump back runs the statement again, and the read from there goes on in the new
    // result.
    query->First();
    EXPECT_EQ(at(*query), "1 [1-100] id 0");
    query->SetRecNo(101);
    EXPECT_EQ(at(*query), "101 [101-200] id 100");
    query->SetRecNo(201);
    EXPECT_EQ(at(*query), "201 [201-249] id 201");
    EXPECT_EQ(served("ExecuteQuery"), 3);
}

TEST_F(ClientPaging, AKeptResultGoesWhenItsSessionEnds)
{
    const auto items = openItems();
    const auto codes = clientQuery({"SELECT CODE FROM ITEMS ORDER BY ID"});
    codes->Activate(true);
    ASSERT_EQ(cursors->Count(), 2) << "a session keeps a result for each of its reads";
    // Maria logs out and in again: her old token has ended, and so have its reads.
    remote->Tokens().RevokeUser("DEMO", "Maria");
    remote->SetClientToken("DEMO", remote->Tokens().Issue({QString(), "DEMO", "Maria", "maria", false, false}));
    const auto again = openItems();
    EXPECT_EQ(cursors->Count(), 1) << "only the new session's read is kept";
    // The new read goes on from what it kept: a row inserted now does not shift it.
    serverExecute("INSERT INTO ITEMS (ID, CODE) VALUES (0, 'C000')");
    again->SetRecNo(100);
    again->Next();
    EXPECT_EQ(at(*again), "101 [101-200] id 101");
}

// Results of up to 1,000 values are kept between pages; a larger one is read again for
// each page, as the server reads it for any request that does not read on.
class BoundedClientPaging : public ClientPaging {
protected:
    BoundedClientPaging() { cursorLimits.valuesInAll = 2000; }
};

TEST_F(BoundedClientPaging, AResultAboveWhatIsKeptIsReadAgainForEachPage)
{
    const QStringList fits{"SELECT ID, CODE, PRICE, DT", "FROM ITEMS ORDER BY ID"};            // 1,000 values
    const QStringList tooLarge{"SELECT ID, CODE, NAME, PRICE, DT", "FROM ITEMS ORDER BY ID"};  // 1,250 values
    // A row inserted or deleted after the first page: a result read again shows it in the
    // later pages, and the read still ends, with no row past the first page's count.
    struct Case {
        QStringList sql;
        const char* change;
        bool kept;
        int read;
        const char* row101;
        const char* lastRow;
    };
    const Case cases[] = {
        {fits, "INSERT INTO ITEMS (ID, CODE) VALUES (0, 'C000')", true, 250, "101", "250"},
        {tooLarge, "INSERT INTO ITEMS (ID, CODE) VALUES (0, 'C000')", false, 250, "100", "249"},
        {tooLarge, "DELETE FROM ITEMS WHERE ID = 50", false, 249, "102", "250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        serverExecute("DELETE FROM ITEMS WHERE ID = 0");
        const int before = cursors->Count();
        const auto query = clientQuery(c.sql);
        query->Activate(true);
        ASSERT_TRUE(query->IsOpen()) << query->LastError.toStdString();
        EXPECT_EQ(cursors->Count(), before + (c.kept ? 1 : 0));
        serverExecute(c.change);
        QStringList ids;
        for (; !query->Eof(); query->Next())
            ids << query->Pages()->Cache().fieldByName("ID").asString();
        ASSERT_EQ(ids.size(), c.read);
        EXPECT_EQ(ids[0], "1");
        EXPECT_EQ(ids[100], c.row101);
        EXPECT_EQ(ids.last(), c.lastRow);
    }
}

// 2,500 rows: long enough for a read to go on past a few pages.
class LongClientPaging : public ClientPaging {
protected:
    LongClientPaging() { rows = 2500; }
};

TEST_F(LongClientPaging, ReadingOnAsksForMorePagesAtOnceAndSeesEveryRowOnce)
{
    const auto query = openItems();
    QStringList windows;
    int expected = 0;
    for (query->First(); !query->Eof(); query->Next()) {
        const int id = query->Pages()->Cache().fieldByName("ID").asInteger();
        ASSERT_EQ(id, ++expected);
        if (query->RecNo() == query->Pages()->FirstRow())
            windows << QString("%1-%2").arg(query->Pages()->FirstRow()).arg(query->Pages()->LastRow());
    }
    EXPECT_EQ(expected, 2500);
    // The cache still holds one page of a hundred rows at a time.
    ASSERT_EQ(windows.size(), 25);
    for (int page = 0; page < 25; ++page)
        EXPECT_EQ(windows[page], QString("%1-%2").arg(page * 100 + 1).arg(page * 100 + 100));
    // One page, one page, then 2, 4, 8 and the last 9 pages: six requests, not 25.
    EXPECT_EQ(served("ExecuteQuery"), 6);
    EXPECT_TRUE(everyContextFree());
}

TEST_F(LongClientPaging, MovesThatFetchAndRefreshesDropThePagesSentAhead)
{
    // Read into the pages sent ahead; change the rows on the server; every way back to
    // the server shows the new result, never the rows held ahead of the old one.
    const auto readTo = [](TZQuery& query, int row) {
        while (query.RecNo() < row && !query.Eof())
            query.Next();
    };
    struct Case {
        const char* how;
        std::function<void(TZQuery&)> move;
    };
    const Case cases[] = {
        {"jump back and read on",
         [](TZQuery& q) {
             q.First();
             q.SetRecNo(401);
         }},
        {"close and open again",
         [](TZQuery& q) {
             q.Close();
             q.Activate(true);
             q.SetRecNo(401);
         }},
        {"back a page and read on",
         [](TZQuery& q) {
             q.SetRecNo(401);
             q.Prior();
         }},
    };
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const auto query = openItems();
        readTo(*query, 450);  // the window 401-500 comes from the pages sent ahead
        ASSERT_EQ(at(*query), QString("450 [401-500] id %1").arg(450 - added));
        serverExecute(QString("INSERT INTO ITEMS (ID, CODE) VALUES (%1, 'NEW')").arg(-added));
        ++added;
        c.move(*query);
        readTo(*query, 501);
        EXPECT_EQ(at(*query), QString("501 [501-600] id %1").arg(501 - added));
    }
}

// A text the database gave as UTF-8 travels in the same bytes whether or not it is
// decoded first: Greek letters, characters the code page lacks (kept as escapes), one
// beyond 16 bits and bytes that are no UTF-8 at all.
TEST(PageValues, StoredUtf8TravelsAsItsTextWould)
{
    const QByteArray cases[] = {
        "plain",
        "",
        QStringLiteral("Προϊόν αριθμός 7").toUtf8(),
        QStringLiteral("€ and ☃").toUtf8(),
        QStringLiteral("a 😀 b").toUtf8(),
        QByteArray("bad \xC3 end"),
        QByteArray("over\xC0\xAFlong"),
        QByteArray("\xED\xA0\x80 surrogate"),
        QStringLiteral("Müller &#x41; Größe").toUtf8(),
    };
    for (const QByteArray& utf8 : cases) {
        TCommand direct = NewCommand(-1), decoded = NewCommand(-1);
        PageValues(direct).AddUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
        PageValues(decoded).AddValue(QString::fromUtf8(utf8));
        EXPECT_EQ(direct.payload, decoded.payload) << utf8.toHex().toStdString();
        EXPECT_EQ(direct.count, 1);
        EXPECT_EQ(GetCommandLength(direct, 1), GetCommandLength(decoded, 1)) << utf8.toHex().toStdString();
    }
    // A text the code page cannot hold whole reads back as it was, not as "M?ller".
    TCommand page = NewCommand(-1);
    const QByteArray names = QStringLiteral("Müller &#x41; Größe").toUtf8();
    PageValues(page).AddUtf8(std::string_view(names.constData(), size_t(names.size())));
    EXPECT_EQ(GetCommandString(page, 1), QStringLiteral("Müller &#x41; Größe"));
}

// A number's text travels in the same bytes whether its separators are marked on the way
// or in a text of its own first, whatever the separators are.
TEST(PageValues, MarkedNumbersTravelAsTheirMarkedTextWould)
{
    const FormatSettings before = AppFormatSettings();
    const struct {
        QChar decimal, thousand;
    } settings[] = {{u'.', u','}, {u',', u'.'}, {u',', QChar(0x00A0)}};
    const QString numbers[] = {"1234.5", "-1,5E-7", "0", "", "1.234,56", "12\u00A0345,6", "3&4", "Ζ1.5"};
    for (const auto& setting : settings) {
        FormatSettings format = before;
        format.decimalSeparator = setting.decimal;
        format.thousandSeparator = setting.thousand;
        SetAppFormatSettings(format);
        for (const QString& number : numbers) {
            TCommand direct = NewCommand(-1), marked = NewCommand(-1);
            PageValues(direct).AddMarkedNumber(number);
            PageValues(marked).AddValue(MarkNumberText(number));
            EXPECT_EQ(direct.payload, marked.payload)
                << number.toStdString() << " with " << QString(setting.decimal).toStdString();
            EXPECT_EQ(direct.count, 1);
            EXPECT_EQ(GetCommandLength(direct, 1), GetCommandLength(marked, 1));
        }
    }
    SetAppFormatSettings(before);
}

// A float leaves as the marked text of FloatToStr would, under either decimal separator:
// every layout of that text (plain, below one, in powers of ten) and values whose digits
// FloatToStr rounds, which are left to the text.
TEST(PageValues, FloatsTravelAsTheirMarkedTextWould)
{
    const FormatSettings before = AppFormatSettings();
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.5,
                                  -1.5,
                                  0.1,
                                  0.3,
                                  0.1 + 0.2,
                                  100.0,
                                  1e5,
                                  1e15,
                                  1e16,
                                  -1e17,
                                  1e-3,
                                  1e-4,
                                  1e-5,
                                  2.5e-7,
                                  -123.456,
                                  123456789012345.0,
                                  1234567890123456.0,
                                  999999999999999.9,
                                  5e-324,
                                  1.7976931348623157e308,
                                  12.34e20,
                                  0.000123,
                                  4.35,
                                  1.005,
                                  2.675,
                                  1e300,
                                  -7.0e-300};
    // Prices and amounts as tables hold them, and arbitrary doubles.
    std::uint64_t seed = 88172645463325252ULL;
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < 5000; ++i) {
        values.push_back(double(qint64(next() % 100000000) - 50000000) / std::pow(10.0, double(next() % 8)));
        double any = 0;
        const std::uint64_t bits = next();
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    int written = 0;
    for (const QChar decimal : {QChar(u'.'), QChar(u',')}) {
        FormatSettings format = before;
        format.decimalSeparator = decimal;
        format.thousandSeparator = decimal == u'.' ? u',' : u'.';
        SetAppFormatSettings(format);
        for (const double value : values) {
            TCommand direct = NewCommand(-1), marked = NewCommand(-1);
            if (!PageValues(direct).AddFloat(value, decimal)) {
                EXPECT_EQ(direct.count, 0);
                continue;
            }
            ++written;
            PageValues(marked).AddMarkedNumber(FloatToStr(value, format));
            ASSERT_EQ(direct.payload, marked.payload) << value << " with " << QString(decimal).toStdString();
            EXPECT_EQ(direct.count, 1);
        }
        // Another separator than the marked one is the text's to settle.
        TCommand other = NewCommand(-1);
        EXPECT_FALSE(PageValues(other).AddFloat(1.5, u'\''));
    }
    SetAppFormatSettings(before);
    // Every price took the direct way, under both separators.
    EXPECT_GT(written, 2 * 5000);
}

TEST(QueryCursors, BoundedPerSessionInAllAndInTime)
{
    QueryCursors::Limits limits;
    limits.perSession = 2;
    limits.inAll = 3;
    limits.valuesInAll = 40;
    limits.idle = std::chrono::seconds(60);
    QueryCursors cursors(limits);
    QueryCursors::Clock::time_point now{};
    cursors.SetClock([&] { return now; });
    const auto result = [](int rows) {
        auto r = std::make_shared<KeptResult>();
        r->rowCount = rows;
        r->values = rows;
        return r;
    };
    const auto tick = [&] { now += std::chrono::seconds(1); };

    cursors.Keep("s1", "a", result(10), 5);
    // Only the row after the last page continues; each page moves the cursor on.
    EXPECT_FALSE(cursors.Continue("s1", "a", 5, 5));
    EXPECT_FALSE(cursors.Continue("s1", "b", 6, 5));
    EXPECT_FALSE(cursors.Continue("s2", "a", 6, 5));
    EXPECT_TRUE(cursors.Continue("s1", "a", 6, 3));
    EXPECT_TRUE(cursors.Continue("s1", "a", 9, 3));
    EXPECT_FALSE(cursors.Continue("s1", "a", 11, 3)) << "past the end";

    // Per session: the least recently used goes.
    tick();
    cursors.Keep("s1", "b", result(4), 2);
    tick();
    cursors.Keep("s1", "c", result(4), 2);
    EXPECT_EQ(cursors.Count(), 2);
    EXPECT_FALSE(cursors.Continue("s1", "a", 11, 1));
    tick();
    EXPECT_TRUE(cursors.Continue("s1", "b", 3, 1));
    // In all, by count: "c" is now the least recently used.
    tick();
    cursors.Keep("s2", "a", result(4), 2);
    tick();
    cursors.Keep("s3", "a", result(4), 2);
    EXPECT_EQ(cursors.Count(), 3);
    EXPECT_FALSE(cursors.Continue("s1", "c", 3, 1));
    EXPECT_TRUE(cursors.Continue("s1", "b", 4, 1));
    // By values held: a result above half of them is not kept at all.
    EXPECT_FALSE(cursors.WouldKeep(21));
    cursors.Keep("s4", "a", result(21), 2);
    EXPECT_FALSE(cursors.Continue("s4", "a", 3, 1));
    tick();
    cursors.Keep("s4", "b", result(20), 2);
    tick();
    cursors.Keep("s5", "a", result(20), 2);
    EXPECT_EQ(cursors.Count(), 2) << "40 values in all";
    EXPECT_TRUE(cursors.Continue("s4", "b", 3, 1));
    // Unused for the idle time: freed.
    now += std::chrono::seconds(59);
    EXPECT_TRUE(cursors.Continue("s4", "b", 4, 1));
    now += std::chrono::seconds(60);
    EXPECT_FALSE(cursors.Continue("s4", "b", 5, 1));
    EXPECT_EQ(cursors.Count(), 0);
}

TEST_F(ClientPaging, ForcedClientModeOnTheHostingInstanceRunsInProcess)
{
    TZQuery query(db);
    query.ForceClientMode();
    query.SQL = QStringList{"SELECT CODE FROM ITEMS WHERE ID <= 3 ORDER BY ID"};
    query.Activate(true);
    ASSERT_TRUE(query.IsOpen()) << query.LastError.toStdString();
    EXPECT_EQ(query.RecordCount(), 3);
    query.Last();
    EXPECT_EQ(query.Pages()->Cache().field(0).asString(), "C003");
}

TEST_F(ClientPaging, RequestsLeaveNoContextBehind)
{
    for (int i = 0; i < 3; ++i) {
        const auto query = openItems();
        query->Last();
        const auto failing = clientQuery({"SELECT * FROM NO_SUCH_TABLE"});
        failing->Silent = true;
        failing->Activate(true);
    }
    EXPECT_TRUE(everyContextFree());
    EXPECT_LE(pool->Count(), 4) << "requests one after the other reuse the pool's contexts";
}

}  // namespace
}  // namespace zentra::test
