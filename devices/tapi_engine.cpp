/*
 * Runs the telephony commands and functions that scripts call by name. LoadLines builds the line
 * tables from the user list or an INI file, StartLines then registers, binds and opens each line,
 * and Command and Function find lines and calls by index or registry handle and act on them
 * through the provider. A line's index is its key in the tables, so entries must be added together
 * and never reordered. The node, recorder and timer tables are filled only for the attendant, so
 * code must make sure of that mode before it touches them.
 */
#include "devices/tapi_engine.h"

#include "platform/base/ini_file.h"
#include "platform/format/number_text.h"
#include "platform/ui/strings.h"
#include "script/object_registry.h"
#include "script/script_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace zentra::devices {

namespace {

// The classes lines, calls and recorders show scripts: handles only, no members.
const ScriptClass* ClassNamed(ObjectRegistry& objects, const QString& name)
{
    if (const ScriptClass* known = objects.FindClass(name))
        return known;
    auto cls = std::make_shared<ScriptClass>();
    cls->name = name;
    objects.RegisterClass(cls);
    return objects.FindClass(name);
}

const QString kLineClass = QStringLiteral("TTapiLine");
const QString kCallClass = QStringLiteral("TTapiCall");
const QString kRecorderClass = QStringLiteral("TWaveIn");
const QString kPlayerClass = QStringLiteral("TWaveOut");

// A whole number of 32 bits, or nothing.
std::optional<qint64> Whole(const QString& text)
{
    qint64 value = 0;
    // The value is 64 bits wide, so callers check the range before they narrow it to int.
    if (!TryStrToInt64(text, value))
        return std::nullopt;
    return value;
}

qint64 WholeOrConvertError(const QString& text)
{
    const auto value = Whole(text);
    if (!value)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return *value;
}

QString Arg(const QStringList& args, int number)
{
    // Numbers start at 1, and an argument that was not given reads as an empty text instead of
    // failing: with two arguments, 2 is the last and 3 is empty.
    return number >= 1 && number <= args.size() ? args[number - 1] : QString();
}

}  // namespace

TZHBTAPI::TZHBTAPI(TelephonyProvider& provider, ObjectRegistry& objects, TelephonyHost host)
    : m_provider(provider), m_objects(objects), m_host(std::move(host))
{}

// The registry is left as it is: the engine ends with the script engine that holds it,
// whose registry may be gone already.
TZHBTAPI::~TZHBTAPI() = default;

std::unique_ptr<QTimer> TZHBTAPI::oneShot(int line, void (TZHBTAPI::*handler)(int))
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    // The handler gets the line's index, not a pointer, so the index must go on naming the same
    // line. It runs through Deliver, as the end of a recording does.
    QObject::connect(timer.get(), &QTimer::timeout, [this, line, handler, t = timer.get()] {
        t->stop();
        Deliver([this, line, handler] { (this->*handler)(line); });
    });
    return timer;
}

// Fills the tables for one of two modes. TelUsers sets only Lines, LineNumbers and DeviceIds, plus
// UserLine; the attendant also gets nodes, records, players and timers. Nothing is cleared first,
// so a second call would append.
void TZHBTAPI::LoadLines(const QString& mode)
{
    Mode = mode;
    if (mode == QLatin1String("TelUsers")) {
        const std::vector<TelephoneUser> users = m_host.users ? m_host.users() : std::vector<TelephoneUser>{};
        for (const TelephoneUser& user : users) {
            // A text that is no number becomes 0 and is skipped with it, so a user's device must
            // be 1 or more. The attendant's lines below use -1 as the fallback and do accept
            // device 0.
            const qint64 device = Whole(user.lineId).value_or(0);
            if (device <= 0 || device > std::numeric_limits<int>::max())
                continue;
            // Taken before the push, so LineCount() is the index the new line will get. If two
            // users share the name, the later one wins.
            if (user.name == m_host.userName)
                UserLine = LineCount();
            Lines.push_back(m_provider.NewLine());
            LineNumbers << user.number;
            DeviceIds.push_back(int(device));
        }
        return;
    }
    if (!attendant())
        return;
    const QString setup = QDir(m_host.resourcesFolder).filePath(QStringLiteral("LINES_TREE_SETUP.INI"));
    const QString section = QStringLiteral("VALUES");
    // An entry needs its device, code and number; incomplete ones are passed over without leaving
    // a gap. With LINE1 and LINE3 complete and LINE2 not, the lines get the indexes 0 and 1.
    for (int n = 1; n <= 8; ++n) {
        const qint64 device = Whole(ReadIniValue(setup, section, QStringLiteral("LINE%1").arg(n))).value_or(-1);
        const QString code = ReadIniValue(setup, section, QStringLiteral("CODE%1").arg(n));
        const QString number = ReadIniValue(setup, section, QStringLiteral("NUMBER%1").arg(n));
        if (device < 0 || device > std::numeric_limits<int>::max() || code.isEmpty() || number.isEmpty())
            continue;
        const int line = LineCount();
        Lines.push_back(m_provider.NewLine());
        LineNumbers << number;
        DeviceIds.push_back(int(device));
        RootNodes << code;
        CurrentNodes << code;
        NextNodes << QString();
        RepeatCounts.push_back(1);
        CallRecords << QString();
        StepRecords << QString();
        WaveOuts.push_back(m_provider.NewPlayer());
        // No recorder exists until StartWaveIn makes one, so users of WaveIns must expect null.
        WaveIns.push_back(nullptr);
        ResponseTimers.push_back(oneShot(line, &TZHBTAPI::ResponseTimeout));
        ScriptTimers.push_back(oneShot(line, &TZHBTAPI::ScriptTimerTick));
        MakeCallTimers.push_back(oneShot(line, &TZHBTAPI::MakeCallTimeout));
    }
}

