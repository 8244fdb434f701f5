// What depends on a record, asked of the demo's server agent: AskForRelatedRecords fills a
// script's local table with every record of another table that points at the record,
// found through the dictionary's relation entries, and says so when it cannot.

#include "application/appl.h"
#include "core/context/zthread.h"
#include "platform/db/field.h"
#include "script/engine.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "tests/support/demo_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace zentra {
namespace {

const char* const kFields[] = {"SYSTBL", "TBL", "FLD", "TBL_DESCR", "FLD_DESCR", "FLD_NAME", "FLD_VALUE"};

QStringList rowsOf(TZFlatTable& table)
{
    QStringList rows;
    for (table.first(); !table.eof(); table.next()) {
        QStringList values;
        for (const char* name : kFields)
            values << table.fieldByName(QString::fromLatin1(name)).asString();
        rows << values.join('|');
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(DemoRelatedRecords, TheRecordsThatPointAtARecordFillTheLocalTable)
{
    ASSERT_NO_FATAL_FAILURE(
        test::RunDemoClient(QStringLiteral("Demo-Related-Pw"), nullptr, [&](TDAppl& appl, test::MessageKeeper&) {
            TZThread& session = *appl.MainContext;
            QStringList firstOrderLines;  // what points at the first order: its lines
            for (const ResultRow& row : appl.Services.SelectRows(
                     session, {QStringLiteral("SELECT ORDER_LINE FROM ORDER_LINE WHERE (ORDERS=1)")}))
                firstOrderLines << QStringLiteral("2|ORDER_LINE|ORDERS|Order lines|Order|ORDER_LINE|")
                                       + row.value(QStringLiteral("ORDER_LINE"));
            std::sort(firstOrderLines.begin(), firstOrderLines.end());
            ASSERT_EQ(firstOrderLines.size(), 2);

            const struct {
                QString table, key;
                bool handle;       // the first argument is the local table (else a number of nothing)
                QStringList rows;  // the local table afterwards, sorted
                QString fault;     // a part of the error, or empty
            } cases[] = {
                {"ORDERS", "1", true, firstOrderLines, {}},
                {"ORDERS", "999999", true, {}, {}},      // nothing points at it
                {"ORDERS", "1", false, {}, "12345678"},  // no data set to fill
                {"ORDERS", "1 OR 1=1", true, {}, {}},    // a key is a value, never SQL
            };
            for (const auto& c : cases) {
                auto table = std::make_shared<TZFlatTable>();
                for (const char* name : kFields)
                    table->addFieldDef(QString::fromLatin1(name), db::FieldType::String, 60);
                table->open();
                const QString handle = c.handle ? storage_handles::Put(table) : QStringLiteral("12345678");
                RunState().LastError.clear();
                QString error;
                try {
                    appl.Services.RunScript(QStringLiteral("call AskForRelatedRecords(\"%1\", \"%2\", \"%3\", \"\")")
                                                .arg(handle, c.table, c.key),
                                            session, nullptr);
                    error = RunState().LastError;
                } catch (const std::exception& e) {
                    error = QString::fromUtf8(e.what());
                }
                if (c.fault.isEmpty())
                    EXPECT_EQ(error, QString()) << c.table.toStdString() << " " << c.key.toStdString();
                else
                    EXPECT_TRUE(error.contains(c.fault)) << error.toStdString();
                EXPECT_EQ(rowsOf(*table).join('\n').toStdString(), c.rows.join('\n').toStdString())
                    << c.key.toStdString();
                if (c.handle)
                    storage_handles::Release(handle);
            }
        }));
}

}  // namespace
}  // namespace zentra
