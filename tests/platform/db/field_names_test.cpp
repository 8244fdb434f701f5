// A dataset finds a field by its name in any letter case, the first of a name when a
// result repeats it, and the fields of its latest opening only.

#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"

#include <QTemporaryDir>

#include "tests/platform/db/qt_printers.h"

#include <gtest/gtest.h>

namespace zentra::db {
namespace {

TEST(FieldNames, FoundInAnyCaseFirstOfANameAndOnlyOfTheLatestOpening)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Connection db;
    db.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("data.mdb"));
    db.open();
    db.execute(QStringLiteral("CREATE TABLE [G] ([ΌΝΟΜΑ] INTEGER, [όνομα] INTEGER, [Code] INTEGER, [Straße] INTEGER)"));
    db.execute(QStringLiteral("CREATE TABLE [H] ([OTHER] INTEGER, [CODE] INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO H (OTHER, CODE) VALUES (5, 6)"));
    SqlDataset q(&db);
    q.setCommandText(QStringLiteral("SELECT * FROM G"));
    q.open();
    struct Case {
        QString name;
        int index;  // -1: none
    };
    const Case cases[] = {
        {QStringLiteral("όνομα"), 0},     // the first of the two the case-blind comparison matches
        {QStringLiteral("ΌΝΟΜΑ"), 0},     //
        {QStringLiteral("CODE"), 2},      //
        {QStringLiteral("code"), 2},      //
        {QStringLiteral("STRASSE"), -1},  // a fold that changes the length is no match
        {QStringLiteral("STRAßE"), 3},    //
        {QStringLiteral("Cod"), -1},      //
        {QString(), -1},                  //
    };
    for (const Case& c : cases) {
        Field* found = q.findField(c.name);
        EXPECT_EQ(found ? found->index() : -1, c.index) << c.name.toStdString();
    }
    q.close();
    EXPECT_EQ(q.findField(QStringLiteral("CODE")), nullptr);
    q.setCommandText(QStringLiteral("SELECT * FROM H"));
    q.open();
    ASSERT_NE(q.findField(QStringLiteral("code")), nullptr);
    EXPECT_EQ(q.findField(QStringLiteral("code"))->asInteger(), 6);
    EXPECT_EQ(q.findField(QStringLiteral("ΌΝΟΜΑ")), nullptr);
}

// A dataset opened again by the same text takes its fields back only while the columns
// are the same: a column renamed between the openings is found by its new name alone, and
// a look-up made while the dataset was closed leaves the next opening's names whole.
TEST(FieldNames, AReopeningFindsTheColumnsTheTableHasThen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Connection db;
    db.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("data.mdb"));
    db.open();
    db.execute(QStringLiteral("CREATE TABLE [H] ([OTHER] INTEGER, [CODE] INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO H (OTHER, CODE) VALUES (5, 6)"));
    SqlDataset q(&db);
    q.setCommandText(QStringLiteral("SELECT * FROM H"));
    const auto valueOf = [&q](const char* name) {
        const Field* field = q.findField(QString::fromLatin1(name));
        return field ? field->asInteger() : -1;
    };
    q.open();
    EXPECT_EQ(valueOf("code"), 6);
    q.close();
    EXPECT_EQ(q.findField(QStringLiteral("CODE")), nullptr);
    q.open();
    EXPECT_EQ(valueOf("Code"), 6);
    EXPECT_EQ(valueOf("other"), 5);
    q.close();
    db.execute(QStringLiteral("ALTER TABLE [H] RENAME COLUMN [CODE] TO [KODE]"));
    q.open();
    EXPECT_EQ(valueOf("code"), -1);
    EXPECT_EQ(valueOf("kode"), 6);
    EXPECT_EQ(valueOf("OTHER"), 5);
}

// A loop asks by the same name text at every row, and the dataset remembers what that
// text found: only for the opening it was found in, and never for a text changed since.
TEST(FieldNames, TheSameNameTextFindsTheFieldOfTheCurrentOpeningOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Connection db;
    db.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("data.mdb"));
    db.open();
    db.execute(QStringLiteral("CREATE TABLE [H] ([A] INTEGER, [B] INTEGER, [C] INTEGER, [D] INTEGER, [E] INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO H (A, B, C, D, E) VALUES (1, 2, 3, 4, 5)"));
    SqlDataset q(&db);
    // Texts with storage of their own, as a script's are, asked for again and again.
    QStringList names;
    for (const char* name : {"a", "B", "c", "x"})
        names << QString::fromLatin1(name);
    const auto valueOf = [&q](const QString& name) {
        const Field* field = q.findField(name);
        return field ? field->asInteger() : -1;
    };
    q.setCommandText(QStringLiteral("SELECT A, B, C, D, E FROM H"));
    q.open();
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(valueOf(names[i]), i < 3 ? i + 1 : -1) << round << names[i].toStdString();
    q.close();
    EXPECT_EQ(q.findField(names[0]), nullptr);
    // Another opening with the columns elsewhere, one of them gone, one new.
    q.setCommandText(QStringLiteral("SELECT C AS A, E, B, D AS X FROM H"));
    q.open();
    const qint64 expected[] = {3, 2, -1, 4};
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(valueOf(names[i]), expected[i]) << round << names[i].toStdString();
    // The same variable written over: the new name is looked up, not the old one's field.
    QString name = names[1];
    names.clear();
    ASSERT_EQ(valueOf(name), 2);
    name[0] = u'E';
    EXPECT_EQ(valueOf(name), 5);
}

}  // namespace
}  // namespace zentra::db