void TZHBTAPI::StartLines()
{
    for (int i = 0; i < LineCount(); ++i) {
        TelephonyLine& line = *Lines[size_t(i)];
        line.AutoFreeIdleCalls = 1000;
        line.AutoDropDiscCalls = 1000;
        // Registered and bound before it is opened, so an event raised by the opening already
        // finds its handler. An opening that throws ends the loop, and later lines stay unstarted.
        m_objects.Register(&line, ClassNamed(m_objects, kLineClass));
        BindLineEvents(i);
        OpenLine(i);
    }
}

void TZHBTAPI::OpenLine(int index)
{
    TelephonyLine& line = *Lines.at(size_t(index));
    // The device is set between closing and opening, so the closing still applies to the old
    // device and the opening to the new one.
    line.SetActive(false);
    line.SetDevice(DeviceIds[size_t(index)]);
    line.SetActive(true);
}

void TZHBTAPI::ReopenLine(TelephonyLine& line)
{
    line.SetActive(false);
    line.SetDevice(line.Device());
    line.SetActive(true);
}

QString TZHBTAPI::LogFile(int index) const
{
    QString name;
    if (attendant()) {
        const QString record = index < CallRecords.size() ? CallRecords[index] : QString();
        name = QStringLiteral("AUTOATT_REC") + (record.isEmpty() ? QString::number(index) : record);
    } else {
        name = QStringLiteral("TEL_REC") + QString::number(index);
    }
    return QDir(m_host.logFolder).filePath(name + QStringLiteral(".log"));
}

void TZHBTAPI::WriteLog(int index, const QStringList& texts)
{
    if (!QDir().mkpath(m_host.logFolder))
        throw EInOutError(QStringLiteral("Cannot create the telephony log folder \"%1\"").arg(m_host.logFolder));
    QFile file(LogFile(index));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw EInOutError(QStringLiteral("Cannot write the line log \"%1\"").arg(file.fileName()));
    const QString when = m_host.now ? m_host.now() : QString();
    // The texts are joined without a separator, so callers put the spaces into them.
    file.write((when + u' ' + texts.join(QString()) + u'\n').toUtf8());
}

// A line index of a command: `notWhole` for a text that is no whole number; an index
// outside the lines, or outside 32 bits, is an index error.
int TZHBTAPI::index(const QString& text, int notWhole, bool attendantState) const
{
    // The fallback decides what a bad text does: 0 picks the first line, -1 fails the check below.
    const qint64 value = Whole(text).value_or(notWhole);
    // The attendant's tables are empty in the other mode, so a count of 0 refuses every index for
    // them.
    const int count = attendantState && !attendant() ? 0 : LineCount();
    if (value < 0 || value >= count)
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(value));
    return int(value);
}

// Works on the attendant's tables without a check, so callers make sure of the mode and the index
// first. The line goes back to its root node with no next node set.
void TZHBTAPI::stopLine(int line)
{
    WaveOuts[size_t(line)]->Stop();
    if (WaveIns[size_t(line)])
        WaveIns[size_t(line)]->Stop();
    ResponseTimers[size_t(line)]->stop();
    MakeCallTimers[size_t(line)]->stop();
    CurrentNodes[line] = RootNodes[line];
    NextNodes[line].clear();
}

