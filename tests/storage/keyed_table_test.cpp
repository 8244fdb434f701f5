// A schema table opened keyed (for appends and edits by key) reads only the rows it
// seeks or writes, yet gives the answers the whole table gives: seeks, edits by key,
// and appended rows read back with the key the database stored. Runs on the SQLite
// provider and through the ODBC provider with the SQLite ODBC driver.

#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/tables/ztable.h"
#include "tests/storage/session_fixture.h"

namespace zentra::test {
namespace {

class KeyedTable : public SessionFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        odbc = GetParam();
        SessionFixture::SetUp();
        if (IsSkipped())
            return;
        for (const char* sql : {"INSERT INTO CUST (CODE, NAME) VALUES ('001', 'one')",
                                "INSERT INTO CUST (CODE, NAME) VALUES ('002', 'two')",
                                "INSERT INTO CUST (CODE, NAME) VALUES ('003', 'three')",
                                "INSERT INTO ITEM (ICODE, DESCR) VALUES ('A', 'item A')"})
            ctx->Connection->execute(QString::fromLatin1(sql));
    }

    // A schema table entry on a table dataset of the session, hooks on, as the posting's
    // table copies open it (keyed) or as a form's table does (whole).
    std::unique_ptr<TSessionTable> openTable(const QString& name, bool keyed)
    {
        auto made = NewTable(*schema, 0, ctx);
        TSTable& t = made->Entry();
        t.CopyDictionaryAttributes(*schema->FindTable(name));
        made->Table()->SetTableName(name);
        made->Table()->SetKeyedOnly(keyed);
        rows::SetEventHooks(t, true);
        rows::Activate(t, true);
        EXPECT_TRUE(rows::IsOpen(t));
        return made;
    }

    // The ODBC provider's dialect reads whole tables: there the answers must still agree.
    bool readsKeyed() const { return !odbc; }

    QString valueOutside(const QString& sql)
    {
        db::SqlDataset q(ctx->Connection.get());
        q.setCommandText(sql);
        q.open();
        return q.isEmpty() ? QString() : q.field(0).asString();
    }
};

TEST_P(KeyedTable, OpeningReadsNoRows)
{
    auto cust = openTable("CUST", true);
    EXPECT_EQ(rows::RecordCount(cust->Entry()), readsKeyed() ? 0 : 3);
}

TEST_P(KeyedTable, SeeksFindWhatTheWholeTableFinds)
{
    struct Seek {
        const char* index;
        QStringList values;
        const char* name;  // of the row found; empty: none
        int rowsRead;      // by the keyed table, where it reads keyed
    };
    // Plain numbers are compared by the database; other values (read leniently by the
    // seek) and text indexes (folded by the seek) are sought over the whole table, so
    // "x2" still finds 2 and "a" still finds "A".
    const Seek seeks[] = {
        {"CUST_KEY", {"2"}, "two", 1},  {"CUST_KEY", {"9"}, "", 0},         {"CUST_KEY", {""}, "", 0},
        {"CUST_KEY", {"x2"}, "two", 3}, {"CUST_CODE", {"003"}, "three", 3}, {"ITEM_KEY", {"a"}, "item A", 1},
    };
    for (const Seek& seek : seeks) {
        SCOPED_TRACE(std::string(seek.index) + " " + seek.values.join(u',').toStdString());
        const QString table = QString::fromLatin1(seek.index).startsWith(u'I') ? "ITEM" : "CUST";
        const QString column = table == "ITEM" ? "DESCR" : "NAME";
        auto whole = openTable(table, false);
        auto keyed = openTable(table, true);
        const bool found = rows::SeekIndex(whole->Entry(), seek.index, seek.values);
        EXPECT_EQ(rows::SeekIndex(keyed->Entry(), seek.index, seek.values), found);
        if (readsKeyed()) {  // the ODBC provider's own seek differs on those two
            EXPECT_EQ(found, *seek.name != 0);
        }
        if (found) {
            EXPECT_EQ(rows::FieldByName(keyed->Entry(), column)->asString(), seek.name);
            EXPECT_EQ(rows::FieldByName(whole->Entry(), column)->asString(), seek.name);
        }
        if (readsKeyed()) {
            EXPECT_EQ(rows::RecordCount(keyed->Entry()), seek.rowsRead);
        }
    }
}

TEST_P(KeyedTable, AnEditAfterASeekWritesThatRowOnly)
{
    auto cust = openTable("CUST", true);
    TSTable& t = cust->Entry();
    ASSERT_TRUE(rows::SeekKey(t, "2"));
    rows::Edit(t);
    rows::FieldByName(t, "NAME")->setAsString("edited");
    rows::Post(t);
    EXPECT_EQ(valueOutside("SELECT NAME FROM CUST WHERE CUST_ID = 2"), "edited");
    EXPECT_EQ(valueOutside("SELECT COUNT(*) FROM CUST WHERE NAME = 'edited'"), "1");
    EXPECT_EQ(cust->Table()->LastKeyText, "2");
}

