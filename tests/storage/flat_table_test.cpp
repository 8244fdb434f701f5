// The flat table's definitions, cursor, editing and row order.

#include "platform/base/day_number.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_dataset.h"
#include "storage/tables/flat_table.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace zentra {
namespace {

using db::EDatabaseError;
using db::FieldType;

// A table of code, name and amount; rows given as (code, name).
void fill(TZFlatTable& t, std::initializer_list<std::pair<int, const char*>> rows)
{
    for (const auto& [code, name] : rows) {
        t.append();
        t.fieldByName("CODE").setAsInteger(code);
        t.fieldByName("NAME").setAsString(QString::fromUtf8(name));
        t.post();
    }
}

class FlatTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.addFieldDef("CODE", FieldType::Integer);
        t.addFieldDef("NAME", FieldType::WideString, 40);
        t.addFieldDef("AMOUNT", FieldType::Float);
        t.open();
    }

    QStringList names()
    {
        QStringList list;
        for (t.first(); !t.eof(); t.next())
            list << t.fieldByName("NAME").asString();
        return list;
    }

    TZFlatTable t;
};

TEST(FlatTableDefinitions, RefusedDefinitionsChangeNothing)
{
    TZFlatTable t;
    t.addFieldDef("A", FieldType::String, 10);
    EXPECT_THROW(t.addFieldDef("a", FieldType::Integer), EDatabaseError);  // names ignore case
    for (const char* bad : {"", " B", "B ", "B;C"})                        // a field list could not name it
        EXPECT_THROW(t.addFieldDef(bad, FieldType::Integer), EDatabaseError) << bad;
    EXPECT_THROW(t.addFieldDef("B", FieldType::AutoInc), EDatabaseError);  // callers map it to an integer
    EXPECT_THROW(t.addFieldDef("B", FieldType(10), 0), EDatabaseError);
    EXPECT_THROW(t.addIndexDef("I", "A;MISSING"), EDatabaseError);
    EXPECT_THROW(t.addIndexDef("I", ""), EDatabaseError);
    t.addIndexDef("I", "A");
    EXPECT_THROW(t.addIndexDef("i", "A"), EDatabaseError);
    EXPECT_EQ(t.fieldCount(), 1);
    ASSERT_EQ(t.indexDefs().size(), 1u);

    t.open();
    EXPECT_THROW(t.addFieldDef("C", FieldType::Integer), EDatabaseError);  // only while closed
    EXPECT_THROW(t.fieldByName("NOPE"), EDatabaseError);
    EXPECT_EQ(&t.fieldByName("a"), &t.field(0));
    EXPECT_EQ(t.field(0).size(), 10);
}

TEST_F(FlatTableTest, EmptyTableIsAtBothEnds)
{
    EXPECT_TRUE(t.bof());
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_EQ(t.moveBy(5), 0);
    t.last();
    EXPECT_TRUE(t.bof() && t.eof());
    t.setRecNo(3);  // nothing to go to
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_TRUE(t.field(0).isNull());
    EXPECT_EQ(t.field(1).asString(), "");
    EXPECT_THROW(t.deleteRecord(), EDatabaseError);
}

TEST_F(FlatTableTest, NavigationFollowsDatasetRules)
{
    fill(t, {{1, "a"}, {2, "b"}, {3, "c"}});
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    t.next();
    EXPECT_FALSE(t.bof());
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.moveBy(5), 1);  // stops at the last row and says so
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(t.moveBy(-10), -2);
    EXPECT_TRUE(t.bof());
    t.last();
    EXPECT_TRUE(t.eof());
    t.next();
    EXPECT_EQ(t.fieldByName("CODE").asInteger(), 3);

    // RecNo is clamped into the rows and leaves both ends.
    for (const auto& [wanted, got] : std::vector<std::pair<int, int>>{{2, 2}, {0, 1}, {-4, 1}, {99, 3}}) {
        t.setRecNo(wanted);
        EXPECT_EQ(t.recNo(), got) << wanted;
        EXPECT_FALSE(t.bof() || t.eof());
    }
}