// An Exception gives its own message(), any other fault its what() text read as UTF-8. The fault
// is not thrown on, so the script carries on after the report.
void TZHBTAPI::reportCaught(const QString& what, const std::exception& fault)
{
    const auto* known = dynamic_cast<const Exception*>(&fault);
    if (m_host.showUserMessage)
        m_host.showUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                               what + u' ' + (known ? known->message() : QString::fromUtf8(fault.what())));
    if (m_host.logError)
        m_host.logError(fault);
}

// Picks the action by name; an unknown name does nothing. Missing arguments read as empty, so each
// branch settles what a missing one means. Some branches swallow or report their faults, the
// others let them reach the caller.
void TZHBTAPI::Command(const QString& name, const QStringList& args)
{
    if (name == QLatin1String("InitializeIVRLine")) {
        try {
            stopLine(index(Arg(args, 1), 0, true));
        } catch (const std::exception&) {
            // The attendant's reset is best effort, as hanging up is.
        }
    } else if (name == QLatin1String("SetCurrNode")) {
        CurrentNodes[index(Arg(args, 1), -1, true)] = Arg(args, 2);
    } else if (name == QLatin1String("SetNextNode")) {
        const int line = index(Arg(args, 1), -1, true);
        // Going to the node the line is already on counts as a repeat. The count starts at 1, so
        // the first repeat makes it 2.
        if (CurrentNodes[line] == Arg(args, 2))
            ++RepeatCounts[size_t(line)];
        NextNodes[line] = Arg(args, 2);
    } else if (name == QLatin1String("SetTimer")) {
        const int line = index(Arg(args, 1), -1, true);
        const qint64 ms = Whole(Arg(args, 2)).value_or(0) * 1000;
        // The check is on milliseconds, since the timer is started with an int: 2147483 seconds
        // still fit, 2147484 do not.
        if (ms > std::numeric_limits<qint32>::max() || ms < std::numeric_limits<qint32>::min())
            throw ERangeError(QStringLiteral("The timer's %1 seconds are too many").arg(Arg(args, 2)));
        // A zero interval never fires: a QTimer of 0 would fire at once.
        QTimer& timer = *ScriptTimers[size_t(line)];
        if (ms > 0)
            timer.start(int(ms));
        else
            timer.stop();
    } else if (name == QLatin1String("PlayList.Add")) {
        const int line = index(Arg(args, 1), -1, true);
        const QString path = QDir(m_host.resourcesFolder).filePath(Arg(args, 2));
        // A file that does not exist is left out of the list, and the script is not told.
        if (QFileInfo(path).isFile())
            WaveOuts[size_t(line)]->PlayList << path;
    } else if (name == QLatin1String("MakeLineCall")) {
        makeLineCall(index(Arg(args, 1), 0, false), Arg(args, 2), Arg(args, 3));
    } else if (name == QLatin1String("MakeUserCall")) {
        makeUserCall(Arg(args, 1));
    } else if (name == QLatin1String("DropUserCall")) {
        try {
            // at() throws if UserLine names no line, and the catch reports it. A call is dropped
            // only if it is the line's single one; with none or several nothing happens.
            const std::vector<TelephonyCall*> calls = Lines.at(size_t(UserLine))->Calls();
            if (calls.size() == 1)
                m_provider.Drop(*calls.front());
        } catch (const std::exception& fault) {
            reportCaught(QStringLiteral("DropCall"), fault);
        }
    } else if (name == QLatin1String("BlindTransfer")) {
        // Checked outside the try: a bad index goes back to the caller as an error, while a failed
        // transfer is shown to the user.
        const int line = index(Arg(args, 1), 0, false);
        try {
            const std::vector<TelephonyCall*> calls = Lines[size_t(line)]->Calls();
            if (calls.empty())
                throw TelephonyError(0x80000012, QStringLiteral("The line holds no call"));
            m_provider.BlindTransfer(*calls.front(), Arg(args, 2), 0);
        } catch (const std::exception& fault) {
            reportCaught(QStringLiteral("BlindTransfer"), fault);
        }
    } else if (name == QLatin1String("GetDeviceInfo")) {
        getDeviceInfo();
    } else if (name == QLatin1String("DropCall")) {
        try {
            m_provider.Drop(CallOfHandle(Arg(args, 1)));
        } catch (const std::exception&) {
            // Dropping a call that is gone already is no fault of the script.
        }
    } else if (name == QLatin1String("DropIVRCall")) {
        try {
            TelephonyCall& call = CallOfHandle(Arg(args, 1));
            // The prompt, recorder and timers stop before the call goes, and only the attendant
            // has them.
            if (attendant())
                stopLine(LineOfCall(call));
            m_provider.Drop(call);
        } catch (const std::exception&) {
        }
    }
}