// A row sought again is read again once its table was written since, by a statement or
// by another table's dataset; unwritten, the rows read stand.
TEST_P(KeyedTable, ARowSoughtAgainShowsWhatWasWrittenSince)
{
    auto cust = openTable("CUST", true);
    auto other = openTable("CUST", true);
    TSTable& t = cust->Entry();
    const auto nameAt = [&](const char* key) {
        EXPECT_TRUE(rows::SeekKey(t, QString::fromLatin1(key)));
        return rows::FieldByName(t, "NAME")->asString();
    };
    EXPECT_EQ(nameAt("2"), "two");
    EXPECT_EQ(nameAt("2"), "two");
    ctx->Connection->execute(QStringLiteral("UPDATE CUST SET NAME = 'by a statement' WHERE CUST_ID = 2"));
    EXPECT_EQ(nameAt("2"), "by a statement");
    ASSERT_TRUE(rows::SeekKey(other->Entry(), "2"));
    rows::Edit(other->Entry());
    rows::FieldByName(other->Entry(), "NAME")->setAsString("by another copy");
    rows::Post(other->Entry());
    EXPECT_EQ(nameAt("2"), "by another copy");
    EXPECT_EQ(nameAt("3"), "three");
}

TEST_P(KeyedTable, AnAppendedRowIsReadBackAloneWithItsStoredKey)
{
    QStringList afterPostKeys;
    auto previous = server->State<TableEvents>().Bind([&](int code, TSTable* table, TZThread*) {
        if (code == table_event::AfterPost)
            afterPostKeys << table->TableData->LastKeyText + u'/' + table->TableData->OperationMarker;
        return true;
    });
    // A row taken out of the middle: the counter goes on from the highest it ever gave.
    ctx->Connection->execute(QStringLiteral("DELETE FROM CUST WHERE CUST_ID = 2"));
    auto cust = openTable("CUST", true);
    TSTable& t = cust->Entry();
    for (const char* code : {"004", "005"}) {
        rows::Append(t);
        rows::FieldByName(t, "CODE")->setAsString(QString::fromLatin1(code));
        rows::Post(t);
        const QString stored =
            valueOutside(QStringLiteral("SELECT CUST_ID FROM CUST WHERE CODE = '%1'").arg(QLatin1String(code)));
        EXPECT_EQ(rows::FieldByName(t, "CUST_ID")->asString(), stored);
        EXPECT_EQ(rows::FieldByName(t, "CODE")->asString(), code);
        if (readsKeyed()) {
            EXPECT_EQ(rows::RecordCount(t), 1);
        }
    }
    EXPECT_EQ(afterPostKeys, (QStringList{"4/append", "5/append"}));

    auto item = openTable("ITEM", true);
    rows::Append(item->Entry());
    rows::FieldByName(item->Entry(), "ICODE")->setAsString("B");
    rows::FieldByName(item->Entry(), "DESCR")->setAsString("item B");
    rows::Post(item->Entry());
    EXPECT_EQ(rows::FieldByName(item->Entry(), "DESCR")->asString(), "item B");
    if (readsKeyed()) {
        EXPECT_EQ(rows::RecordCount(item->Entry()), 1);
    }
    EXPECT_EQ(afterPostKeys.last(), "B/append");
    server->State<TableEvents>().Bind(previous);
}

// Inside a transaction (as a save posts) an appended row shows the key the database gave
// and what the database itself wrote into it: a trigger made within the transaction counts
// from the next row on, and a column's default is read, never left empty.
TEST_P(KeyedTable, InATransactionAnAppendedRowShowsWhatTheDatabaseGaveIt)
{
    ctx->Connection->beginTrans();
    auto cust = openTable("CUST", true);
    TSTable& t = cust->Entry();
    const auto append = [&](const char* code) {
        rows::Append(t);
        rows::FieldByName(t, "CODE")->setAsString(QString::fromLatin1(code));
        rows::FieldByName(t, "NAME")->setAsString("as written");
        rows::Post(t);
        EXPECT_EQ(rows::FieldByName(t, "CUST_ID")->asString(),
                  valueOutside(QStringLiteral("SELECT CUST_ID FROM CUST WHERE CODE = '%1'").arg(QLatin1String(code))));
        return rows::FieldByName(t, "NAME")->asString() + u'/' + rows::FieldByName(t, "AMOUNT")->asString();
    };
    EXPECT_EQ(append("004"), "as written/");
    ctx->Connection->execute(QStringLiteral("CREATE TRIGGER CUST_RENAMED AFTER INSERT ON CUST BEGIN UPDATE CUST SET "
                                            "NAME = 'by the database' WHERE CUST_ID = NEW.CUST_ID; END"));
    EXPECT_EQ(append("005"), "by the database/");
    ctx->Connection->execute(QStringLiteral("DROP TRIGGER CUST_RENAMED"));
    EXPECT_EQ(append("006"), "as written/");
    ctx->Connection->rollbackTrans();

    // The same for a column's default, added in a transaction of its own.
    ctx->Connection->execute(QStringLiteral("ALTER TABLE ITEM ADD COLUMN NOTE VARCHAR(20) DEFAULT 'none'"));
    ctx->Connection->beginTrans();
    auto item = openTable("ITEM", true);
    rows::Append(item->Entry());
    rows::FieldByName(item->Entry(), "ICODE")->setAsString("B");
    rows::Post(item->Entry());
    EXPECT_EQ(rows::FieldByName(item->Entry(), "NOTE")->asString(), "none");
    ctx->Connection->rollbackTrans();
}

INSTANTIATE_TEST_SUITE_P(Providers, KeyedTable, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Odbc" : "Sqlite"; });

}  // namespace
}  // namespace zentra::test
