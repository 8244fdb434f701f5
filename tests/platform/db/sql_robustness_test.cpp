// SQL text written by users and scripts reaches the lexer, the parameter parser and the
// translation pass as it is: mangled texts must come back as some text, never a crash
// or a hang, and a text without Access features must pass unchanged.

#include "platform/db/access_translator.h"
#include "platform/db/parameters.h"
#include "platform/db/sql_lexer.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace zentra::db {
namespace {

// The seeds pack in what a reader must track from an opening mark to its closing one: brackets,
// doubled quotes, # dates, comments, nested SELECTs. A single edit can then leave any of these
// open.
const char* const kSeeds[] = {
    "SELECT TOP 5 [A] & \"x\" FROM [T] WHERE D > #1/2/2026# AND N = :P ORDER BY A;",
    "INSERT INTO [T] ([A], [D]) SELECT 'x''y', '13/12/2026 10:00:00' FROM U WHERE (B = ?)",
    "UPDATE [T] SET [A]=\"q\", [D]='01/01/2020' WHERE [ID] =7 -- note",
    "CREATE TABLE [T] (\n[ID] AUTOINCREMENT,\n[N] STRING(40),\n[M] TEXT, CONSTRAINT P PRIMARY KEY (ID))",
    "DROP INDEX [X] ON [T] /* x */ ; ALTER TABLE T ADD COLUMN C DOUBLE",
    "SELECT (SELECT TOP 1 B FROM U) AS Q, '#12/1/2026#', \"[not a name]\" FROM [T]",
};

TEST(SqlRobustness, MangledTextsNeverBreakTheReaders)
{
    // A fixed seed gives the same sequence of edits on each run, so a failure can be repeated.
    QRandomGenerator random(20261213);
    const QString alphabet = QStringLiteral("'\"[]#():;?&,. \n-*/TOPSELECTαΩ0123456789");
    TranslationContext ctx;
    ctx.format = FormatSettings::invariant();
    ctx.columnsOf = [](const QString&) { return QList<QPair<QString, bool>>{{"A", false}, {"D", true}}; };
    for (const char* seed : kSeeds) {
        for (int round = 0; round < 1500; ++round) {
            QString text = QString::fromUtf8(seed);
            // One to six edits. The loop ends early once the text is empty, because an edit needs
            // a position from 0 to size - 1.
            const int edits = 1 + int(random.bounded(6));
            for (int e = 0; e < edits && !text.isEmpty(); ++e) {
                const int at = int(random.bounded(int(text.size())));
                switch (random.bounded(3)) {
                case 0: text.remove(at, 1 + int(random.bounded(4))); break;
                case 1: text.insert(at, alphabet[int(random.bounded(int(alphabet.size())))]); break;
                default: text.truncate(at);
                }
            }
            // The tokens must tile the text: each starts where the last one ended, and their
            // lengths add up to the whole. A text of 10 characters may be tokens at 0 (length 4)
            // and 4 (length 6), but never with a gap or an overlap.
            const auto tokens = lexSql(text);
            qsizetype covered = 0;
            for (const SqlToken& t : tokens) {
                ASSERT_EQ(t.pos, covered) << text.toStdString();
                ASSERT_GT(t.len, 0);
                covered += t.len;
            }
            ASSERT_EQ(covered, text.size());
            const ParsedSql parsed = parseParameters(text);
            // Every name needs its "?" in the rewritten SQL. There may be more marks than names,
            // since the count also takes in those inside quotes and comments.
            EXPECT_EQ(parsed.sql.count(u'?') >= parsed.names.size(), true);
            // The result is dropped: for a mangled text it is enough that the call returns without
            // throwing.
            translateAccessSql(parsed.sql, ctx);
        }
    }
}

TEST(SqlRobustness, PlainSqlPassesUnchanged)
{
    TranslationContext ctx;
    ctx.format = FormatSettings::invariant();
    for (const char* sql : {"SELECT a, b + 1 FROM t WHERE c = 'x' AND d IN (1, 2) GROUP BY a HAVING COUNT(*) > 1",
                            "DELETE FROM t WHERE id = ?", "UPDATE t SET a = a || 'y' WHERE b IS NULL"})
        EXPECT_EQ(translateAccessSql(QString::fromUtf8(sql), ctx), QString::fromUtf8(sql));
}

}  // namespace
}  // namespace zentra::db