void TZHBTAPI::makeLineCall(int line, const QString& number, const QString& seconds)
{
    TelephonyLine& telephone = *Lines[size_t(line)];
    // Outside the try, so a line that cannot be reopened throws to the caller, while a call that
    // cannot be made only goes into the logs.
    ReopenLine(telephone);
    try {
        telephone.MakeCall(number);
        const qint64 ms = Whole(seconds).value_or(0) * 1000;
        QTimer* timer = attendant() ? MakeCallTimers[size_t(line)].get() : nullptr;
        if (ms > 0) {
            if (ms > std::numeric_limits<qint32>::max())
                throw ERangeError(QStringLiteral("The call's %1 seconds are too many").arg(seconds));
            if (timer)
                timer->start(int(ms));
            WriteLog(line, {QStringLiteral("MakeCall = "), number, QStringLiteral(" using a timer")});
        } else {
            if (timer)
                timer->stop();
            // (Spelled so: scripts and readers of the logs look for this text.)
            WriteLog(line, {QStringLiteral("MakeCall = "), number, QStringLiteral(" whithout a timer")});
        }
    } catch (const Exception& fault) {
        WriteLog(line, {fault.message()});
        if (m_host.logError)
            m_host.logError(fault);
    }
}

void TZHBTAPI::makeUserCall(const QString& number)
{
    const int user = UserLine;
    if (user < 0 || user >= LineCount())
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(user));
    // Outside the try below, so a failure of this first opening goes to the caller and shows no
    // box.
    OpenLine(user);
    TelephonyLine& line = *Lines[size_t(user)];
    for (const QStringList& controls : line.PhoneControls())
        for (const QString& control : controls)
            if (m_host.showUserMessage)
                m_host.showUserMessage(QStringLiteral("A_USERS_MESSAGE"), control);
    const auto openFailed = [&](const Exception& fault) {
        if (m_host.showBox)
            m_host.showBox(QStringLiteral("Error opening line device: ") + fault.message(), false);
    };
    try {
        line.SetActive(true);
        line.MakeCall(number);
    } catch (const TelephonyError& fault) {
        // Only this code leads to a second opening, made with OwnerPrivilege off; for any other
        // the error box is shown and the call given up.
        if (fault.code() != kInvalidMediaModeError) {
            openFailed(fault);
            return;
        }
        try {
            line.OwnerPrivilege = false;
            line.SetActive(false);
            line.SetActive(true);
        } catch (const TelephonyError& again) {
            openFailed(again);
            if (m_host.logError)
                m_host.logError(again);
        }
        if (m_host.showBox)
            m_host.showBox(QStringLiteral("This device is not 100% TAPI compliant"), true);
    }
}

void TZHBTAPI::getDeviceInfo()
{
    TStrings* memo = m_host.currentFormMemo ? m_host.currentFormMemo() : nullptr;
    if (!memo)
        return;
    for (const LineDeviceInfo& device : m_provider.Devices()) {
        memo->Add(QStringLiteral("Device #%1 - %2").arg(device.id).arg(device.name));
        if (device.capabilities) {
            memo->Add(QStringLiteral("  MediaModes : %1").arg(device.mediaModes.join(u' ')));
            memo->Add(QStringLiteral("  BearerModes: %1").arg(device.bearerModes.join(u' ')));
        }
        memo->Add(QString());
    }
    if (memo->Count() == 0)
        memo->Add(QStringLiteral("No devices found"));
}

QString TZHBTAPI::LineHandle(int index)
{
    return QString::number(m_objects.Register(Lines.at(size_t(index)).get(), ClassNamed(m_objects, kLineClass)));
}

QString TZHBTAPI::PlayerHandle(int index)
{
    return QString::number(m_objects.Register(WaveOuts.at(size_t(index)).get(), ClassNamed(m_objects, kPlayerClass)));
}

QString TZHBTAPI::CallHandle(TelephonyCall& call)
{
    return QString::number(m_objects.Register(&call, ClassNamed(m_objects, kCallClass)));
}

int TZHBTAPI::LineOfHandle(const QString& handle) const
{
    // The registry knows the object but not its place, so the index is found by comparing
    // pointers. Lines must be registered as TelephonyLine pointers for this to match.
    void* object = m_objects.Require(handle, kLineClass);
    for (int i = 0; i < LineCount(); ++i)
        if (Lines[size_t(i)].get() == object)
            return i;
    throw EScriptError(QStringLiteral("The handle %1 names no telephone line").arg(handle));
}

TelephonyCall& TZHBTAPI::CallOfHandle(const QString& handle) const
{
    // The registry hands back a void pointer, so the cast is right only while kCallClass is used
    // for nothing but TelephonyCall objects, as in CallHandle.
    return *static_cast<TelephonyCall*>(m_objects.Require(handle, kCallClass));
}

