// Schema G's small record rules through the server's form save: a project registered,
// awarded and executed by the lines of its events, with one ledger row, the latest
// line's; a person row's comments as dated notes; a coding's combined scenario and level;
// a payroll record's partner name; an order transfer's change marker.

#include "tests/erp/posting_fixture.h"

#include <QDate>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class SchemaGRecordsTest : public PostingFixture {
protected:
    SchemaGRecordsTest() { schemaKind = erp::Schema::G; }

    void SetUp() override
    {
        PostingFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        for (const char* kind : {"20", "21", "22"})
            exec(QStringLiteral("INSERT INTO T_EVENT (T_EVENT, CODE, KEVNT1, K_LOG) VALUES (%1, 'P%1', %1, 0)")
                     .arg(QLatin1String(kind)));
        // A type of no kind at all.
        exec(QStringLiteral("INSERT INTO T_EVENT (T_EVENT, CODE, KEVNT1, K_LOG) VALUES (6, 'P6', NULL, 0)"));
    }

    // An event of the project kind with one project line.
    FormSaveReply projectEvent(const char* kind, const QString& date, const QStringList& fields,
                               const QStringList& values)
    {
        Invoice event;
        event.type = QLatin1String(kind);
        event.date = date;
        event.net = event.vat = QStringLiteral("0");
        FormSaveRequest request = InvoiceRequest(schemaKind, 2, QString(), event);
        request.tables << FormSaveTable{QStringLiteral("KE_ERGO"), QStringLiteral("EVENT"), fields, {values}};
        return saveRequest(request);
    }

    FormSaveReply saveRecord(int mode, const QString& key, const QString& table, const QStringList& fields,
                             const QStringList& values)
    {
        FormSaveRequest request;
        request.mode = mode;
        request.masterKey = key;
        request.tables << FormSaveTable{table, QString(), fields, {values}};
        return saveRequest(request);
    }

    QString project() { return rows(QStringLiteral("SELECT ERGO_C, BATHMOS, STATUS, X FROM ERGO")).value(0); }
    QStringList projectRows() { return rows(QStringLiteral("SELECT AITIOL, X, P FROM K_ERGO")); }
};

TEST_F(SchemaGRecordsTest, AProjectPassesThroughItsStatesByItsEventsLines)
{
    ASSERT_TRUE(
        projectEvent("20", "45292", {"ERGO_C", "ERGO_D", "XP", "ERGO_TYPOS"}, {"A-B-C", "Bridge", "1000", "1"}).ok);
    const QString key = value(QStringLiteral("SELECT ERGO FROM ERGO"));
    EXPECT_EQ(project(), "A-B-C|3|1|1000");
    EXPECT_EQ(value(QStringLiteral("SELECT ERGO FROM KE_ERGO")), key) << "the new project's key reaches its line";
    EXPECT_EQ(projectRows(), QStringList{"ΕΡΓΟ A-B-C Bridge|1000|0"});

    ASSERT_TRUE(projectEvent("21", "45300", {"ERGO", "SYNAL"}, {key, "200"}).ok);
    EXPECT_EQ(project(), "A-B-C|3|2|1000");
    EXPECT_EQ(projectRows(), QStringList{"ΑΝΑΘΕΣΗ Alpha Ltd|0|0"}) << "one row, the latest line's";

    ASSERT_TRUE(projectEvent("22", "45310", {"ERGO", "XP", "STATUS"}, {key, "250", "2"}).ok);
    EXPECT_EQ(project(), "A-B-C|3|3|1000");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ERGO WHERE DATE_EKT IS NULL")), "1");
    ASSERT_TRUE(projectEvent("22", "45320", {"ERGO", "XP", "STATUS"}, {key, "250", "1"}).ok);
    EXPECT_EQ(project(), "A-B-C|3|4|1000");
    EXPECT_EQ(projectRows(), QStringList{"ΕΚΤΕΛΕΣΗ|0|250"});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ERGO WHERE DATE_EKT IS NOT NULL")), "1");
}

TEST_F(SchemaGRecordsTest, AProjectGetsACodeOfItsTimeAndItsLineTakesItsRowsAlongWhenDeleted)
{
    // A project stored without a code gets the time as its code; a given code stays.
    ASSERT_TRUE(saveRecord(2, QString(), QStringLiteral("ERGO"), {"ERGO_D"}, {"Road"}).ok);
    ASSERT_TRUE(saveRecord(2, QString(), QStringLiteral("ERGO"), {"ERGO_C", "ERGO_D"}, {"R-1", "Rail"}).ok);
    const QStringList codes = rows(QStringLiteral("SELECT ERGO_C FROM ERGO ORDER BY ERGO"));
    ASSERT_EQ(codes.size(), 2);
    EXPECT_TRUE(codes[0].contains(QString::number(QDate::currentDate().year()))) << codes[0].toStdString();
    EXPECT_EQ(codes[1], "R-1");
    const QString rail = value(QStringLiteral("SELECT ERGO FROM ERGO WHERE ERGO_C = 'R-1'"));

    // An event of another kind (here none) leaves the project as it was and a row
    // without reason.
    const FormSaveReply other = projectEvent("6", "45300", {"ERGO", "XP", "STATUS"}, {rail, "75", "1"});
    ASSERT_TRUE(other.ok) << other.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT ERGO_C, STATUS, DATE_EKT FROM ERGO WHERE ERGO = ") + rail),
              QStringList{"R-1||"});
    EXPECT_EQ(projectRows(), QStringList{"|0|0"});

    // Deleting the line deletes the project's rows.
    const QString line = value(QStringLiteral("SELECT KE_ERGO FROM KE_ERGO"));
    const FormSaveReply deleted = saveRecord(3, line, QStringLiteral("KE_ERGO"), {}, {});
    ASSERT_TRUE(deleted.ok) << deleted.error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM K_ERGO")), "0");
}