TEST_F(FlatTableTest, DeletingMovesToTheNextRowOrTheNewLast)
{
    fill(t, {{1, "a"}, {2, "b"}, {3, "c"}});
    t.setRecNo(2);
    t.deleteRecord();
    EXPECT_EQ(t.fieldByName("NAME").asString(), "c");
    t.deleteRecord();  // the last row: the cursor steps back
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.fieldByName("NAME").asString(), "a");
    EXPECT_FALSE(t.eof());
    t.deleteRecord();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.bof() && t.eof());
    EXPECT_EQ(t.recNo(), 0);
}

TEST_F(FlatTableTest, AppendEditPostCancel)
{
    fill(t, {{1, "a"}});
    t.append();
    EXPECT_EQ(t.state(), TZFlatTable::State::Insert);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_TRUE(t.fieldByName("NAME").isNull());
    t.fieldByName("NAME").setAsString("new");
    EXPECT_EQ(t.fieldByName("NAME").asString(), "new");  // the row being appended reads back
    t.cancel();
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName("NAME").asString(), "a");

    t.edit();
    t.fieldByName("NAME").setAsString("changed");
    t.fieldByName("AMOUNT").setAsString("2.5");
    t.cancel();
    EXPECT_EQ(t.fieldByName("NAME").asString(), "a");
    EXPECT_TRUE(t.fieldByName("AMOUNT").isNull());

    t.edit();
    t.fieldByName("NAME").setAsString("changed");
    t.next();  // navigation posts
    EXPECT_EQ(t.state(), TZFlatTable::State::Browse);
    EXPECT_EQ(t.fieldByName("NAME").asString(), "changed");

    EXPECT_THROW(t.fieldByName("NAME").setAsString("x"), EDatabaseError);  // not editing
    t.edit();
    EXPECT_THROW(t.fieldByName("CODE").setAsString("abc"), EDatabaseError);
    EXPECT_FALSE(t.modified());             // a refused value changes nothing
    t.fieldByName("CODE").setAsString("");  // an empty text is NULL for a number
    EXPECT_TRUE(t.fieldByName("CODE").isNull());
    t.post();
    EXPECT_EQ(t.fieldByName("CODE").asInteger(), 0);

    // Edit on an empty table appends.
    TZFlatTable e;
    e.addFieldDef("X", FieldType::Integer);
    e.open();
    e.edit();
    EXPECT_EQ(e.state(), TZFlatTable::State::Insert);
    e.field(0).setAsInteger(7);
    e.post();
    EXPECT_EQ(e.recordCount(), 1);
}

TEST_F(FlatTableTest, ValuesConvertAsDatasetFieldsDo)
{
    t.append();
    t.fieldByName("CODE").setAsString(" 42 ");
    t.fieldByName("AMOUNT").setAsString("1234.5");
    t.fieldByName("NAME").setAsString(QString(50, u'Ω'));  // cut to the size, 40
    t.post();
    EXPECT_EQ(t.fieldByName("CODE").value(), QVariant(qlonglong(42)));
    EXPECT_EQ(t.fieldByName("CODE").asString(), "42");
    EXPECT_DOUBLE_EQ(t.fieldByName("AMOUNT").asFloat(), 1234.5);
    EXPECT_EQ(t.fieldByName("AMOUNT").asString(), "1234.5");
    EXPECT_EQ(t.fieldByName("AMOUNT").asInteger(), 1234);  // rounded half to even, as a dataset field does
    EXPECT_EQ(t.fieldByName("NAME").asString(), QString(40, u'Ω'));

    // Dates outside the years 1 to 9999 cannot be kept (nor written to a file).
    TZFlatTable d;
    d.addFieldDef("D", FieldType::DateTime);
    d.open();
    d.append();
    EXPECT_THROW(d.field(0).setAsDateTime(QDateTime(QDate(10000, 1, 1), QTime(0, 0))), EDatabaseError);
    EXPECT_THROW(d.field(0).setAsDateTime(QDateTime(QDate(-1, 12, 31), QTime(12, 0))), EDatabaseError);
    d.field(0).setAsDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59)));
    EXPECT_FALSE(d.field(0).isNull());
    d.field(0).setAsDateTime(QDateTime(QDate(1, 1, 1), QTime(6, 0)));
    EXPECT_EQ(d.field(0).asFloat(), -693593.25);
    d.field(0).setAsDateTime(QDateTime());  // no date: NULL
    EXPECT_TRUE(d.field(0).isNull());
}

