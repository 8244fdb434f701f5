// The call attendant and the line event bridge on a simulated line and a real SQLite
// database: a caller is answered, hears the welcome prompt, presses 2, reaches sales,
// leaves a message and hangs up; time-outs repeat a node until its repeats are used up;
// keys match on their first character, first column first, bound into SQL; and the
// bridge's texts for the events of the user mode and the timers.

#include "storage/query/service_queries.h"
#include "tests/devices/telephony_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <utility>

namespace zentra::devices {
namespace {

// Fixture that gives each test an empty node tree, the record tables and three playable prompts on
// top of the simulated line of the base class. A test inserts nodes with node(), starts the
// attendant with startOn(), then offers a call, presses keys or hangs up on the simulated line.
// What comes out is read from scriptLines, the engine's per-line lists (index 0 is the one
// configured line), the database and the logs.
class Attendant : public Telephony {
protected:
    void SetUp() override
    {
        Telephony::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so it has
        // to be checked here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The tree table is built as text because its columns are numbered families: WAV1 to WAV5,
        // then KEY1, CODE1 to KEY10, CODE10. The primary key has the same name as the table.
        QStringList tree = {QStringLiteral("ORVO_OPER_TREE INTEGER PRIMARY KEY"), QStringLiteral("CODE TEXT")};
        for (int n = 1; n <= 5; ++n)
            tree << QStringLiteral("WAV%1 INTEGER").arg(n);
        for (int n = 1; n <= 10; ++n)
            tree << QStringLiteral("KEY%1 TEXT").arg(n) << QStringLiteral("CODE%1 TEXT").arg(n);
        // These columns are all TEXT, the numeric ones included, which is why the tests write
        // values such as '30' or '2' in quotes.
        for (const char* column :
             {"PR_BEFORE_WAVOUT", "PR_AFTER_WAVOUT", "PR_AFTER_KEY", "PR_AFTER_TIMEOUT", "DEFAULT_NODE",
              "MAX_NODE_REPEAT", "EXAUST_NODE", "PR_AFTER_EXAUST", "RESPONSE_TIME", "WAVEIN_FLAG"})
            tree << QString::fromLatin1(column) + QStringLiteral(" TEXT");
        exec(QStringLiteral("CREATE TABLE ORVO_OPER_TREE (%1)").arg(tree.join(QStringLiteral(", "))));
        exec(QStringLiteral("CREATE TABLE WAV (WAV INTEGER PRIMARY KEY, FNAME TEXT)"));
        exec(QStringLiteral("CREATE TABLE AUTOATT_REC (AUTOATT_REC INTEGER PRIMARY KEY, NNOW TEXT, DDATE TEXT, "
                            "TTIME TEXT, LINE_ID TEXT, TELNUM TEXT)"));
        exec(QStringLiteral("CREATE TABLE AUTOATT_REC_STEP (AUTOATT_REC_STEP INTEGER PRIMARY KEY, AUTOATT_REC TEXT, "
                            "NODE1 TEXT, KEY1 TEXT, WAVF TEXT)"));
        // Counts from 0 for the tones (440, 550, 660) and is raised in the INSERT, so the rows get
        // 1 for welcome.wav, 2 for sales.wav and 3 for goodbye.wav. The nodes' WAV columns refer
        // to these numbers.
        int wav = 0;
        for (const char* prompt : {"welcome.wav", "sales.wav", "goodbye.wav"}) {
            const QString name = QString::fromLatin1(prompt);
            ASSERT_TRUE(WriteToneWave(QDir(resources).filePath(name), 300, 440 + 110 * wav));
            exec(QStringLiteral("INSERT INTO WAV (WAV, FNAME) VALUES (%1, '%2')").arg(++wav).arg(name));
        }
    }

