// CreateTreeData lays a self-referencing hierarchy out depth-first: each row with its
// level, parent, child count and the record numbers of its siblings; a key that is its
// own ancestor is not followed again; both queries are freed.

#include "storage/query/zquery.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "tests/builtins/builtins_fixture.h"

namespace zentra::test {
namespace {

using TreeData = BuiltinsFixture;

TEST_F(TreeData, RowsComeDepthFirstWithTheirPlaceInTheTree)
{
    exec(QStringLiteral("CREATE TABLE GRP (ID INTEGER, PARENT INTEGER, NAME VARCHAR(20))"));
    // The last row gives key 1 a second time, now under 6. This closes the ring 1, 3, 6, 1, which
    // would never end if it were followed.
    for (const char* row :
         {"1, 0, 'A'", "2, 0, 'B'", "3, 1, 'A1'", "4, 1, 'A2'", "5, 1, 'A3'", "6, 3, 'A1x'", "1, 6, 'loop'"})
        exec(QStringLiteral("INSERT INTO GRP (ID, PARENT, NAME) VALUES (%1)").arg(QLatin1String(row)));
    // Both queries take the parent's key as their one parameter. The final 0 is the value for the
    // top query, so the rows with PARENT 0 become the roots.
    run(QStringLiteral(R"(start_sql "TOP" "ZENTRA"
  SELECT ID, NAME FROM GRP WHERE PARENT = :P ORDER BY ID
end_sql
start_sql "KIDS" "ZENTRA"
  SELECT ID, NAME FROM GRP WHERE PARENT = :P ORDER BY ID
end_sql
top = QueryByName("TOP")
kids = QueryByName("KIDS")
t = CreateTreeData(top, kids, "ID", 0)
gone = QueryByName("TOP"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    // The name no longer finds a query after the call, which shows that the top query was freed.
    EXPECT_EQ(var("gone"), "0");
    const auto tree = storage_handles::Find<TZFlatTable>(var("t"));
    ASSERT_TRUE(tree);
    QStringList rows;
    for (tree->first(); !tree->eof(); tree->next()) {
        QStringList values;
        for (const char* f : {"NAME", "__LEVEL", "__PARENT", "__COUNT", "__PREV", "__NEXT"})
            values << tree->fieldByName(QLatin1String(f)).asString();
        rows << values.join(u' ');
    }
    // Records are numbered from 1 in this order, so A is 1, A2 is 5 and B is 7. __PREV and __NEXT
    // hold such numbers, with 0 for none, but __PARENT holds the parent's key: A1x shows 3, the ID
    // of A1, which is record 2. A root's parent is empty, hence the two blanks. The loop row is
    // listed but has no children.
    EXPECT_EQ(rows, (QStringList{"A 1  3 0 7", "A1 2 1 1 0 5", "A1x 3 3 1 0 0", "loop 4 6 0 0 0", "A2 2 1 0 2 6",
                                 "A3 2 1 0 5 0", "B 1  0 1 0"}));
    storage_handles::Release(var("t"));
}

TEST_F(TreeData, AnEmptyTopQueryGivesAnEmptyTableWithTheTreeColumns)
{
    // No customer has the code "none", so there is no row from which the columns could be learnt.
    run(QStringLiteral(R"(start_sql "TOP" "ZENTRA"
  SELECT CUST_ID, NAME FROM CUST WHERE CODE = :C
end_sql
start_sql "KIDS" "ZENTRA"
  SELECT CUST_ID, NAME FROM CUST WHERE CUST_ID = :P
end_sql
top = QueryByName("TOP")
kids = QueryByName("KIDS")
t = CreateTreeData(top, kids, "CUST_ID", "none")
n = TRecordCount(t)
f = TFieldCount(t))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("n"), "0");
    // Two columns come from the query and five are the tree's own: level, parent, count, previous
    // and next.
    EXPECT_EQ(var("f"), "7");
    storage_handles::Release(var("t"));
}

}  // namespace
}  // namespace zentra::test