int TZHBTAPI::LineOfCall(const TelephonyCall& call) const
{
    for (int i = 0; i < LineCount(); ++i)
        if (Lines[size_t(i)].get() == call.line)
            return i;
    throw EScriptError(QStringLiteral("The call is on no line of the engine"));
}

QString TZHBTAPI::Function(const QString& name, const QStringList& args)
{
    if (name == QLatin1String("GetLineCount"))
        return QString::number(LineCount());
    if (name == QLatin1String("GetLine")) {
        const qint64 line = WholeOrConvertError(Arg(args, 1));
        if (line < 0 || line >= LineCount())
            throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(line));
        return LineHandle(int(line));
    }
    if (name == QLatin1String("LineByEsotNum")) {
        const int at = int(LineNumbers.indexOf(Arg(args, 1)));
        return at < 0 ? QString() : LineHandle(at);
    }
    if (name == QLatin1String("StartWaveIn"))
        return startWaveIn(args);
    if (name == QLatin1String("GetInfo"))
        return getInfo(args);
    return {};
}

QString TZHBTAPI::startWaveIn(const QStringList& args)
{
    const qint64 line = Whole(Arg(args, 1)).value_or(0);
    if (line < 0 || line >= LineCount() || !attendant())
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(line));
    TelephonyCall& call = CallOfHandle(Arg(args, 2));
    auto& slot = WaveIns[size_t(line)];
    // The old recorder is destroyed by the assignment below, so its handle has to go first or the
    // registry would point at a dead object.
    if (slot)
        m_objects.Unregister(slot.get());
    slot = m_provider.NewRecorder(call);
    slot->FileName = QDir(m_host.resourcesFolder).filePath(Arg(args, 3));
    // Tag 0: such a recording belongs to no step row of the attendant.
    slot->Done = [this] { Deliver([this] { RecordingDone(0); }); };
    // The file name and Done are in place before the recording starts, so even an immediate end is
    // reported.
    slot->Start();
    return QString::number(m_objects.Register(slot.get(), ClassNamed(m_objects, kRecorderClass)));
}

QString TZHBTAPI::getInfo(const QStringList& args)
{
    const QString handle = Arg(args, 1), property = Arg(args, 2), sub = Arg(args, 3);
    // Called only for its exception: a handle that is no number is an error, while a number the
    // registry does not know gives an empty text.
    WholeOrConvertError(handle);
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    if (!m_objects.Lookup(handle, object, cls) || !cls)
        return {};
    if (cls->name == kCallClass) {
        const auto& call = *static_cast<TelephonyCall*>(object);
        if (property == QLatin1String("CallerID"))
            return sub == QLatin1String("Address") ? call.callerAddress : QString();
        if (property == QLatin1String("IsIncoming"))
            return call.incoming ? QStringLiteral("1") : QStringLiteral("0");
        if (property == QLatin1String("IsActive"))
            return call.IsActive() ? QStringLiteral("1") : QStringLiteral("0");
        if (property == QLatin1String("BeginTime"))
            return FloatToStr(call.beginTime, AppFormatSettings());
        if (property == QLatin1String("EndTime"))
            return FloatToStr(call.endTime, AppFormatSettings());
        if (property == QLatin1String("StateText"))
            return CallStateText(call.state);
        if (property == QLatin1String("Handle"))
            return QString::number(call.handle);
        if (property == QLatin1String("dwCallID"))
            return QString::number(call.callId);
        if (property == QLatin1String("dwRelatedCallID"))
            return QString::number(call.relatedCallId);
        return {};
    }
    if (cls->name == kLineClass) {
        const int line = LineOfHandle(handle);
        if (property == QLatin1String("Line_id"))
            return QString::number(line);
        if (property == QLatin1String("Num"))
            return LineNumbers[line];
        if (property == QLatin1String("Calls")) {
            const std::vector<TelephonyCall*> calls = Lines[size_t(line)]->Calls();
            if (sub == QLatin1String("Count"))
                return QString::number(calls.size());
            if (sub == QLatin1String("Item")) {
                const qint64 item = WholeOrConvertError(Arg(args, 4));
                if (item < 0 || item >= qint64(calls.size()))
                    throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(item));
                // The call is registered here, when a script asks for it, so the script can pass
                // the handle on to DropCall.
                return CallHandle(*calls[size_t(item)]);
            }
        }
    }
    // Reached by an unknown property of a line and by objects of other classes, such as recorders;
    // both give an empty text.
    return {};
}

}  // namespace zentra::devices
