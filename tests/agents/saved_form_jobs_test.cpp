// The job record of a form saved from a job: the OV_JOB row and the records the saved row
// refers to in process tables, on a SQLite file with a small dictionary.

#include "form_data_fixture.h"

#include "storage/schema/schema_model.h"
#include "workflow/saved_form_jobs.h"

namespace zentra::test {
namespace {

// Checks the rows UpdateFormJob leaves behind when a form is saved under a job. SetUp describes
// the data twice: as a dictionary in memory, which holds the references between tables and the
// process flags, and as SQL tables with a few rows. Each test builds its arguments with values(),
// calls UpdateFormJob on db and reads the tables back through serverRows, which joins the columns
// of a row with a bar.
class SavedFormJobs : public FormDataFixture {
protected:
    void SetUp() override
    {
        FormDataFixture::SetUp();
        // A fatal failure in the base SetUp ends only that function, so this one must stop by
        // itself before it uses what the base should have prepared.
        if (HasFatalFailure())
            return;
        schema = std::make_shared<TRdb>();
        BuildSchema(*schema,
                    {{"PROJECT", "PROJECT", {{"PROJECT", 14}, {"NAME", 1, 20}}, {{"PROJECT_KEY", "PROJECT"}}},
                     {"CUSTOMER", "CUSTOMER", {{"CUSTOMER", 14}, {"NAME", 1, 20}}, {{"CUSTOMER_KEY", "CUSTOMER"}}},
                     {"INVOICE",
                      "INVOICE",
                      {{"INVOICE", 14}, {"PROJECT", 3, 0, "PROJECT"}, {"CUSTOMER", 3, 0, "CUSTOMER"}},
                      {{"INVOICE_KEY", "INVOICE"}}},
                     {"INV_LINE",
                      "INV_LINE",
                      {{"INV_LINE", 14},
                       {"INVOICE", 3, 0, "INVOICE"},
                       {"PROJECT", 3, 0, "PROJECT"},
                       {"CUSTOMER", 3, 0, "CUSTOMER"}},
                      {{"INV_LINE_KEY", "INV_LINE"}}}});
        // INVOICE carries the flag too, so when a child row leaves it out of its relations, that
        // is because it is the master and not because it is an ordinary table. INV_LINE stays
        // unflagged.
        schema->FindTable("PROJECT")->process = true;
        schema->FindTable("CUSTOMER")->process = true;
        schema->FindTable("INVOICE")->process = true;
        application->Schema = schema;
        for (const char* sql : {
                 "CREATE TABLE INVOICE (INVOICE INTEGER PRIMARY KEY, PROJECT INTEGER, CUSTOMER INTEGER)",
                 "CREATE TABLE INV_LINE (INV_LINE INTEGER PRIMARY KEY, INVOICE INTEGER, PROJECT INTEGER, CUSTOMER "
                 "INTEGER)",
                 "CREATE TABLE OV_JOB (OV_JOB INTEGER PRIMARY KEY, OV_STEP INTEGER, REC_NAME TEXT(30), REC_ID "
                 "INTEGER, NEWFLAG TEXT(1), JOB_NO TEXT(20), JOB_DESCR TEXT(100), FORM_NAME TEXT(60))",
                 "CREATE TABLE OV_BPM_REL (OV_BPM_REL INTEGER PRIMARY KEY, OV_JOB INTEGER, REC_NAME TEXT(30), REC_ID "
                 "INTEGER, RLEVEL INTEGER)",
                 "CREATE TABLE OV_DOC (OV_DOC INTEGER PRIMARY KEY, TBLNAME TEXT(30), RID INTEGER, OV_PROCESS INTEGER)",
                 "INSERT INTO INVOICE VALUES (5, 70, 80)",
                 "INSERT INTO INV_LINE VALUES (9, 5, 71, NULL)",
                 "INSERT INTO OV_DOC VALUES (1, 'PROJECT', 70, NULL)",
                 "INSERT INTO OV_DOC VALUES (2, 'CUSTOMER', 80, NULL)",
             })
            serverExecute(QString::fromLatin1(sql));
    }

