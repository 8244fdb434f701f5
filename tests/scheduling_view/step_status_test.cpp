// "Set Status" of a step, what it stores: the notes for the step and its owners, the
// outcome and the reminder on the step, and "Reschedule" from the latest note.

#include "scheduling/view/step_status.h"
#include "tests/forms/sqlite_app_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using sched::StepStatusEntry;

// Date, time and note are joined by single blanks, so an empty note leaves a trailing blank. The
// cut applies to the joined text: "18/12/2026 09:30:00 " takes 20 characters, so 70 of the 120 x's
// remain, while outcome 7 has no prefix and keeps 90.
TEST(StepStatus, TheReminderIsTheDatedNoteOrTheNewslettersNoteCutTo90)
{
    const QString longNote(120, u'x');
    struct Case {
        int outcome;
        QString note, expected;
    } const cases[] = {
        {3, "call back", "18/12/2026 09:30:00 call back"},
        {0, "call back", "18/12/2026 09:30:00 call back"},
        {-1, "", "18/12/2026 09:30:00 "},
        {7, "call back", "call back"},
        {3, longNote, ("18/12/2026 09:30:00 " + longNote).left(90)},
        {7, longNote, longNote.left(90)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sched::StepReminderText(c.outcome, "18/12/2026", "09:30:00", c.note), c.expected)
            << c.outcome << " " << c.note.toStdString();
}

class StepStatusStore : public test::SqliteAppFixture {
protected:
    void SetUp() override
    {
        // A fatal failure inside openApplication returns only from that call; the macro makes
        // SetUp return as well, so the inserts never run without their tables. STEP_INFO is 90
        // wide, the length the reminder is cut to.
        ASSERT_NO_FATAL_FAILURE(openApplication({
            {"OV_STEP",
             "OV_STEP",
             {{"OV_STEP", 14},
              {"OV_PROCESS", 3},
              {"OV_CONTACT", 3},
              {"OV_BUSINESS", 3},
              {"STEP_INFO", 1, 90},
              {"PRIORITY", 3}},
             {{"OV_STEP_KEY", "OV_STEP"}}},
            {"OV_NOTE",
             "OV_NOTE",
             {{"OV_NOTE", 14},
              {"NNOTE", 1, 250},
              {"NTABLE", 1, 60},
              {"NREC", 3},
              {"NDATE", 1, 30},
              {"NTIME", 1, 30},
              {"OV_USER", 3},
              {"IS_TELEPHONE", 1, 1}},
             {{"OV_NOTE_KEY", "OV_NOTE"}}},
        }));
        // Step 1 belongs to a contact and a business partner; step 2 to neither.
        exec("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, OV_CONTACT, OV_BUSINESS) VALUES (1, 70, 5, 9)");
        // 0 and NULL are both ways of having no owner, and neither may get a note. PRIORITY and
        // STEP_INFO are left out of the insert and start as NULL, which the reschedule test relies
        // on.
        exec("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, OV_CONTACT, OV_BUSINESS) VALUES (2, 71, 0, NULL)");
    }

    StepStatusEntry entry(const QString& step, int outcome, const QString& note) const
    {
        return {step, outcome, note, "18/12/2026", "09:30:00", true};
    }
};

TEST_F(StepStatusStore, APostNotesTheStepItsProcessAndTheOwnersItHas)
{
    // A colon in the note is text, not a parameter.
    sched::SubmitStepStatus(*ctx, entry("1", 3, "Call at 10:30: ask for :QTY"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_NOTE WHERE NNOTE = 'Call at 10:30: ask for :QTY' AND IS_TELEPHONE = '1'"),
              "4");
    // Comparing one joined text checks the order of the notes as well as their targets.
    EXPECT_EQ(value("SELECT GROUP_CONCAT(NTABLE || '=' || NREC, ' ') FROM OV_NOTE"),
              "OV_STEP=1 OV_PROCESS=70 OV_CONTACT=5 OV_BUSINESS=9");
    // The first 3 is the outcome kept in PRIORITY; the slash after it comes from the query, and
    // the date follows.
    EXPECT_EQ(value("SELECT PRIORITY || '/' || STEP_INFO FROM OV_STEP WHERE OV_STEP = 1"),
              "3/18/12/2026 09:30:00 Call at 10:30: ask for :QTY");

    // Without contact and partner: two notes; no outcome chosen stores -1.
    sched::SubmitStepStatus(*ctx, entry("2", -1, "No answer"));
    // The four notes of step 1 are still in the table, so the query picks this post by its text.
    EXPECT_EQ(value("SELECT GROUP_CONCAT(NTABLE || '=' || NREC, ' ') FROM OV_NOTE WHERE NNOTE = 'No answer'"),
              "OV_STEP=2 OV_PROCESS=71");
    EXPECT_EQ(value("SELECT PRIORITY FROM OV_STEP WHERE OV_STEP = 2"), "-1");
}

TEST_F(StepStatusStore, RescheduleDatesTheLatestNoteAndNeedsOne)
{
    // Step 2 has no note yet: the typed text is no substitute, and the step must stay untouched.
    EXPECT_FALSE(sched::RescheduleStepStatus(*ctx, entry("2", 2, "typed")));
    EXPECT_EQ(value("SELECT COALESCE(STEP_INFO, 'none') || '/' || COALESCE(PRIORITY, 'none') FROM OV_STEP WHERE "
                    "OV_STEP = 2"),
              "none/none");

    // Both posts carry the same date and time, so only the order of posting makes "second" the
    // latest.
    sched::SubmitStepStatus(*ctx, entry("2", 1, "first"));
    sched::SubmitStepStatus(*ctx, entry("2", 1, "second"));
    StepStatusEntry later = entry("2", 2, "typed, not stored");
    later.dateText = "21/12/2026";
    EXPECT_TRUE(sched::RescheduleStepStatus(*ctx, later));
    // Outcome and date come from the new entry, the text from the stored note.
    EXPECT_EQ(value("SELECT PRIORITY || '/' || STEP_INFO FROM OV_STEP WHERE OV_STEP = 2"),
              "2/21/12/2026 09:30:00 second");
    // Two posts with two notes each, for step and process, make 4; rescheduling adds none.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_NOTE"), "4");
    // The newsletter outcome keeps the typed note.
    later.outcome = sched::kOutcomeNewsletter;
    EXPECT_TRUE(sched::RescheduleStepStatus(*ctx, later));
    EXPECT_EQ(value("SELECT STEP_INFO FROM OV_STEP WHERE OV_STEP = 2"), "typed, not stored");
}

}  // namespace
}  // namespace zentra