TEST_F(SchemaGRecordsTest, APersonRowsCommentsBecomeDatedNotesAndACodingItsLevelText)
{
    exec(QStringLiteral("INSERT INTO PERSON (PERSON, ONOMATEPONYMO) VALUES (7, 'Anna Papa')"));
    const FormSaveReply row =
        saveRecord(2, QString(), QStringLiteral("K_PERSON"), {"PERSON", "COMM2", "DATE2"}, {"7", "Called", "45300"});
    ASSERT_TRUE(row.ok) << row.error.toStdString();
    const QString notes = QStringLiteral("SELECT TABLE_ID, REC_ID, AITIOL FROM KE_PROG");
    EXPECT_EQ(rows(notes), QStringList{"K_PERSON|" + row.key + "|Anna Papa : Called"});
    ASSERT_TRUE(saveRecord(1, row.key, QStringLiteral("K_PERSON"), {"COMM2"}, {"Visited"}).ok);
    EXPECT_EQ(rows(notes), QStringList{"K_PERSON|" + row.key + "|Anna Papa : Visited"});

    // The notes follow the comments in order, each with its own date; a missing person
    // gets none, a person without a name gets them all the same.
    exec(QStringLiteral("INSERT INTO PERSON (PERSON) VALUES (9)"));
    struct Case {
        const char* person;
        QStringList notes;
    } const cases[] = {{"7", {"23/06/2023|Anna Papa : First", "09/01/2024|Anna Papa : Third"}},
                       {"8", {}},
                       {"9", {"23/06/2023| : First", "09/01/2024| : Third"}}};
    for (const Case& c : cases) {
        const FormSaveReply two =
            saveRecord(2, QString(), QStringLiteral("K_PERSON"), {"PERSON", "COMM1", "DATE1", "COMM3", "DATE3"},
                       {QLatin1String(c.person), "First", "45100", "Third", "45300"});
        ASSERT_TRUE(two.ok) << two.error.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT PDATE, AITIOL FROM KE_PROG WHERE REC_ID = %1 ORDER BY KE_PROG")
                           .arg(two.key.toInt())),
                  c.notes)
            << c.person;
    }

    ASSERT_TRUE(saveRecord(2, QString(), QStringLiteral("CODING"), {"SCENARIO", "LEVEL"}, {"AB", "3"}).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT SC_LEV FROM CODING")), "AB- 3");
}

TEST_F(SchemaGRecordsTest, APayrollRecordShowsItsPartnersName)
{
    struct Case {
        const char* partner;
        const char* name;
    };
    // Alpha Ltd is partner 200; partner 999 does not exist, and the name sent stays.
    for (const Case& c : {Case{"200", "Alpha Ltd"}, Case{"999", "as typed"}, Case{"", "as typed"}}) {
        const FormSaveReply payroll =
            saveRecord(2, QString(), QStringLiteral("MISTH"), {"SYNAL", "SYNAL_D"}, {c.partner, "as typed"});
        ASSERT_TRUE(payroll.ok) << payroll.error.toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT SYNAL_D FROM MISTH WHERE MISTH = %1").arg(payroll.key)), c.name)
            << c.partner;
    }
}

// An order transfer's marker tells the collector of changes what is new ("1") and what
// changed after it was collected ("2"); the collector resets it to 0.
TEST_F(SchemaGRecordsTest, AnOrderTransferCarriesItsChangeMarker)
{
    const QString table = QStringLiteral("e_SLORDTRANS1");
    const FormSaveReply made = saveRecord(2, QString(), table, {"NOTE"}, {"new"});
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    const QString marker =
        QStringLiteral("SELECT UPDATE_KEF FROM e_SLORDTRANS1 WHERE e_SLORDTRANS1 = %1").arg(made.key);
    EXPECT_EQ(value(marker), "1");
    struct Step {
        const char* stored;  // the marker before the edit; empty: as it is
        const char* after;
    };
    for (const Step& step : {Step{"", "1"}, Step{"0", "2"}, Step{"", "2"}, Step{"1", "1"}}) {
        if (*step.stored)
            exec(QStringLiteral("UPDATE e_SLORDTRANS1 SET UPDATE_KEF = %1").arg(QLatin1String(step.stored)));
        ASSERT_TRUE(saveRecord(1, made.key, table, {"NOTE"}, {"edited"}).ok);
        EXPECT_EQ(value(marker), step.after) << step.stored;
    }
}

}  // namespace
}  // namespace zentra::test