    // Adds one row to the tree. Both strings go into the statement as they stand, so the values
    // carry their own SQL quotes and may be expressions; a column left out stays NULL.
    void node(const QString& columns, const QString& values)
    {
        // The two-argument arg() fills both places in one pass, so a % sequence inside the columns
        // is not taken for a place to fill.
        exec(QStringLiteral("INSERT INTO ORVO_OPER_TREE (%1) VALUES (%2)").arg(columns, values));
    }
    void startOn(const QString& root)
    {
        ASSERT_NO_FATAL_FAILURE(writeSetup(QStringLiteral("[VALUES]\nLINE1=2\nCODE1=%1\nNUMBER1=210\n").arg(root)));
        ASSERT_EQ(script(QStringLiteral("call hbtapi_proc(\"Initialize\", \"AutoAttendant\")")), QString());
        // Drops what the start itself ran, so that a test compares only the lines its calls cause.
        scriptLines.clear();
    }
    // Runs the event loop until `done` holds; false after `seconds`.
    static bool waitFor(const std::function<bool()>& done, int seconds = 10)
    {
        QElapsedTimer clock;
        clock.start();
        // The condition is tested before the clock and before any event is handled: one that
        // already holds returns true at once.
        while (!done()) {
            if (clock.elapsed() > seconds * 1000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // processEvents returns as soon as nothing is pending, so without this pause the loop
            // would spin at full load until the deadline.
            QThread::msleep(2);
        }
        return true;
    }
    // The attendant has taken the call into its first node.
    bool answered(const TelephonyCall& call)
    {
        // Key presses mean something to the attendant only from this point on, so tests that press
        // keys without waiting for a timer wait for this first.
        return waitFor([&] { return call.digitsMonitored; });
    }
    // The script lines of the procedures named, in order.
    QStringList linesOf(const QStringList& procedures) const
    {
        // The name is what stands before the first bracket, less the five characters of "call ":
        // "call OnPick(1;2)" gives "OnPick". The whole name must match, so asking for OnDigit does
        // not pick OnDigitAutoAtt.
        QStringList picked;
        for (const QString& line : scriptLines)
            if (procedures.contains(line.section(u'(', 0, 0).mid(5)))
                picked << line;
        return picked;
    }
    // Runs a query and returns its rows as text, values joined by | and rows by line breaks. The
    // column names are cut out of the statement itself, so it has to read "SELECT A, B FROM ..."
    // with plain names, one space after each comma and capital keywords; "SELECT *" or an alias
    // would not work.
    QString rows(const QString& sql)
    {
        QStringList all;
        for (const ServiceRow& row : QueryRows(ctx, sql)) {
            QStringList values;
            for (const QString& column : sql.section(QStringLiteral("SELECT "), 1)
                                             .section(QStringLiteral(" FROM"), 0, 0)
                                             .split(QStringLiteral(", ")))
                values << row.value(column);
            all << values.join(u'|');
        }
        return all.join(u'\n');
    }
};

// A prompt row names a file of the prompts folder: a name that leads out of it (a parent
// folder, an absolute path) plays nothing, and the node's other prompts still play.
TEST_F(Attendant, APromptNamedOutsideThePromptsFolderPlaysNothing)
{
    // The numbers 11 to 13 keep clear of 1 to 3, which SetUp has given to the real prompts.
    exec(QStringLiteral("INSERT INTO WAV (WAV, FNAME) VALUES (11, '../outside.wav')"));
    exec(QStringLiteral("INSERT INTO WAV (WAV, FNAME) VALUES (12, '/etc/passwd')"));
    // "sub/.." cancels out, which leaves ../welcome.wav: a file above the folder, although its
    // last part is the name of a real prompt.
    exec(QStringLiteral("INSERT INTO WAV (WAV, FNAME) VALUES (13, 'sub/../../welcome.wav')"));
    // The playable prompt comes last, in WAV4, so the test also shows that the three refused names
    // before it do not end the list.
    node(QStringLiteral("ORVO_OPER_TREE, CODE, WAV1, WAV2, WAV3, WAV4, RESPONSE_TIME"),
         QStringLiteral("1, 'ROOT', 11, 12, 13, 1, '30'"));
    ASSERT_NO_FATAL_FAILURE(startOn(QStringLiteral("ROOT")));
    TelephonyCall* call = simulated->Offer(2, QStringLiteral("2101234567"));
    ASSERT_TRUE(call);
    // The response timer starts when the prompts are over, so once it runs the play list is
    // complete.
    ASSERT_TRUE(waitFor([&] { return slot->engine->ResponseTimers[0]->isActive(); }));
    EXPECT_EQ(slot->engine->WaveOuts[0]->PlayList, QStringList{QDir(resources).filePath("welcome.wav")});
}

// Follows one call from offer to idle and then compares every trace it leaves: the script lines in
// order, the record and its steps, the recorded file and both logs. A change in the order of the
// attendant's work shows up here first.
TEST_F(Attendant, ACallerPressesTwoForSalesLeavesAMessageAndHangsUp)
{
    // Only key 2 is used; the HELP node that key 1 leads to has no row. The response time of 30 is
    // long enough not to run out during the test.
    node(QStringLiteral("ORVO_OPER_TREE, CODE, WAV1, KEY1, CODE1, KEY2, CODE2, RESPONSE_TIME, PR_BEFORE_WAVOUT"),
         QStringLiteral("1, 'ROOT', 1, '1', 'HELP', '2', 'SALES', '30', 'OnRootPrompts'"));
    // SALES has no RESPONSE_TIME, so no response timer may run there; its WAVEIN_FLAG makes the
    // attendant record once the prompt has played.
    node(QStringLiteral("ORVO_OPER_TREE, CODE, WAV1, WAV2, WAVEIN_FLAG"), QStringLiteral("2, 'SALES', 2, 2, '1'"));
    // The application's script lets the attendant go once the caller has hung up.
    reactions[QStringLiteral("OnCallStateIVR")] = [this](const QStringList& args) {
        // The arguments are those of the OnCallStateIVR line split at the semicolons: 1 is the
        // call and 6 the call state, where 16384 is DISCONNECTED. Without the drop the call would
        // not go on to the IDLE lines expected below.
        if (args[6] == QLatin1String("16384"))
            script(QStringLiteral("call hbtapi_proc(\"DropIVRCall\", \"%1\")").arg(args[1]));
    };
    ASSERT_NO_FATAL_FAILURE(startOn(QStringLiteral("ROOT")));
    TelephonyCall* call = simulated->Offer(2, QStringLiteral("2101234567"));
    ASSERT_TRUE(call);
    EXPECT_EQ(simulated->Actions.last(), QStringLiteral("answer %1").arg(call->handle));
    ASSERT_TRUE(waitFor([&] { return slot->engine->ResponseTimers[0]->isActive(); }));
    EXPECT_EQ(slot->engine->WaveOuts[0]->PlayList, QStringList{QDir(resources).filePath("welcome.wav")});

    // The key is handled before PressKey returns, so the new node and its play list can be checked
    // without running the event loop.
    simulated->PressKey(*call, u'2');
    EXPECT_EQ(slot->engine->CurrentNodes[0], QStringLiteral("SALES"));
    // The node names the sales prompt twice: the union plays it once.
    EXPECT_EQ(slot->engine->WaveOuts[0]->PlayList, QStringList{QDir(resources).filePath("sales.wav")});
    EXPECT_FALSE(slot->engine->ResponseTimers[0]->isActive());
    // The recorder's place may still be null while the sales prompt plays, hence the test before
    // the call.
    ASSERT_TRUE(waitFor([&] { return slot->engine->WaveIns[0] && slot->engine->WaveIns[0]->Recording(); }));
    QThread::msleep(60);  // the message
    simulated->HangUp(*call);
    ASSERT_TRUE(waitFor([&] { return scriptLines.last().startsWith(QStringLiteral("call OnIdle(")); }));
    EXPECT_EQ(errors, QStringList());

    // Handles are known only at run time. The expected lines use L, C and W in their place, and
    // the loop below puts the real ones in.
    const QString L = slot->engine->LineHandle(0), C = slot->engine->CallHandle(*call),
                  W = slot->engine->PlayerHandle(0);
    // Each call state gives a general line, an IVR line with the node, and then the event's own
    // line. The IVR lines have two empty places until a record exists; later they hold 1 and 3,
    // matching record 1 and the last of its three steps. By IDLE the node is already ROOT again.
    QStringList expected = {
        "call OnCallState(L;C;2;0)",
        "call OnCallStateIVR(L;C;\"ROOT\";0;;;2;\"OFFERING\")",
        "call OnOffering(L;C;0)",
        "call OnCallState(L;C;256;0)",
        "call OnCallStateIVR(L;C;\"ROOT\";0;;;256;\"CONNECTED\")",
        "call OnConnected(L;C;0)",
        "call OnBeforeNode(L;C;\"ROOT\";0;1)",
        "call OnRootPrompts(L;C;\"ROOT\";0;1)",
        "call OnWaveOutDone(W;L;C;\"ROOT\";0)",
        "call OnDigit(L;C;\"2\";0)",
        "call OnDigitAutoAtt(L;C;\"2\";\"ROOT\";0;1;)",
        "call OnBeforeNode(L;C;\"SALES\";0;1)",
        "call OnWaveOutDone(W;L;C;\"SALES\";0)",
        "call OnCallState(L;C;16384;0)",
        "call OnCallStateIVR(L;C;\"SALES\";0;1;3;16384;\"DISCONNECTED\")",
        "call OnDisconnected(L;C;0)",
        "call OnCallState(L;C;1;0)",
        "call OnCallStateIVR(L;C;\"ROOT\";0;1;3;1;\"IDLE\")",
        "call OnIdle(L;C;0)",
    };
    // The patterns include the separators so that a letter inside a name is left alone. A node
    // code ends in a quote, so its last letter never meets "L;".
    for (QString& line : expected)
        line.replace(QStringLiteral("L;"), L + u';')
            .replace(QStringLiteral(";C;"), u';' + C + u';')
            .replace(QStringLiteral("(W;"), u'(' + W + u';');
    EXPECT_EQ(scriptLines, expected);

    // NNOW is the date and time as a number of days: the fraction .75 is 18:00:00, the same moment
    // as the DDATE and TTIME columns.
    EXPECT_EQ(rows(QStringLiteral("SELECT AUTOATT_REC, NNOW, DDATE, TTIME, LINE_ID, TELNUM FROM AUTOATT_REC")),
              QStringLiteral("1|46370.75|14/12/2026|18:00:00|0|2101234567"));
    // One step for the key pressed at node 1, one marked R with the file of the message, and one
    // marked D for the hang-up. NODE1 holds the node's number, not its code.
    EXPECT_EQ(rows(QStringLiteral("SELECT AUTOATT_REC_STEP, AUTOATT_REC, NODE1, KEY1, WAVF FROM AUTOATT_REC_STEP")),
              QStringLiteral("1|1|1|2|\n2|1|2|R|R2.WAV\n3|1|2|D|"));
    QFile kept(QDir(resources).filePath(QStringLiteral("R2.WAV")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The 44 bytes are the header of a plain WAVE file and 2 * 8 * 40 = 640 are the sound, so the
    // file must exceed 684 bytes. The limit stays below the 60 ms slept above, since recording
    // need not fill all of that time.
    EXPECT_TRUE(kept.read(4) == "RIFF" && kept.size() > 44 + 2 * 8 * 40) << kept.size();  // some 40 ms or more

    // Until the record is known the line logs under its index, then under the record.
    EXPECT_EQ(log(QStringLiteral("AUTOATT_REC0.log")),
              QStringLiteral("14/12/2026 10:00:00 line.OnCallState CallState = 2\n"
                             "14/12/2026 10:00:00 line.OnOffering 210 (2)\n"
                             "14/12/2026 10:00:00 line.OnCallState CallState = 256\n"
                             "14/12/2026 10:00:00 line.OnConnected 210 (2)\n"
                             "14/12/2026 10:00:00 OnConnected_AutoAttendant\n"));
    EXPECT_EQ(log(QStringLiteral("AUTOATT_REC1.log")),
              QStringLiteral("14/12/2026 10:00:00 OnWaveOutDone\n"
                             "14/12/2026 10:00:00 line.OnDigit 210 (2 digit =2)\n"
                             "14/12/2026 10:00:00 OnDigit_AutoAttendant\n"
                             "14/12/2026 10:00:00 OnWaveOutDone\n"
                             "14/12/2026 10:00:00 line.OnCallState CallState = 16384\n"
                             "14/12/2026 10:00:00 line.OnDisconnected 210 (2)\n"
                             "14/12/2026 10:00:00 OnWaveInDone\n"
                             "14/12/2026 10:00:00 line.OnCallState CallState = 1\n"
                             "14/12/2026 10:00:00 line.OnIdle 210 (2)\n"));
    // After the call the line stands at its root node, ready for the next caller.
    EXPECT_EQ(slot->engine->CurrentNodes[0], QStringLiteral("ROOT"));
}

// MENU is its own default node and allows 2 repeats. The first silence plays MENU again, the
// second uses the repeats up and leads to BYE, and the silence at BYE leads back to MENU.
TEST_F(Attendant, TimeOutsRepeatANodeUntilItsRepeatsAreUsedUp)
{
    node(QStringLiteral("ORVO_OPER_TREE, CODE, WAV1, RESPONSE_TIME, DEFAULT_NODE, MAX_NODE_REPEAT, EXAUST_NODE, "
                        "PR_AFTER_TIMEOUT, PR_AFTER_EXAUST"),
         QStringLiteral("1, 'MENU', 1, '1', 'MENU', '2', 'BYE', 'OnMenuSilent', 'OnMenuExhausted'"));
    // Another node as the default: every time-out starts its count anew.
    node(QStringLiteral("ORVO_OPER_TREE, CODE, WAV1, RESPONSE_TIME, DEFAULT_NODE"),
         QStringLiteral("2, 'BYE', 3, '1', 'MENU'"));
    ASSERT_NO_FATAL_FAILURE(startOn(QStringLiteral("MENU")));
    TelephonyCall* call = simulated->Offer(2, QStringLiteral("699"));
    ASSERT_TRUE(call);
    // The fourth entry is the return to MENU after BYE, which takes three time-outs; they must all
    // fit into waitFor's ten seconds.
    ASSERT_TRUE(waitFor([&] { return scriptLines.filter(QStringLiteral("call OnBeforeNode")).size() == 4; }));
    EXPECT_EQ(errors, QStringList());
    const QString L = slot->engine->LineHandle(0), C = slot->engine->CallHandle(*call);
    const QString args = L + u';' + C + u';';
    // The time-out procedure runs on both silences, and on the second one the exhausted procedure
    // follows it before the next node is entered.
    EXPECT_EQ(
        linesOf({"OnBeforeNode", "OnMenuSilent", "OnMenuExhausted"}),
        (QStringList{"call OnBeforeNode(" + args + "\"MENU\";0;1)", "call OnMenuSilent(" + args + "\"MENU\";0;1)",
                     "call OnBeforeNode(" + args + "\"MENU\";0;1)", "call OnMenuSilent(" + args + "\"MENU\";0;1)",
                     "call OnMenuExhausted(" + args + "\"MENU\";0;1)", "call OnBeforeNode(" + args + "\"BYE\";0;1)",
                     "call OnBeforeNode(" + args + "\"MENU\";0;1)"}));
    // The count belongs to the new stay at MENU; the two silences before BYE are not in it.
    EXPECT_EQ(slot->engine->RepeatCounts[0], 1);
    // One log line for each time-out: two at MENU and one at BYE.
    EXPECT_EQ(log(QStringLiteral("AUTOATT_REC1.log")).count(QStringLiteral("OnWaveOutTimer")), 3);
}

TEST_F(Attendant, KeysMatchOnTheirFirstCharacterFirstColumnFirst)
{
    // KEY4 is left NULL on purpose: the gap must not end the search before KEY5. Two columns hold
    // the key 1, so the order of the search shows.
    node(QStringLiteral("ORVO_OPER_TREE, CODE, KEY1, CODE1, KEY2, CODE2, KEY3, CODE3, KEY5, CODE5"),
         QStringLiteral("1, 'KEYS', '', 'EMPTY', '5x', 'FIVE', '1', 'ONE_A', '1', 'ONE_B'"));
    node(QStringLiteral("ORVO_OPER_TREE, CODE, PR_AFTER_KEY"), QStringLiteral("2, 'PICK', 'OnPick'"));
    // The doubled quote is SQL's way to write the code O'X. If the attendant pasted the code into
    // its own query, that quote would end the literal early.
    node(QStringLiteral("ORVO_OPER_TREE, CODE, KEY1, CODE1"), QStringLiteral("3, 'O''X', '7', 'QUOTED'"));
    node(QStringLiteral("ORVO_OPER_TREE, CODE, PR_BEFORE_WAVOUT"), QStringLiteral("4, 'CHOSEN', 'OnChosenPrompts'"));
    // A node's own procedure chooses where a key leads.
    reactions[QStringLiteral("OnPick")] = [this](const QStringList& args) {
        // Argument 4 is the index of the line: the arguments run line, call, key, node code,
        // index.
        script(QStringLiteral("call hbtapi_proc(\"SetNextNode\", \"%1\", \"CHOSEN\")").arg(args[4]));
    };
    ASSERT_NO_FATAL_FAILURE(startOn(QStringLiteral("KEYS")));
    TelephonyCall* call = simulated->Offer(2, QStringLiteral("699"));
    ASSERT_TRUE(call && answered(*call));
    struct Case {
        const char* from;
        char16_t key;
        const char* to;
    };
    const Case cases[] = {
        {"KEYS", u'5', "FIVE"},        // "5x" begins with 5
        {"KEYS", u'1', "ONE_A"},       // KEY3 before KEY5
        {"KEYS", u'9', "KEYS"},        // no match: the caller stays
        {"O'X", u'7', "QUOTED"},       // the code reaches SQL bound
        {"PICK", u'3', "CHOSEN"},      // the procedure's choice
        {"NOWHERE", u'1', "NOWHERE"},  // a node without a row: only its step
    };
    for (const Case& c : cases) {
        // Puts the line at the node under test, whatever node the case before it ended in.
        ASSERT_EQ(script(QStringLiteral("call hbtapi_proc(\"SetCurrNode\", \"0\", \"%1\")").arg(c.from)), QString());
        // A chosen next node stays set until it is replaced. Without this, CHOSEN from the PICK
        // case would still be there for the NOWHERE case, which expects the caller to stay.
        slot->engine->NextNodes[0].clear();
        scriptLines.clear();
        simulated->PressKey(*call, QChar(c.key));
        EXPECT_EQ(slot->engine->CurrentNodes[0], QString::fromUtf8(c.to)) << c.from << " " << char(c.key);
    }
    EXPECT_EQ(errors, QStringList());
    // One step for each case, in the order of the table, also where no key matched. The last has
    // no node number, since NOWHERE has no row to take it from.
    EXPECT_EQ(rows(QStringLiteral("SELECT KEY1, NODE1 FROM AUTOATT_REC_STEP")),
              QStringLiteral("5|1\n1|1\n9|1\n7|3\n3|2\n1|"));
}

// Node codes are rows users write; in a script line each is one string literal of the
// script, whatever quotes or line breaks it holds.
TEST_F(Attendant, ANodeCodeIsOneLiteralOfTheScriptLine)
{
    // Key 1 leads to a code with quotes and a bracket, key 2 to one with a line break, made by
    // char(10) because node() passes SQL expressions through. Neither code has a row of its own;
    // entering them still runs OnBeforeNode.
    node(QStringLiteral("ORVO_OPER_TREE, CODE, KEY1, CODE1, KEY2, CODE2"),
         QStringLiteral("1, 'MENU', '1', 'A\");call Evil(\"', '2', 'B' || char(10) || 'call Evil()'"));
    // A node's procedure is a name, never a script line of its own.
    node(QStringLiteral("ORVO_OPER_TREE, CODE, PR_AFTER_KEY"), QStringLiteral("2, 'C', 'Picked();call Evil'"));
    ASSERT_NO_FATAL_FAILURE(startOn(QStringLiteral("MENU")));
    TelephonyCall* call = simulated->Offer(2, QStringLiteral("699"));
    ASSERT_TRUE(call && answered(*call));
    const QString L = slot->engine->LineHandle(0), C = slot->engine->CallHandle(*call);
    // Each key comes with the literal it must give: a quote inside the code is doubled, and a line
    // break becomes a space, so the line stays one line with the same number of arguments.
    for (const auto& [key, literal] : {std::pair{u'1', "\"A\"\");call Evil(\"\"\""}, {u'2', "\"B call Evil()\""}}) {
        // The key before has moved the line on, so it is set back to MENU for each round.
        ASSERT_EQ(script(QStringLiteral("call hbtapi_proc(\"SetCurrNode\", \"0\", \"MENU\")")), QString());
        scriptLines.clear();
        simulated->PressKey(*call, QChar(key));
        EXPECT_EQ(linesOf({"OnBeforeNode"}),
                  QStringList{"call OnBeforeNode(" + L + u';' + C + u';' + QLatin1String(literal) + ";0;1)"});
    }
    // Errors add up over the test. The list must be empty here for the single error expected at
    // the end to come from the procedure name alone.
    EXPECT_EQ(errors, QStringList());
    ASSERT_EQ(script(QStringLiteral("call hbtapi_proc(\"SetCurrNode\", \"0\", \"C\")")), QString());
    scriptLines.clear();
    simulated->PressKey(*call, u'3');
    EXPECT_EQ(scriptLines.filter(QStringLiteral("Evil")), QStringList());
    // The name is refused as a whole: not even the "Picked()" part runs, and the refusal is
    // reported once.
    EXPECT_EQ(errors, QStringList{"\"Picked();call Evil\" is no procedure name"});
}

// The chain runs within one key press: OnPick sets the next node, the attendant enters CHOSEN, and
// that node's own procedure adds a prompt before the list is checked.
TEST_F(Attendant, AProcedureChoosingTheNextNodeRunsThatNodesPromptProcedure)
{
    node(QStringLiteral("ORVO_OPER_TREE, CODE, PR_AFTER_KEY"), QStringLiteral("1, 'PICK', 'OnPick'"));
    node(QStringLiteral("ORVO_OPER_TREE, CODE, WAV1, PR_BEFORE_WAVOUT"),
         QStringLiteral("2, 'CHOSEN', 3, 'OnChosenPrompts'"));
    reactions[QStringLiteral("OnPick")] = [this](const QStringList& args) {
        script(QStringLiteral("call hbtapi_proc(\"SetNextNode\", \"%1\", \"CHOSEN\")").arg(args[4]));
    };
    // A prompt the node's procedure adds plays after the node's own.
    reactions[QStringLiteral("OnChosenPrompts")] = [this](const QStringList& args) {
        // Argument 3 is the line's index here, one place earlier than in OnPick, because this
        // procedure gets no key. The bare file name is looked up in the prompts folder, as the
        // expected list shows.
        script(QStringLiteral("call hbtapi_proc(\"PlayList.Add\", \"%1\", \"sales.wav\")").arg(args[3]));
    };
    ASSERT_NO_FATAL_FAILURE(startOn(QStringLiteral("PICK")));
    TelephonyCall* call = simulated->Offer(2, QStringLiteral("699"));
    ASSERT_TRUE(call && answered(*call));
    simulated->PressKey(*call, u'4');
    EXPECT_EQ(errors, QStringList());
    const QString L = slot->engine->LineHandle(0), C = slot->engine->CallHandle(*call);
    // OnPick ends in 1;1, the record and the step of the key, so that step is already stored when
    // the node's procedure runs.
    EXPECT_EQ(linesOf({"OnPick", "OnChosenPrompts"}),
              (QStringList{"call OnPick(" + L + u';' + C + ";\"4\";\"PICK\";0;1;1)",
                           "call OnChosenPrompts(" + L + u';' + C + ";\"CHOSEN\";0;1)"}));
    EXPECT_EQ(slot->engine->WaveOuts[0]->PlayList,
              (QStringList{QDir(resources).filePath("goodbye.wav"), QDir(resources).filePath("sales.wav")}));

    // The next node outlives the call: a second call continues the record there.
    simulated->HangUp(*call);
    TelephonyCall* again = simulated->Offer(2, QStringLiteral("700"));
    ASSERT_TRUE(again && answered(*again));
    EXPECT_EQ(slot->engine->CurrentNodes[0], QStringLiteral("CHOSEN"));
    // Still one record, with the number of the first caller: the second call neither adds a row
    // nor changes TELNUM.
    EXPECT_EQ(rows(QStringLiteral("SELECT AUTOATT_REC, TELNUM FROM AUTOATT_REC")), QStringLiteral("1|699"));
}

// Drives the bridge's event functions directly on a line started for users, to fix the text of
// each script line and log line.
TEST_F(Attendant, TheBridgesTextsForUserLinesAndTimers)
{
    // The user's line is 3 and the number 103, which the log shows as "103 (3)".
    users = {{"3", "103", "anna"}};
    ASSERT_EQ(script(QStringLiteral("call hbtapi_proc(\"Initialize\", \"TelUsers\")")), QString());
    scriptLines.clear();
    TelephonyCall* call = simulated->Offer(3, QStringLiteral("699"));
    ASSERT_TRUE(call);
    TelephonyLine& line = *slot->engine->Lines[0];
    line.Events.event(QStringLiteral("OnTone"), call);
    line.Events.event(QStringLiteral("OnCallerID"), call);
    // This event carries no call, so the bridge has to cope with a null pointer here.
    line.Events.event(QStringLiteral("OnDeviceClose"), nullptr);
    // The error code has its top bit set and must be written as an unsigned number: 2147483695,
    // not a negative value.
    line.Events.reply(7, kInvalidMediaModeError);
    line.Events.callInfo(*call, 0x100);
    line.Events.deviceState(0x800, 1, 2);
    const QString L = slot->engine->LineHandle(0), C = slot->engine->CallHandle(*call);
    // Offered but not answered: the user answers on the telephone.
    EXPECT_FALSE(simulated->Actions.last().startsWith(QStringLiteral("answer")));
    // OnTone and OnDeviceClose give no script line, and user lines have no OnCallStateIVR. The
    // flags appear in decimal: 0x100 as 256 and 0x800 as 2048.
    EXPECT_EQ(scriptLines,
              (QStringList{"call OnCallState(" + L + u';' + C + ";2;0)", "call OnOffering(" + L + u';' + C + ";0)",
                           "call OnCallerID(" + L + u';' + C + ";0)", "call OnTapiReply(" + L + ";7;2147483695)",
                           "call OnCallInfo(" + L + u';' + C + ";256;0)", "call OnDeviceState(" + L + ";2048;1;2;0)"}));
    // In this mode the log is named TEL_REC. OnTone is logged although no script line goes with
    // it, while OnDeviceClose and the reply leave nothing here.
    EXPECT_EQ(log(QStringLiteral("TEL_REC0.log")), QStringLiteral("14/12/2026 10:00:00 line.OnCallState CallState = 2\n"
                                                                  "14/12/2026 10:00:00 line.OnOffering 103 (3)\n"
                                                                  "14/12/2026 10:00:00 line.OnTone 103 (3)\n"
                                                                  "14/12/2026 10:00:00 line.OnCallerID 103 (3)\n"
                                                                  "14/12/2026 10:00:00 line.OnCallInfo 103 (3)\n"
                                                                  "14/12/2026 10:00:00 line.OnDeviceState 103 (3)\n"));
}

TEST_F(Attendant, TimersReportTheNodeAndTheCallOnce)
{
    // ROOT has no row in the tree; the timers need only the code of the line's current node.
    ASSERT_NO_FATAL_FAILURE(startOn(QStringLiteral("ROOT")));
    ASSERT_EQ(script(QStringLiteral("call hbtapi_proc(\"SetTimer\", \"0\", \"1\")\n"
                                    "call hbtapi_proc(\"MakeLineCall\", \"0\", \"555\", \"1\")")),
              QString());
    // The dialled call is the line's first, which the make-call timer reports.
    ASSERT_EQ(script(QStringLiteral("l = hbtapi_func(\"GetLine\", \"0\")\n"
                                    "c = hbtapi_func(\"GetInfo\", l, \"Calls\", \"Item\", \"0\")")),
              QString());
    // The lines of the dialling are dropped, so that only what happens from here on is searched
    // for timers.
    scriptLines.clear();
    ASSERT_TRUE(waitFor([&] { return scriptLines.filter(QStringLiteral("Timer(")).size() == 2; }));
    // Sleeps past another second and then handles whatever has fallen due, so a timer that
    // repeated each second would add a third line and fail the comparison.
    QThread::msleep(1100);
    QCoreApplication::processEvents();
    const QString L = slot->engine->LineHandle(0);
    QStringList fired = scriptLines.filter(QStringLiteral("Timer("));
    // Which timer fires first is not fixed; sorted, OnMakeCallTimer comes before OnTimer.
    fired.sort();
    // Only the make-call timer names a call. The last place is empty in both, as this line has no
    // record yet, which is also why the log below goes by the index 0.
    EXPECT_EQ(fired, (QStringList{"call OnMakeCallTimer(" + L + u';' + var("c") + ";\"ROOT\";0;)",
                                  "call OnTimer(" + L + ";\"ROOT\";0;)"}));
    EXPECT_EQ(log(QStringLiteral("AUTOATT_REC0.log")).count(QStringLiteral(" OnTimer\n")), 1);
}

}  // namespace
}  // namespace zentra::devices