TEST(FlatTableDates, ADayNumberIsKeptAsItsDateAndTimeWould)
{
    // A day number goes into a date field without a QDateTime; what is kept is what the
    // date and time it stands for would leave: milliseconds rounded (up to the next day at
    // midnight), the day alone in a date field, the fraction counting forward before 1899.
    TZFlatTable d;
    d.addFieldDef("DT", FieldType::DateTime);
    d.addFieldDef("D", FieldType::Date);
    d.open();
    d.append();
    for (const double day :
         {0.0, 46023.4375, 46023.99999999999, 46023.0000000001, -1.25, -693593.25, 2958465.5, 0.5, -0.75, 12.3456789}) {
        SCOPED_TRACE(day);
        for (int column = 0; column < 2; ++column) {
            d.field(column).setAsDateTime(daynum::toDateTime(day));
            const double throughDateTime = d.field(column).asFloat();
            d.field(column).setAsFloat(day);
            EXPECT_EQ(d.field(column).asFloat(), throughDateTime) << d.field(column).fieldName().toStdString();
        }
    }
    // Outside the years 1 to 9999: refused; not a number: NULL.
    for (const double day : {2958466.0, -693594.5, 1e300})
        EXPECT_THROW(d.field(0).setAsFloat(day), EDatabaseError) << day;
    d.field(0).setAsFloat(std::nan(""));
    EXPECT_TRUE(d.field(0).isNull());
}

// A page cache's numbers go in without a variant; each field then holds what the general
// setter leaves, and a value it refuses or empties is left to it.
TEST(FlatTableNumbers, DirectNumbersAreKeptAsTheGeneralSetterKeepsThem)
{
    TZFlatTable direct, general;
    for (TZFlatTable* t : {&direct, &general}) {
        t->addFieldDef("F", FieldType::Float);
        t->addFieldDef("D", FieldType::Date);
        t->addFieldDef("DT", FieldType::DateTime);
        t->addFieldDef("I", FieldType::Integer);
        t->addFieldDef("S", FieldType::SmallInt);
        t->addFieldDef("NAME", FieldType::String, 10);
        t->open();
        t->append();
    }
    const auto same = [&](int column) {
        EXPECT_EQ(direct.field(column).isNull(), general.field(column).isNull());
        EXPECT_EQ(direct.field(column).asString(), general.field(column).asString());
    };
    for (int column = 0; column < direct.fieldCount(); ++column) {
        const FieldType type = direct.field(column).dataType();
        const bool takesFloat = type == FieldType::Float || db::isDateType(type);
        const bool takesInteger = type == FieldType::Integer || type == FieldType::SmallInt;
        SCOPED_TRACE(direct.field(column).fieldName().toStdString());
        for (const double value : {46023.4375, -1.25, 0.0, 12.3456789, 2958466.0, 1e300, std::nan("")}) {
            SCOPED_TRACE(value);
            const bool taken = direct.setFieldFloat(direct.field(column), value);
            bool refused = false;
            try {
                general.field(column).setAsFloat(value);
            } catch (const EDatabaseError&) {
                refused = true;
            }
            EXPECT_EQ(taken, takesFloat && !refused && !general.field(column).isNull());
            if (taken)
                same(column);
        }
        for (const qint64 value : {qint64(7), qint64(-40000), qint64(1) << 40}) {
            const bool taken = direct.setFieldInteger(direct.field(column), value);
            EXPECT_EQ(taken, takesInteger) << value;
            if (taken) {
                general.field(column).setAsInteger(value);
                same(column);
            }
        }
    }
    // Outside an edit nothing goes in.
    direct.post();
    EXPECT_FALSE(direct.setFieldFloat(direct.field(0), 1.5));
    EXPECT_FALSE(direct.setFieldInteger(direct.field(3), 1));
}

