// The telephony engine as scripts use it, on simulated lines: the lines of the set-up file
// and of the users' table, dialling with its log texts, what GetInfo tells of lines and
// calls, the attendant's state commands, timers that a zero never starts, recordings, the
// line log, and the errors a script meets.

#include "tests/devices/telephony_fixture.h"

namespace zentra::devices {
namespace {

// Scripts name a line by its index or by a handle from GetLine, while the provider's actions name
// it by device id. The numbers differ here, so a mix-up of the two shows.
TEST_F(Telephony, TheSetUpFileGivesALineForEachEntryThatQualifies)
{
    ASSERT_NO_FATAL_FAILURE(startAttendant());
    // Entry 2 lacks its number: two lines, indexes 0 and 1, on devices 2 and 4.
    EXPECT_EQ(script(QStringLiteral("n = hbtapi_func(\"GetLineCount\")\n"
                                    "l = hbtapi_func(\"GetLine\", \"1\")\n"
                                    "num = hbtapi_func(\"GetInfo\", l, \"Num\")\n"
                                    "id = hbtapi_func(\"GetInfo\", l, \"Line_id\")\n"
                                    "byNum = hbtapi_func(\"LineByEsotNum\", \"230\")\n"
                                    "none = hbtapi_func(\"LineByEsotNum\", \"999\")")),
              QString());
    EXPECT_EQ(var("n"), QStringLiteral("2"));
    EXPECT_EQ(var("num"), QStringLiteral("230"));
    EXPECT_EQ(var("id"), QStringLiteral("1"));
    // Both look-ups must give the same handle for the one line, and a number no line has gives an
    // empty text rather than an error.
    EXPECT_EQ(var("byNum"), var("l"));
    EXPECT_EQ(var("none"), QString());
    EXPECT_EQ(slot->engine->DeviceIds, (std::vector<int>{2, 4}));
    // RootNodes runs parallel to DeviceIds: the entry that was passed over leaves no gap in either
    // list.
    EXPECT_EQ(slot->engine->RootNodes, (QStringList{"ROOT", "HELP"}));
    EXPECT_TRUE(simulated->Actions.contains(QStringLiteral("open 2")));
    EXPECT_TRUE(simulated->Actions.contains(QStringLiteral("open 4")));
    EXPECT_EQ(scriptLines, QStringList{QStringLiteral("call OnInitialize()")});

    // A second Initialize keeps the first engine and runs nothing.
    EXPECT_EQ(script(QStringLiteral("call hbtapi_proc(\"Initialize\", \"TelUsers\")")), QString());
    EXPECT_EQ(slot->engine->Mode, QStringLiteral("AutoAttendant"));
    EXPECT_EQ(scriptLines.size(), 1);
}

// The users' table takes the place of the set-up file in this mode. A user gets a line only when
// the first field is a whole number other than zero, so of these five only bob and anna do.
TEST_F(Telephony, UsersWithALineGetOneAndTheLoggedInUsersIsTheirs)
{
    // Filled before Initialize, which builds the lines from it.
    users = {
        {"0", "100", "zero"}, {"", "101", "empty"}, {"x", "102", "text"}, {"3", "103", "bob"}, {"5", "105", "anna"}};
    ASSERT_EQ(script(QStringLiteral("call hbtapi_proc(\"Initialize\", \"TelUsers\")")), QString());
    EXPECT_EQ(slot->engine->DeviceIds, (std::vector<int>{3, 5}));
    // The index counts lines, not users: anna, the host's userName, is fifth in the table but has
    // the second line, on device 5.
    EXPECT_EQ(slot->engine->UserLine, 1);

    EXPECT_EQ(script(QStringLiteral("call hbtapi_proc(\"DropUserCall\")")), QString());  // no call: nothing
    EXPECT_EQ(script(QStringLiteral("call hbtapi_proc(\"MakeUserCall\", \"6944\")")), QString());
    EXPECT_TRUE(simulated->Actions.contains(QStringLiteral("make 5 6944")));
    EXPECT_EQ(script(QStringLiteral("call hbtapi_proc(\"DropUserCall\")")), QString());
    // Only the start is compared, because what follows "drop " is not fixed by this test.
    EXPECT_TRUE(simulated->Actions.last().startsWith(QStringLiteral("drop ")));
    // The attendant's commands have no state in this mode.
    EXPECT_FALSE(script(QStringLiteral("call hbtapi_proc(\"SetTimer\", \"0\", \"5\")")).isEmpty());
}

TEST_F(Telephony, DiallingReopensTheLineAndLogsWhetherATimerWaits)
{
    ASSERT_NO_FATAL_FAILURE(startAttendant());
    // Forgets the opens made by Initialize, so the list below can be compared whole.
    simulated->Actions.clear();
    EXPECT_EQ(script(QStringLiteral("call hbtapi_proc(\"MakeLineCall\", \"1\", \"555\", \"30\")\n"
                                    "call hbtapi_proc(\"MakeLineCall\", \"x\", \"556\", \"\")\n"
                                    "call hbtapi_proc(\"MakeLineCall\", \"0\", \"557\", \"-4\")")),
              QString());
    // The line is closed and opened before each call, even when the call before it has just opened
    // it: "x" and "0" both reach device 2, which is therefore reopened twice.
    EXPECT_EQ(simulated->Actions, (QStringList{"close 4", "open 4", "make 4 555", "close 2", "open 2", "make 2 556",
                                               "close 2", "open 2", "make 2 557"}));
    // Each line has its own log, named by line index and not by device id: device 4 writes to
    // AUTOATT_REC1.log. The texts are compared to the letter, spelling included.
    EXPECT_EQ(log(QStringLiteral("AUTOATT_REC1.log")),
              QStringLiteral("14/12/2026 10:00:00 MakeCall = 555 using a timer\n"));
    EXPECT_EQ(log(QStringLiteral("AUTOATT_REC0.log")),
              QStringLiteral("14/12/2026 10:00:00 MakeCall = 556 whithout a timer\n"
                             "14/12/2026 10:00:00 MakeCall = 557 whithout a timer\n"));
    EXPECT_TRUE(slot->engine->MakeCallTimers[1]->isActive());
    EXPECT_FALSE(slot->engine->MakeCallTimers[0]->isActive());

    // A call the line cannot make goes to the line's log, not to the script.
    simulated->FailingDevices[4] = 0x80000048;
    EXPECT_EQ(script(QStringLiteral("call hbtapi_proc(\"MakeLineCall\", \"1\", \"558\", \"0\")")),
              QStringLiteral("Line device 4 cannot be opened"));
}

TEST_F(Telephony, GetInfoTellsOfCallsAndLinesAndHandlesNameOnlyLiveObjects)
{
    ASSERT_NO_FATAL_FAILURE(startAttendant());
    TelephonyCall* call = simulated->Offer(2, QStringLiteral("2101234567"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->state, quint32(kCallConnected));  // the attendant answers
    // The script walks from the line's handle to its call list, then to the call's handle, which
    // it passes back to GetInfo. A handle of "0" stands for no object and gives an empty text.
    EXPECT_EQ(script(QStringLiteral("l = hbtapi_func(\"GetLine\", \"0\")\n"
                                    "count = hbtapi_func(\"GetInfo\", l, \"Calls\", \"Count\")\n"
                                    "c = hbtapi_func(\"GetInfo\", l, \"Calls\", \"Item\", \"0\")\n"
                                    "who = hbtapi_func(\"GetInfo\", c, \"CallerID\", \"Address\")\n"
                                    "other = hbtapi_func(\"GetInfo\", c, \"CallerID\", \"Name\")\n"
                                    "inc = hbtapi_func(\"GetInfo\", c, \"IsIncoming\")\n"
                                    "act = hbtapi_func(\"GetInfo\", c, \"IsActive\")\n"
                                    "st = hbtapi_func(\"GetInfo\", c, \"StateText\")\n"
                                    "h = hbtapi_func(\"GetInfo\", c, \"Handle\")\n"
                                    "nothing = hbtapi_func(\"GetInfo\", \"0\", \"Num\")")),
              QString());
    EXPECT_EQ(var("count"), QStringLiteral("1"));
    EXPECT_EQ(var("who"), QStringLiteral("2101234567"));
    EXPECT_EQ(var("other"), QString());
    EXPECT_EQ(var("inc"), QStringLiteral("1"));
    EXPECT_EQ(var("act"), QStringLiteral("1"));
    EXPECT_EQ(var("st"), QStringLiteral("CONNECTED"));
    EXPECT_EQ(var("h"), QString::number(call->handle));
    EXPECT_EQ(var("nothing"), QString());

    EXPECT_EQ(script(QStringLiteral("l = hbtapi_func(\"GetLine\", \"0\")\n"
                                    "c = hbtapi_func(\"GetInfo\", l, \"Calls\", \"Item\", \"0\")\n"
                                    "call hbtapi_proc(\"DropCall\", c)")),
              QString());
    // The drop takes effect before the script returns, and the simulator's call object can still
    // be read afterwards.
    EXPECT_EQ(call->state, quint32(kCallIdle));
    // A state without a name of its own is shown by its value in hexadecimal.
    EXPECT_EQ(CallStateText(0x8000), QStringLiteral("LINECALLSTATE_$8000"));

    // An invented number names no line or call: nothing to tell, nothing to drop.
    EXPECT_EQ(script(QStringLiteral("x = hbtapi_func(\"GetInfo\", \"987654\", \"Calls\", \"Count\")\n"
                                    "call hbtapi_proc(\"DropIVRCall\", \"987654\")")),
              QString());
    EXPECT_EQ(var("x"), QString());
    // Text that is no number is an error, whereas a number that matches no live object is merely
    // answered with nothing.
    EXPECT_EQ(script(QStringLiteral("x = hbtapi_func(\"GetInfo\", \"abc\", \"Num\")")),
              QStringLiteral("'abc' is not a valid integer value"));
}

TEST_F(Telephony, TheAttendantsStateCommandsAndTheirIndexRules)
{
    ASSERT_NO_FATAL_FAILURE(startAttendant());
    struct Case {
        const char* line;
        bool fails;
    };
    // The cases run in this order on one engine, and the checks after the loop read the state they
    // leave together, so moving or adding a case can change those results. An interval of 3000000
    // seconds is 3,000,000,000 milliseconds, above the 2,147,483,647 a signed 32-bit number holds.
    const Case cases[] = {
        {"call hbtapi_proc(\"SetCurrNode\", \"1\", \"A\")", false},
        {"call hbtapi_proc(\"SetNextNode\", \"1\", \"A\")", false},  // the current node again: repeat 2
        {"call hbtapi_proc(\"SetNextNode\", \"1\", \"B\")", false},
        {"call hbtapi_proc(\"SetNextNode\", \"x\", \"B\")", true},  // not whole: −1
        {"call hbtapi_proc(\"SetCurrNode\", \"2\", \"B\")", true},  // past the last line
        {"call hbtapi_proc(\"SetTimer\", \"0\", \"0\")", false},
        {"call hbtapi_proc(\"SetTimer\", \"1\", \"5\")", false},
        {"call hbtapi_proc(\"SetTimer\", \"1\", \"3000000\")", true},  // milliseconds past 32 bits
        {"call hbtapi_proc(\"MakeLineCall\", \"7\", \"1\", \"0\")", true},
        {"call hbtapi_proc(\"NoSuchCommand\", \"1\")", false},      // an unknown name does nothing
        {"call hbtapi_proc(\"initialize\", \"TelUsers\")", false},  // names compare with case
    };
    for (const Case& c : cases)
        EXPECT_EQ(!script(QString::fromLatin1(c.line)).isEmpty(), c.fails) << c.line;
    EXPECT_EQ(slot->engine->CurrentNodes[1], QStringLiteral("A"));
    EXPECT_EQ(slot->engine->NextNodes[1], QStringLiteral("B"));
    // The count rose to 2 when A was named next while it was current; naming B afterwards changed
    // the next node and left the count alone.
    EXPECT_EQ(slot->engine->RepeatCounts[1], 2);
    // A zero interval never starts the timer (a zero QTimer would fire at once).
    EXPECT_FALSE(slot->engine->ScriptTimers[0]->isActive());
    // Still running from the interval of 5: the refused 3000000 did not stop it.
    EXPECT_TRUE(slot->engine->ScriptTimers[1]->isActive());

    // An empty file is enough, since PlayList.Add is only checked for finding the name in the
    // resources folder. The name that is not there is left out without an error, and the one found
    // is kept with its full path.
    QFile prompt(QDir(resources).filePath(QStringLiteral("welcome.wav")));
    ASSERT_TRUE(prompt.open(QIODevice::WriteOnly));
    prompt.close();
    EXPECT_EQ(script(QStringLiteral("call hbtapi_proc(\"PlayList.Add\", \"0\", \"welcome.wav\")\n"
                                    "call hbtapi_proc(\"PlayList.Add\", \"0\", \"missing.wav\")")),
              QString());
    EXPECT_EQ(slot->engine->WaveOuts[0]->PlayList, QStringList{prompt.fileName()});
    EXPECT_EQ(script(QStringLiteral("call hbtapi_proc(\"InitializeIVRLine\", \"1\")")), QString());
    EXPECT_EQ(slot->engine->CurrentNodes[1], QStringLiteral("HELP"));
    EXPECT_EQ(slot->engine->NextNodes[1], QString());
}

// StartWaveIn gets the line's index, the call's handle and a file name, which is placed in the
// resources folder. The script never stops the recording itself: dropping the call does, and the
// file must be readable once the script has returned.
TEST_F(Telephony, ARecordingOfTheCallIsAWaveFileWhenItStops)
{
    ASSERT_NO_FATAL_FAILURE(startAttendant());
    TelephonyCall* call = simulated->Offer(4, QStringLiteral("699"));
    ASSERT_TRUE(call);
    EXPECT_EQ(script(QStringLiteral("l = hbtapi_func(\"GetLine\", \"1\")\n"
                                    "c = hbtapi_func(\"GetInfo\", l, \"Calls\", \"Item\", \"0\")\n"
                                    "r = hbtapi_func(\"StartWaveIn\", \"1\", c, \"R17.WAV\")\n"
                                    "call hbtapi_proc(\"DropIVRCall\", c)")),
              QString());
    QFile wave(QDir(resources).filePath(QStringLiteral("R17.WAV")));
    ASSERT_TRUE(wave.open(QIODevice::ReadOnly));
    // A wave file starts with "RIFF", four bytes of size and "WAVE", so twelve bytes show both
    // marks whatever the length of the recording.
    const QByteArray head = wave.read(12);
    EXPECT_TRUE(head.startsWith("RIFF") && head.endsWith("WAVE"));
    EXPECT_EQ(call->state, quint32(kCallIdle));
}

TEST_F(Telephony, TheLogDeviceListAndFaultsAScriptMeets)
{
    // Must come before startAttendant, as it needs a slot without an engine.
    EXPECT_EQ(script(QStringLiteral("x = hbtapi_func(\"GetLineCount\")")),
              QStringLiteral("The telephony engine is not started: run hbtapi_proc(\"Initialize\", mode) first"));
    ASSERT_NO_FATAL_FAILURE(startAttendant());
    EXPECT_EQ(script(QStringLiteral(
                  "call TapiProgFileAdd(\"1\", \"a\", \"b\", \"c\")\ncall TapiProgFileAdd(\"x\", \"skipped\")")),
              QString());
    EXPECT_EQ(log(QStringLiteral("AUTOATT_REC1.log")), QStringLiteral("14/12/2026 10:00:00 abc\n"));

    EXPECT_EQ(script(QStringLiteral("call hbtapi_proc(\"GetDeviceInfo\")")), QString());
    // Four memo lines for each of the six simulated devices, the last one blank, whether or not
    // the attendant opened the device.
    ASSERT_EQ(memo.Count(), 6 * 4);
    EXPECT_EQ((QStringList{memo.Strings(0), memo.Strings(1), memo.Strings(2), memo.Strings(3)}),
              (QStringList{"Device #0 - Simulated line 1", "  MediaModes : INTERACTIVEVOICE AUTOMATEDVOICE",
                           "  BearerModes: VOICE SPEECH", ""}));

    // With no call on the line the command fails towards the user, not the script: script()
    // returns empty and the fault arrives as a message, kept as key, colon and text.
    EXPECT_EQ(script(QStringLiteral("call hbtapi_proc(\"BlindTransfer\", \"0\", \"300\")")), QString());
    EXPECT_EQ(messages.last(), QStringLiteral("A_USERS_MESSAGE:BlindTransfer The line holds no call"));
}

}  // namespace
}  // namespace zentra::devices
