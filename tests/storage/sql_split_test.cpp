/*
 * Checks the splitting of SQL text into clause parts, the rebuilding of lines from them and the
 * adding of conditions. The three functions share a TSqlParts: SplitSQL fills it, AddCondition
 * extends its Where or Having, and BuildSQLLines turns it back into lines. Both SplitSQL and
 * BuildSQLLines may also change what they are given. Keywords are found by a simple search per
 * line, so the layout of the lines affects the result.
 */
#include "storage/sql/sql_split.h"

#include "platform/base/exception.h"

#include "tests/storage/schema_fixture.h"

#include <gtest/gtest.h>

using namespace zentra;
using sql::TSqlParts;

// A part runs from its keyword to the next hit in search order. WHERE therefore ends at HAVING and
// takes in GROUP BY C; HAVING's next hit, GROUP BY, lies before it, so Having is empty; GROUP BY
// runs on to ORDER BY.
TEST(SqlSplit, HavingIsLookedForBeforeGroupByWithinALine)
{
    QStringList lines = {"SELECT A FROM T WHERE B=1 GROUP BY C HAVING D>0 ORDER BY E"};
    TSqlParts parts;
    sql::SplitSQL(lines, parts);
    EXPECT_EQ(parts.Select, " A ");
    EXPECT_EQ(parts.From, " T ");
    EXPECT_EQ(parts.Where, " B=1 GROUP BY C ");
    EXPECT_EQ(parts.Having, "");
    EXPECT_EQ(parts.GroupBy, " C HAVING D>0 ");
    EXPECT_EQ(parts.OrderBy, " E");
    // The rebuild repeats GROUP BY.
    EXPECT_EQ(sql::BuildSQLLines(parts), (QStringList{"SELECT  A ", "FROM  T ", " WHERE  B=1 GROUP BY C ",
                                                      " GROUP BY  C HAVING D>0 ", " ORDER BY  E"}));
}