TEST_F(FlatTableTest, OrderIsCaseInsensitiveGreekAwareAndStable)
{
    fill(t, {{1, "beta"}, {2, "Άλφα"}, {3, "ALPHA"}, {4, "βήτα"}, {5, "alpha"}, {6, "Beta"}, {7, "αλφα"}});
    t.setIndexFieldNames("NAME");
    // Equal texts (case and Greek accents aside) keep the order they were appended in.
    EXPECT_EQ(names(), QStringList({"ALPHA", "alpha", "beta", "Beta", "αλφα", "Άλφα", "βήτα"}));
    t.setIndexFieldNames("");
    t.first();
    EXPECT_EQ(t.fieldByName("CODE").asInteger(), 1);

    t.setIndexFieldNames("NAME");
    t.setRecNo(3);  // "beta"
    t.setIndexFieldNames("CODE");
    EXPECT_EQ(t.fieldByName("NAME").asString(), "beta");  // the cursor stays on its row
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_THROW(t.setIndexFieldNames("MISSING"), EDatabaseError);
}

// Ordered by a text field, a flat table lists its rows as the embedded database lists
// the same rows ordered by that text column and then by the order they were inserted.
TEST_F(FlatTableTest, OrderMatchesTheEmbeddedDatabase)
{
    const QStringList texts = {"Ωμέγα", "ωμεγα", "ΣΊΣΥΦΟΣ", "σίσυφος", "Ελλάδα",  "ελλαδα", "έλα", "Zeta",
                               "zeta",  "Ärger", "arger",   "straße",  "STRASSE", "10",     "9",   "",
                               "a b",   "ab",    "Ά",       "α",       "ὰ",       "Α"};
    QTemporaryDir dir;
    db::Connection c;
    c.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("order.mdb"));
    c.open();
    c.execute("CREATE TABLE [T] ([ID] INTEGER, [NAME] STRING(40))");
    db::Parameters p;
    p.refresh({"I", "N"});
    for (int i = 0; i < texts.size(); ++i) {
        p.setValue("I", i);
        p.setValue("N", texts[i]);
        c.execute("INSERT INTO T (ID, NAME) VALUES (:I, :N)", &p);
        fill(t, {{i, ""}});
        t.edit();
        t.fieldByName("NAME").setAsString(texts[i]);
        t.post();
    }
    db::SqlDataset q(&c);
    q.setCommandText("SELECT NAME FROM T ORDER BY NAME, ID");
    q.open();
    QStringList expected;
    for (; !q.eof(); q.next())
        expected << q.field(0).asString();
    t.setIndexFieldNames("NAME");
    EXPECT_EQ(names(), expected);
}

TEST_F(FlatTableTest, PostedRowsTakeTheirPlaceInTheOrder)
{
    fill(t, {{10, "a"}, {30, "c"}});
    t.setIndexFieldNames("CODE");
    fill(t, {{20, "b"}});
    EXPECT_EQ(t.recNo(), 2);  // the cursor follows the posted row
    EXPECT_EQ(names(), QStringList({"a", "b", "c"}));

    t.first();
    t.edit();
    t.fieldByName("CODE").setAsInteger(40);
    t.post();
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(names(), QStringList({"b", "c", "a"}));

    // NULL sorts first; an index may order descending.
    fill(t, {{50, "n"}});  // the cursor is on the posted row
    t.edit();
    t.fieldByName("CODE").clear();
    t.post();
    EXPECT_EQ(names().first(), "n");
    TZFlatTable d;
    d.addFieldDef("CODE", FieldType::Integer);
    d.addFieldDef("NAME", FieldType::String, 5);
    d.addIndexDef("BYCODE", "CODE", TZFlatTable::IndexDescending);
    d.open();
    fill(d, {{1, "x"}, {3, "y"}, {2, "z"}});
    d.setIndexName("bycode");
    d.first();
    EXPECT_EQ(d.fieldByName("CODE").asInteger(), 3);
    EXPECT_THROW(d.setIndexName("NONE"), EDatabaseError);
}