    // The ten values of a save of `table` row `key` under `job`.
    static QStringList values(const QString& job, const QString& table, const QString& key)
    {
        // The step 33, the number J-1, the description and the form name come back in OV_JOB, and
        // the last value, 12, becomes OV_PROCESS of a related document. An empty job asks for a
        // new job record.
        return {job, "33", "J-1", "Invoice check", table, key, table, "INVOICE.FM", "1", "12"};
    }
};

TEST_F(SavedFormJobs, AMasterRecordGetsItsJobAndItsProcessRecordsAndARepeatRebuildsThem)
{
    const QString job = UpdateFormJob(*db, FormJobMode::Master, "INVOICE", values("", "INVOICE", "5"));
    ASSERT_FALSE(job.isEmpty());
    EXPECT_EQ(serverRows("SELECT OV_STEP, REC_NAME, REC_ID, NEWFLAG, JOB_NO, JOB_DESCR, FORM_NAME FROM OV_JOB"),
              QStringList{"33|INVOICE|5|1|J-1|Invoice check|INVOICE.FM"});
    const QStringList relations{"PROJECT|70|0", "CUSTOMER|80|1"};
    EXPECT_EQ(serverRows("SELECT REC_NAME, REC_ID, RLEVEL FROM OV_BPM_REL ORDER BY OV_BPM_REL"), relations);
    // The documents of the first related record join the process; the others' do not.
    EXPECT_EQ(serverRows("SELECT TBLNAME, OV_PROCESS FROM OV_DOC ORDER BY OV_DOC"),
              (QStringList{"PROJECT|12", "CUSTOMER|"}));

    // The key of the first save goes back in, so the same OV_JOB row must serve again. If the
    // repeat appended its relations instead of rebuilding them, four rows would stand here, not
    // two.
    EXPECT_EQ(UpdateFormJob(*db, FormJobMode::Master, "INVOICE", values(job, "INVOICE", "5")), job);
    EXPECT_EQ(serverRows("SELECT COUNT(*) FROM OV_JOB"), QStringList{"1"});
    EXPECT_EQ(serverRows("SELECT REC_NAME, REC_ID, RLEVEL FROM OV_BPM_REL ORDER BY OV_BPM_REL"), relations);
}

TEST_F(SavedFormJobs, AChildRowSkipsItsMasterAndRecordsItsOtherProcessRecords)
{
    // Job 4 has no OV_JOB row, and none is made: this mode writes relations only and returns an
    // empty key. Levels also count differently: the second reference gets 2 here, but 1 in a
    // master save.
    EXPECT_EQ(UpdateFormJob(*db, FormJobMode::ChildRow, "INVOICE", values("4", "INV_LINE", "9")), "");
    // INVOICE (position 0) is the master; PROJECT stands second; CUSTOMER is empty.
    EXPECT_EQ(serverRows("SELECT OV_JOB, REC_NAME, REC_ID, RLEVEL FROM OV_BPM_REL"), QStringList{"4|PROJECT|71|2"});
    EXPECT_EQ(serverRows("SELECT COUNT(*) FROM OV_JOB"), QStringList{"0"});
}

TEST_F(SavedFormJobs, ARecordKeyThatIsNoNumberWritesNothing)
{
    // -1 parses as a number and is still refused. The empty job would otherwise create a record,
    // so the zero counts below show that a bad key stops both tables.
    for (const char* key : {"-1", "abc", ""})
        EXPECT_EQ(UpdateFormJob(*db, FormJobMode::Master, "INVOICE", values("", "INVOICE", key)), "") << key;
    EXPECT_EQ(serverRows("SELECT COUNT(*) FROM OV_JOB"), QStringList{"0"});
    EXPECT_EQ(serverRows("SELECT COUNT(*) FROM OV_BPM_REL"), QStringList{"0"});
}

}  // namespace
}  // namespace zentra::test