TEST(SqlSplit, ClausesOnTheirOwnLinesSplitCleanly)
{
    QStringList lines = {"SELECT A, B", "FROM T", "WHERE B=1", "GROUP BY C", "HAVING D>0", "ORDER BY E"};
    TSqlParts parts;
    // One entry comes back per keyword found. The lines are joined with a blank, so every part but
    // the last ends in one.
    EXPECT_EQ(sql::SplitSQL(lines, parts), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(parts.Select, " A, B ");
    EXPECT_EQ(parts.From, " T ");
    EXPECT_EQ(parts.Where, " B=1 ");
    EXPECT_EQ(parts.GroupBy, " C ");
    EXPECT_EQ(parts.Having, " D>0 ");
    EXPECT_EQ(parts.OrderBy, " E");
}

TEST(SqlSplit, OnlyTheFirstOccurrenceOfAKeywordInALineCounts)
{
    // The search ignores case and first meets "where" inside SOMEWHERE. That isn't a whole word,
    // and the later one isn't tried, so From runs to the end.
    QStringList lines = {"SELECT A, SOMEWHERE FROM T where X=1"};
    TSqlParts parts;
    parts.Where = "OLD";
    sql::SplitSQL(lines, parts);
    EXPECT_EQ(parts.From, " T where X=1");
    EXPECT_EQ(parts.Where, "OLD");  // kinds without a hit keep their text

    // On a line of its own the keyword is the first occurrence and is found.
    QStringList own = {"SELECT A, SOMEWHERE FROM T", "where X=1"};
    sql::SplitSQL(own, parts);
    EXPECT_EQ(parts.From, " T ");
    EXPECT_EQ(parts.Where, " X=1");
}

TEST(SqlSplit, LinesAreCutAtTheFirstSemicolon)
{
    QStringList lines = {"SELECT * FROM T; DELETE FROM T", "WHERE A=1;"};
    TSqlParts parts;
    sql::SplitSQL(lines, parts);
    // The caller's list itself is shortened. The cut comes before the keyword search, so the
    // DELETE after the semicolon never becomes a part.
    EXPECT_EQ(lines, (QStringList{"SELECT * FROM T", "WHERE A=1"}));
    EXPECT_EQ(parts.DeletePart, "");
    EXPECT_EQ(parts.From, " T ");
}

TEST(SqlSplit, WholeWordsOnly)
{
    // Parentheses count as word boundaries, so FROM is found without blanks around it.
    QStringList lines = {"SELECT (A)FROM(T)"};
    TSqlParts parts;
    sql::SplitSQL(lines, parts);
    EXPECT_EQ(parts.Select, " (A)");
    EXPECT_EQ(parts.From, " T)");  // the last part starts one character after its keyword

    // FROM first occurs inside FROMAGE, so the line has no FROM at all.
    QStringList blocked = {"SELECT FROMAGE FROM T"};
    TSqlParts other;
    sql::SplitSQL(blocked, other);
    EXPECT_EQ(other.Select, " FROMAGE FROM T");
    EXPECT_EQ(other.From, "");
}

TEST(SqlSplit, ATwelfthKeywordFailsWithoutChangingTheParts)
{
    QStringList lines;
    // Six lines with two keywords each make twelve, one more than SplitSQL accepts.
    for (int i = 0; i < 6; ++i)
        lines << "SELECT X FROM Y";
    TSqlParts parts;
    parts.Select = "KEPT";
    EXPECT_THROW(sql::SplitSQL(lines, parts), Exception);
    // The parts are filled only once the whole split has succeeded, so a failure leaves the old
    // text.
    EXPECT_EQ(parts.Select, "KEPT");
    // Five full lines and one lone SELECT make eleven, the highest accepted count.
    lines.removeLast();
    lines << "SELECT X";
    EXPECT_EQ(sql::SplitSQL(lines, parts).size(), 11);
}

TEST(SqlSplit, EmptyConditionParenthesesRemoveTheWhereLine)
{
    TSqlParts parts;
    parts.Select = "*";
    parts.From = "T";
    parts.Where = "()";
    EXPECT_EQ(sql::BuildSQLLines(parts), (QStringList{"SELECT *", "FROM T"}));
    // The rebuild also clears Where in the parts it was given, so later calls see no condition.
    EXPECT_EQ(parts.Where, "");
}

TEST(SqlSplit, AddCondition)
{
    TSqlParts parts;
    sql::AddCondition(parts, "NAME", "O'Brien", 1);
    EXPECT_EQ(parts.Where, "(NAME='O''Brien')");
    sql::AddCondition(parts, "QTY", "7", 3);
    // The existing condition is wrapped in its own parentheses before AND is added, so an OR
    // inside it would keep its meaning. Each further condition adds another level.
    EXPECT_EQ(parts.Where, "((NAME='O''Brien')) AND (QTY=7)");
    // The number is checked first: Where is unchanged afterwards, as the next comparison of it
    // shows.
    EXPECT_THROW(sql::AddCondition(parts, "QTY", "7 OR 1=1", 3), Exception);

    // From here on, a field whose name occurs in GroupBy goes to Having; others still go to Where.
    parts.GroupBy = "CODE, SUM(QTY)";
    sql::AddCondition(parts, "SUM(QTY)", "10", 6);
    EXPECT_EQ(parts.Having, "(SUM(QTY)=10)");
    sql::AddCondition(parts, "DT", "#2024-01-31#", 9);  // a literal the caller wrote
    EXPECT_EQ(parts.Where, "(((NAME='O''Brien')) AND (QTY=7)) AND (DT=#2024-01-31#)");
    sql::AddCondition(parts, "D", "1", 3);  // D occurs in CODE: a plain substring test
    EXPECT_EQ(parts.Having, "((SUM(QTY)=10)) AND (D=1)");
}