TEST_F(FlatTableTest, ClosingKeepsRowsAndNewDefinitionsDropThem)
{
    fill(t, {{1, "a"}, {2, "b"}});
    t.append();
    t.fieldByName("NAME").setAsString("pending");
    t.close();  // the pending row is dropped
    EXPECT_FALSE(t.isActive());
    EXPECT_THROW(t.first(), EDatabaseError);
    t.open();
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.recNo(), 1);
    t.close();
    t.addFieldDef("EXTRA", FieldType::Memo);
    t.open();
    EXPECT_EQ(t.recordCount(), 0);
}

TEST_F(FlatTableTest, ManyDeletesKeepOrderAndValues)
{
    // Enough deletes to make the table move its live rows into a fresh store.
    for (int i = 0; i < 12000; ++i) {
        t.append();
        t.field(0).setAsInteger(i);
        t.field(1).setAsString(QString::number(i % 7));
        t.post();
    }
    t.setIndexFieldNames("NAME");
    t.first();
    while (t.recordCount() > 100)
        t.deleteRecord();
    t.first();
    int previousName = -1, previousCode = -1;
    for (; !t.eof(); t.next()) {
        const int name = int(t.field(1).asInteger()), code = int(t.field(0).asInteger());
        EXPECT_EQ(name, code % 7);
        EXPECT_TRUE(name > previousName || (name == previousName && code > previousCode));
        previousName = name;
        previousCode = code;
    }
    EXPECT_EQ(t.recordCount(), 100);
}

// A row filter hides rows without dropping them: they are saved with the table, survive
// the store's compaction, and come back in the table's order when the filter goes.
TEST_F(FlatTableTest, ARowFilterHidesRowsTheTableStillKeeps)
{
    fill(t, {{3, "gamma"}, {1, "alpha"}, {4, "delta"}, {2, "beta"}});
    t.setIndexFieldNames("CODE");
    const db::Field& code = t.fieldByName("CODE");
    t.setRowFilter([&code] { return code.asInteger() % 2 == 0; });
    EXPECT_TRUE(t.rowFiltered());
    EXPECT_EQ(names(), (QStringList{"beta", "delta"}));
    EXPECT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.recNo(), 1);

    // A new filter looks at every row again; a new order keeps the filter.
    t.setRowFilter([&code] { return code.asInteger() >= 3; });
    EXPECT_EQ(names(), (QStringList{"gamma", "delta"}));
    t.setIndexFieldNames("NAME");
    EXPECT_EQ(names(), (QStringList{"delta", "gamma"}));
    // A row posted while filtered shows until the next filter.
    fill(t, {{0, "zero"}});
    EXPECT_EQ(names(), (QStringList{"delta", "gamma", "zero"}));

    QTemporaryDir dir;
    const QString file = dir.filePath("filtered.dat");
    t.saveToFile(file);
    TZFlatTable read;
    read.loadFromFile(file);
    read.open();
    EXPECT_EQ(read.recordCount(), 5) << "the hidden rows are the table's";

    // Deletes that compact the store keep the hidden rows.
    for (int i = 0; i < 9000; ++i)
        fill(t, {{100 + i, "many"}});
    t.setRowFilter([&code] { return code.asInteger() >= 100; });
    t.first();
    while (t.recordCount() > 0)
        t.deleteRecord();
    t.setRowFilter({});
    EXPECT_FALSE(t.rowFiltered());
    EXPECT_EQ(names(), (QStringList{"alpha", "beta", "delta", "gamma", "zero"}));
}

}  // namespace
}  // namespace zentra
