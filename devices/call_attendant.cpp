// The call attendant: a call answered on a line of the "AutoAttendant" mode walks the node
// tree of ORVO_OPER_TREE — each node plays its prompts, may record the caller, waits for a
// key and passes the call on by the key, by a script's choice or on time-out. Every call
// gets an AUTOATT_REC row and every step (key, recording, hang-up) an AUTOATT_REC_STEP
// row; a recording is kept as R<step>.WAV in the application's resources. Node codes and
// keys come from callers and scripts: they reach SQL bound, never in the text.

#include "core/command_text.h"
#include "core/context/zthread.h"
#include "devices/attendant_queries.h"
#include "devices/tapi_engine.h"
#include "platform/base/day_number.h"
#include "platform/base/path_resolver.h"
#include "platform/format/number_text.h"
#include "script/object_registry.h"
#include "storage/query/service_queries.h"
#include "storage/sql/sql_literal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>
#include <optional>

namespace zentra::devices {

namespace {

// Column names as the schema spells them, whatever case the database answers in.
ServiceRow UpperCased(const ServiceRow& row)
{
    ServiceRow upper;
    for (auto it = row.begin(); it != row.end(); ++it)
        upper.insert(it.key().toUpper(), it.value());
    return upper;
}

// No row gives nullopt, and rows after the first are ignored. Callers read columns by upper-case
// name, which the conversion makes possible.
std::optional<ServiceRow> FirstRow(TZThread& session, const QString& sql, const QStringList& values)
{
    const QList<ServiceRow> rows = QueryRows(&session, sql, values);
    if (rows.isEmpty())
        return std::nullopt;
    return UpperCased(rows.front());
}

std::optional<ServiceRow> NodeRow(TZThread& session, const QString& code)
{
    return FirstRow(session, QStringLiteral("SELECT * FROM ORVO_OPER_TREE WHERE (CODE = :CODE)"), {code});
}

// A missing row reads as an empty text, so callers can chain this onto a lookup and test the
// result just once.
QString Column(const std::optional<ServiceRow>& row, const char* name)
{
    return row ? row->value(QString::fromLatin1(name)) : QString();
}

// Text that is no whole number gives no value rather than 0, so each caller picks its own default:
// 0 for the response time, 1 for the repeats, -1 for the line.
std::optional<qint64> Whole(const QString& text)
{
    qint64 value = 0;
    if (!TryStrToInt64(text.trimmed(), value))
        return std::nullopt;
    return value;
}

}  // namespace

TZThread& TZHBTAPI::session() const
{
    if (!m_host.session)
        throw Exception(QStringLiteral("The call attendant has no database session"));
    return *m_host.session;
}

// The argument order shared by OnBeforeNode and the procedures named in a node's row; changing it
// changes what those scripts receive. The node's code goes in as a script literal because it is
// data, not script text.
QStringList TZHBTAPI::nodeArguments(int line, TelephonyCall* call)
{
    return {LineHandle(line), callArgument(call), ScriptLiteral(CurrentNodes[line]), QString::number(line),
            CallRecords[line]};
}

// Writes the step against the key of the current node's row, found by its code, so CurrentNodes
// must still name the node the step belongs to. StepRecords is left at the new row for the script
// calls that follow; a key that is no whole number returns 0.
qint64 TZHBTAPI::appendStep(int line, const QString& key)
{
    TZThread& db = session();
    const QString node = Column(NodeRow(db, CurrentNodes[line]), "ORVO_OPER_TREE");
    ExecuteStatement(
        &db, QStringLiteral("INSERT INTO AUTOATT_REC_STEP (AUTOATT_REC, NODE1, KEY1) VALUES (:REC, :NODE, :KEY)"),
        {CallRecords[line], node, key});
    StepRecords[line] = LastInsertedKey(&db);
    return Whole(StepRecords[line]).value_or(0);
}

// Starts the walk once a call is connected. A call without a node chosen by a script gets a new
// AUTOATT_REC row and begins at the line's root; one with NextNodes set keeps the CallRecords it
// already has. Either way the node is settled before EnterNode reads it.
void TZHBTAPI::AttendantConnected(int line, TelephonyCall& call)
{
    if (!attendant())
        return;
    WriteLog(line, {QStringLiteral("OnConnected_AutoAttendant")});
    MakeCallTimers[size_t(line)]->stop();
    CurrentNodes[line] = RootNodes[line];
    TZThread& db = session();
    if (!NextNodes[line].isEmpty()) {
        // A call the script passed on continues its record in the node it chose.
        CurrentNodes[line] = NextNodes[line];
    } else {
        // A day number holds the date in its whole part and the time in its fraction: for 45000.75
        // the day is 45000 and the remaining 0.75 is 18:00.
        const double now = m_host.clock ? m_host.clock() : daynum::fromDateTime(QDateTime::currentDateTime());
        const double day = std::floor(now);
        ExecuteStatement(&db,
                         QStringLiteral("INSERT INTO AUTOATT_REC (NNOW, DDATE, TTIME, LINE_ID, TELNUM) "
                                        "VALUES (:NNOW, :DDATE, :TTIME, :LINE, :TELNUM)"),
                         {FloatToStr(now, AppFormatSettings()), sql::SqlDateLiteral(db.SqlFlavour, day),
                          sql::SqlTimeLiteral(db.SqlFlavour, now - day), QString::number(line), call.callerAddress});
        CallRecords[line] = LastInsertedKey(&db);
    }
    // The first playing counts as one, which is the base ResponseTimeout adds to.
    RepeatCounts[size_t(line)] = 1;
    EnterNode(line, &call, Column(NodeRow(db, CurrentNodes[line]), "PR_BEFORE_WAVOUT"));
}

// Plays the node CurrentNodes names, so callers set that first. OnBeforeNode runs before anything
// is stopped, then the old sound ends, the play list is rebuilt, the node's own procedure in
// "before" runs, and playing starts last. "call" may be null: the prompts still play, but no
// digits are monitored.
void TZHBTAPI::EnterNode(int line, TelephonyCall* call, const QString& before)
{
    if (!attendant())
        return;
    runProcedure(QStringLiteral("OnBeforeNode"), nodeArguments(line, call));
    if (WaveRecorder* recorder = WaveIns[size_t(line)].get())
        recorder->Stop();
    WavePlayer& player = *WaveOuts[size_t(line)];
    player.Stop();
    player.PlayList.clear();
    // Read after OnBeforeNode has run and copied, since the prompt query binds the same code five
    // times.
    const QString node = CurrentNodes[line];
    const QDir resources(m_host.resourcesFolder);
    for (const ServiceRow& row : QueryRows(&session(), AttendantPromptQuery(), {node, node, node, node, node})) {
        // A prompt is a file of the prompts folder: a name that leads out of it plays nothing.
        const QString prompt = UpperCased(row).value(QStringLiteral("FNAME"));
        const QString path = PathInsideFolders(prompt, {resources.absolutePath()});
        if (path.isEmpty())
            WriteLog(line, {QStringLiteral("The prompt \"%1\" is not in the prompts folder").arg(prompt.left(120))});
        else
            player.PlayList << path;
    }
    if (!before.isEmpty())
        runProcedure(before, nodeArguments(line, call));
    // A prompt that cannot be played is logged and the call goes on, so the caller can still press
    // a key.
    try {
        player.Play();
    } catch (const Exception& fault) {
        WriteLog(line, {fault.message()});
    }
    if (call)
        call->digitsMonitored = true;
}

// Follows the end of the prompts: the scripts run, then a recording starts if the node asks for
// one, and the wait for a key begins. That wait ends in AttendantDigit or ResponseTimeout.
void TZHBTAPI::PromptDone(int line)
{
    if (!attendant())
        return;
    WriteLog(line, {QStringLiteral("OnWaveOutDone")});
    TelephonyCall* call = firstCall(line);
    runProcedure(QStringLiteral("OnWaveOutDone"), {PlayerHandle(line), LineHandle(line), callArgument(call),
                                                   ScriptLiteral(CurrentNodes[line]), QString::number(line)});
    const std::optional<ServiceRow> node = NodeRow(session(), CurrentNodes[line]);
    const QString flag = node ? Column(node, "WAVEIN_FLAG") : QStringLiteral("0");
    const QString after = Column(node, "PR_AFTER_WAVOUT");
    // RESPONSE_TIME is in seconds and the timer takes milliseconds, so 5 becomes 5000. An empty or
    // unreadable value gives 0, which starts no timer.
    const qint64 wait = Whole(Column(node, "RESPONSE_TIME")).value_or(0) * 1000;
    if (!after.isEmpty())
        runProcedure(after, nodeArguments(line, call));
    if (flag == QLatin1String("1") && call) {
        auto& recorder = WaveIns[size_t(line)];
        if (recorder) {
            // The old recorder is stopped and taken out of the object registry before its slot is
            // refilled, so the registry does not keep an entry for a recorder that has been
            // replaced.
            recorder->Stop();
            m_objects.Unregister(recorder.get());
        }
        recorder = m_provider.NewRecorder(*call);
        recorder->FileName = QDir(m_host.resourcesFolder).filePath(QStringLiteral("RRRR%1.WAV").arg(line));
        QFile::remove(recorder->FileName);
        // The step row comes before the recording because its key becomes the tag by which
        // RecordingDone finds the step again. The callback copies the tag instead of reading it
        // from the recorder, which may have been replaced by the time the delivery runs.
        recorder->Tag = appendStep(line, QStringLiteral("R"));
        recorder->Done = [this, tag = recorder->Tag] { Deliver([this, tag] { RecordingDone(tag); }); };
        recorder->Start();
    }
    // The upper bound keeps the conversion to int from overflowing.
    if (wait > 0 && wait <= std::numeric_limits<qint32>::max())
        ResponseTimers[size_t(line)]->start(int(wait));
}

// Reports the error to the log and the script; it neither moves the call to another node nor
// starts the response timer.
void TZHBTAPI::PromptError(int line, quint32 code, const QString& text)
{
    if (!attendant())
        return;
    WriteLog(line, {QStringLiteral("OnWaveOutError")});
    TelephonyCall* call = firstCall(line);
    runProcedure(QStringLiteral("OnWaveOutError"),
                 {PlayerHandle(line), LineHandle(line), callArgument(call), QString::number(code), text,
                  ScriptLiteral(CurrentNodes[line]), QString::number(line), CallRecords[line]});
}

// Handles a pressed key: recording and response timer stop first, so a time-out does not compete
// with the key. OnDigitAutoAtt still receives the previous step in StepRecords, as the key's own
// step is appended after it.
void TZHBTAPI::AttendantDigit(int line, TelephonyCall& call, QChar key)
{
    if (!attendant())
        return;
    WriteLog(line, {QStringLiteral("OnDigit_AutoAttendant")});
    if (WaveRecorder* recorder = WaveIns[size_t(line)].get())
        recorder->Stop();
    ResponseTimers[size_t(line)]->stop();
    const QString d(key);
    runProcedure(QStringLiteral("OnDigitAutoAtt"),
                 {LineHandle(line), callArgument(&call), ScriptLiteral(d), ScriptLiteral(CurrentNodes[line]),
                  QString::number(line), CallRecords[line], StepRecords[line]});
    appendStep(line, d);
    TZThread& db = session();
    // A node the script has chosen is the one whose keys are looked up; otherwise the current
    // node's are.
    const QString lookup = NextNodes[line].isEmpty() ? CurrentNodes[line] : NextNodes[line];
    const std::optional<ServiceRow> keys = FirstRow(db, AttendantKeyQuery(), {lookup});
    if (!keys)
        return;
    const QString afterKey = Column(keys, "PR_AFTER_KEY");
    if (afterKey.isEmpty()) {
        for (int n = 1; n <= 10; ++n) {
            const QString column = keys->value(QStringLiteral("KEY%1").arg(n));
            // The first column that begins with the pressed key wins. With "5" in KEY3 and 5
            // pressed, the call goes to CODE3, and lower-numbered columns come first on
            // duplicates.
            if (!column.isEmpty() && column.startsWith(d)) {
                CurrentNodes[line] = keys->value(QStringLiteral("CODE%1").arg(n));
                EnterNode(line, &call, {});
                return;
            }
        }
        return;  // a key that leads nowhere leaves the caller where they are
    }
    // With a PR_AFTER_KEY procedure the KEY columns are not consulted: the procedure names the
    // destination through NextNodes, which is therefore read after it has run. By now StepRecords
    // holds the key's own step.
    runProcedure(afterKey, {LineHandle(line), callArgument(&call), ScriptLiteral(d), ScriptLiteral(CurrentNodes[line]),
                            QString::number(line), CallRecords[line], StepRecords[line]});
    CurrentNodes[line] = NextNodes[line];
    EnterNode(line, &call, Column(FirstRow(db, AttendantKeyQuery(), {CurrentNodes[line]}), "PR_BEFORE_WAVOUT"));
}

// Moves a silent caller to the node's DEFAULT_NODE, or to EXAUST_NODE once the same node has been
// repeated too often. The row is read before the procedures run, so the choice rests on the node
// that timed out.
void TZHBTAPI::ResponseTimeout(int line)
{
    if (!attendant())
        return;
    ResponseTimers[size_t(line)]->stop();
    WriteLog(line, {QStringLiteral("OnWaveOutTimer")});
    TelephonyCall* call = firstCall(line);
    TZThread& db = session();
    const std::optional<ServiceRow> node = NodeRow(db, CurrentNodes[line]);
    const QString after = Column(node, "PR_AFTER_TIMEOUT");
    const QString fallback = Column(node, "DEFAULT_NODE");
    const qint64 most = Whole(Column(node, "MAX_NODE_REPEAT")).value_or(1);
    const QString exhaust = Column(node, "EXAUST_NODE");
    const QString exhausted = Column(node, "PR_AFTER_EXAUST");
    if (!after.isEmpty())
        runProcedure(after, nodeArguments(line, call));
    if (fallback.isEmpty())
        return;  // the caller stays, with neither prompts nor a timer
    int& repeats = RepeatCounts[size_t(line)];
    // The count grows only while the fallback is the current node, and any other fallback resets
    // it to 1. With MAX_NODE_REPEAT at 2, the first time-out gives 2 and replays the node; the
    // second gives 3 and goes to EXAUST_NODE.
    repeats = CurrentNodes[line] == fallback ? repeats + 1 : 1;
    if (repeats > most) {
        // Runs before CurrentNodes changes, so its arguments still name the node being left.
        if (!exhausted.isEmpty())
            runProcedure(exhausted, nodeArguments(line, call));
        CurrentNodes[line] = exhaust;
    } else {
        CurrentNodes[line] = fallback;
    }
    EnterNode(line, call, Column(NodeRow(db, CurrentNodes[line]), "PR_BEFORE_WAVOUT"));
}

void TZHBTAPI::AttendantCallState(int line, TelephonyCall& call, quint32 state)
{
    if (!attendant())
        return;
    // The "D" step is written first, so OnCallStateIVR receives the hang-up's own step in
    // StepRecords.
    if (state == kCallDisconnected)
        appendStep(line, QStringLiteral("D"));
    runProcedure(QStringLiteral("OnCallStateIVR"),
                 {LineHandle(line), callArgument(&call), ScriptLiteral(CurrentNodes[line]), QString::number(line),
                  CallRecords[line], StepRecords[line], QString::number(state), ScriptLiteral(CallStateText(state))});
}

// Has just the step's key to go by, so it finds the call through the step and the line through the
// call. If either row is missing, nothing is copied.
void TZHBTAPI::RecordingDone(qint64 tag)
{
    if (!attendant())
        return;
    TZThread& db = session();
    const QString step = QString::number(tag);
    const std::optional<ServiceRow> row = FirstRow(
        db, QStringLiteral("SELECT AUTOATT_REC FROM AUTOATT_REC_STEP WHERE (AUTOATT_REC_STEP = :STEP)"), {step});
    if (!row)
        return;
    const std::optional<ServiceRow> call = FirstRow(
        db, QStringLiteral("SELECT LINE_ID FROM AUTOATT_REC WHERE (AUTOATT_REC = :REC)"), {Column(row, "AUTOATT_REC")});
    if (!call)
        return;
    const qint64 line = Whole(Column(call, "LINE_ID")).value_or(-1);
    const QDir resources(m_host.resourcesFolder);
    const QString kept = QStringLiteral("R%1.WAV").arg(step);
    // The working file is the line's own and is overwritten by its next recording.
    QFile::remove(resources.filePath(kept));
    QFile::copy(resources.filePath(QStringLiteral("RRRR%1.WAV").arg(line)), resources.filePath(kept));
    ExecuteStatement(&db, QStringLiteral("UPDATE AUTOATT_REC_STEP SET WAVF = :WAVF WHERE (AUTOATT_REC_STEP = :STEP)"),
                     {kept, step});
    // The number came back from the database, so its range is checked before it is used as a line.
    if (line >= 0 && line < LineCount())
        WriteLog(int(line), {QStringLiteral("OnWaveInDone")});
}

}  // namespace zentra::devices
