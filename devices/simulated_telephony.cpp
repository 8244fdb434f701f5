/*
 * Plays the part of a telephone switch in memory. Lines own their calls and enter themselves in
 * the provider's m_open while active, which is where Offer looks for a line to ring. State changes
 * take two paths: SetState calls the line's event handler before it returns, while MakeCall,
 * Answer, Drop and BlindTransfer go through reply, which sets the state now and reports it from
 * the event loop. The provider must outlive its lines, since they reach back into it even when
 * destroyed.
 */
#include "devices/simulated_telephony.h"

#include "platform/base/day_number.h"

#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace zentra::devices {

namespace {

double Now()
{
    return daynum::fromDateTime(QDateTime::currentDateTime());
}

class SimulatedPlayer final : public WavePlayer {
public:
    explicit SimulatedPlayer(int millisecondsPerFile) : m_perFile(millisecondsPerFile)
    {
        m_timer.setSingleShot(true);
        // Done runs from the event loop when the list's time is up: at 10 ms per file, three files
        // end after 30 ms.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (Done)
                Done();
        });
    }
    // An empty list completes at once, so a node without prompts still waits for its key.
    void Play() override { m_timer.start(m_perFile * int(PlayList.size())); }
    void Stop() override
    {
        // With the timer stopped, Done is not called for the list that was cut off, and clearing
        // keeps its prompts out of the next Play.
        m_timer.stop();
        PlayList.clear();
    }
    bool Playing() const override { return m_timer.isActive(); }

private:
    int m_perFile;
    QTimer m_timer;
};

class SimulatedRecorder final : public WaveRecorder {
public:
    void Start() override { m_started = QDateTime::currentMSecsSinceEpoch(), m_recording = true; }
    void Stop() override
    {
        // A second Stop does nothing, so Done runs at most once for each Start.
        if (!m_recording)
            return;
        m_recording = false;
        // The write comes before Done, so a handler that reads the file does not run too early.
        // The length is the time since Start, capped at 60000 ms.
        WriteSilentWave(FileName, int(std::min<qint64>(QDateTime::currentMSecsSinceEpoch() - m_started, 60000)));
        if (Done)
            Done();
    }
    bool Recording() const override { return m_recording; }

private:
    qint64 m_started = 0;
    bool m_recording = false;
};

}  // namespace

class SimulatedTelephony::Line final : public TelephonyLine {
public:
    explicit Line(SimulatedTelephony& owner) : m_owner(owner) {}
    ~Line() override { forget(); }

    void SetActive(bool active) override
    {
        if (active == m_active)
            return;
        if (active) {
            // Both checks throw before m_open or m_active changes, so a failed opening leaves the
            // line closed.
            const auto known = std::find_if(m_owner.m_devices.begin(), m_owner.m_devices.end(),
                                            [&](const LineDeviceInfo& d) { return d.id == m_device; });
            if (known == m_owner.m_devices.end())
                throw TelephonyError(0x80000009, QStringLiteral("No line device %1").arg(m_device));
            if (const auto failing = m_owner.FailingDevices.find(m_device); failing != m_owner.FailingDevices.end())
                throw TelephonyError(failing->second, QStringLiteral("Line device %1 cannot be opened").arg(m_device));
            m_owner.m_open.push_back(this);
        } else {
            forget();
        }
        m_active = active;
        m_owner.Actions << QStringLiteral("%1 %2").arg(active ? "open" : "close").arg(m_device);
    }

    TelephonyCall& MakeCall(const QString& number) override
    {
        if (!m_active)
            throw TelephonyError(0x80000048, QStringLiteral("The line is not open"));
        TelephonyCall& call = add(false, {});
        m_owner.Actions << QStringLiteral("make %1 %2").arg(m_device).arg(number);
        m_owner.reply(call, kCallDialing);
        return call;
    }

    std::vector<TelephonyCall*> Calls() const override
    {
        std::vector<TelephonyCall*> calls;
        for (const auto& call : m_calls)
            calls.push_back(call.get());
        return calls;
    }

    TelephonyCall& add(bool incoming, const QString& caller)
    {
        auto call = std::make_unique<TelephonyCall>();
        call->line = this;
        call->handle = m_owner.m_nextHandle++;
        call->callId = m_owner.m_nextCallId++;
        call->incoming = incoming;
        call->callerAddress = caller;
        call->beginTime = Now();
        // The line owns the call by pointer, so the reference returned here stays valid as m_calls
        // grows.
        m_calls.push_back(std::move(call));
        return *m_calls.back();
    }

    void remove(TelephonyCall& call)
    {
        std::erase_if(m_calls, [&](const auto& held) { return held.get() == &call; });
    }

private:
    // Erasing a line that is not in the list does nothing, so the destructor may call this for a
    // closed line.
    void forget() { std::erase(m_owner.m_open, this); }

    SimulatedTelephony& m_owner;
    std::vector<std::unique_ptr<TelephonyCall>> m_calls;
};

SimulatedTelephony::SimulatedTelephony(std::vector<LineDeviceInfo> devices) : m_devices(std::move(devices)) {}

std::vector<LineDeviceInfo> SimulatedTelephony::DefaultDevices(int count)
{
    std::vector<LineDeviceInfo> devices;
    for (int i = 0; i < count; ++i)
        devices.push_back({i,
                           QStringLiteral("Simulated line %1").arg(i + 1),
                           true,
                           {QStringLiteral("INTERACTIVEVOICE"), QStringLiteral("AUTOMATEDVOICE")},
                           {QStringLiteral("VOICE"), QStringLiteral("SPEECH")}});
    return devices;
}

std::unique_ptr<TelephonyLine> SimulatedTelephony::NewLine()
{
    return std::make_unique<Line>(*this);
}

std::unique_ptr<WavePlayer> SimulatedTelephony::NewPlayer()
{
    // The time per file is copied here, so a later change to it reaches only players made
    // afterwards.
    return std::make_unique<SimulatedPlayer>(PlayMillisecondsPerFile);
}

std::unique_ptr<WaveRecorder> SimulatedTelephony::NewRecorder(TelephonyCall&)
{
    return std::make_unique<SimulatedRecorder>();
}

TelephonyCall* SimulatedTelephony::Offer(int device, const QString& caller)
{
    // With several open lines on one device, the one opened first gets the call.
    for (Line* line : m_open)
        if (line->Device() == device) {
            TelephonyCall& call = line->add(true, caller);
            // The handler runs inside this call, before the caller of Offer has the pointer.
            SetState(call, kCallOffering);
            return &call;
        }
    return nullptr;
}

void SimulatedTelephony::SetState(TelephonyCall& call, quint32 state)
{
    // Stored before the handler runs, so a handler that reads the call sees the new state.
    call.state = state;
    if (state & (kCallDisconnected | kCallIdle))
        call.endTime = Now();
    if (call.line && call.line->Events.callState)
        call.line->Events.callState(call, state);
}

void SimulatedTelephony::reply(TelephonyCall& call, quint32 state)
{
    call.state = state;
    if (state & (kCallDisconnected | kCallIdle))
        call.endTime = Now();
    // The call is held by bare pointer and must still exist when the event loop gets here. The
    // reported state is the one captured: Answer followed at once by Drop reports connected and
    // then idle, though call.state is idle both times.
    QTimer::singleShot(0, &m_replies, [this, call = &call, state] {
        if (call->line && call->line->Events.callState)
            call->line->Events.callState(*call, state);
    });
}

void SimulatedTelephony::PressKey(TelephonyCall& call, QChar digit)
{
    if (call.digitsMonitored && call.line && call.line->Events.digit)
        call.line->Events.digit(call, digit);
}

void SimulatedTelephony::Answer(TelephonyCall& call)
{
    // Handles given out by a line start at 0x10001, so 0 means the call never got one.
    if (call.handle == 0)
        throw TelephonyError(0x80000012, QStringLiteral("The call has no handle"));
    Actions << QStringLiteral("answer %1").arg(call.handle);
    reply(call, kCallConnected);
}

void SimulatedTelephony::Drop(TelephonyCall& call)
{
    if (call.handle == 0)
        throw TelephonyError(0x80000012, QStringLiteral("The call has no handle"));
    Actions << QStringLiteral("drop %1").arg(call.handle);
    reply(call, kCallIdle);
}

void SimulatedTelephony::BlindTransfer(TelephonyCall& call, const QString& destination, int countryCode)
{
    if (call.handle == 0)
        throw TelephonyError(0x80000012, QStringLiteral("The call has no handle"));
    Actions << QStringLiteral("transfer %1 %2").arg(call.handle).arg(destination);
    reply(call, kCallIdle);
}

bool WriteToneWave(const QString& path, int milliseconds, int hertz)
{
    constexpr quint32 kRate = 8000;
    // A negative length counts as 0 and gives a file with a header and no samples. 1000 ms gives
    // 8000 samples, or 16000 bytes.
    const quint32 samples = quint32(std::max(milliseconds, 0)) * kRate / 1000;
    const quint32 dataBytes = samples * 2;
    QByteArray bytes;
    const auto add32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    };
    const auto add16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    };
    bytes.append("RIFF");
    // The size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header make 36.
    add32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    add32(16);
    add16(1);  // PCM
    add16(1);  // mono
    add32(kRate);
    add32(kRate * 2);
    add16(2);
    add16(16);
    bytes.append("data");
    add32(dataBytes);
    for (quint32 i = 0; i < samples; ++i)
        add16(quint16(qint16(hertz > 0 ? 8000 * std::sin(2 * M_PI * hertz * double(i) / kRate) : 0)));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool WriteSilentWave(const QString& path, int milliseconds)
{
    return WriteToneWave(path, milliseconds, 0);
}

QString CallStateText(quint32 state)
{
    static const char* const names[] = {"IDLE",           "OFFERING",           "ACCEPTED",    "DIALTONE",
                                        "DIALING",        "RINGBACK",           "BUSY",        "SPECIALINFO",
                                        "CONNECTED",      "PROCEEDING",         "ONHOLD",      "CONFERENCED",
                                        "ONHOLDPENDCONF", "ONHOLDPENDTRANSFER", "DISCONNECTED"};
    // Only a state with exactly one known bit has a name: 0x100 is bit 8, CONNECTED. Zero or a
    // combination such as 0x101 falls through to the hexadecimal text, here LINECALLSTATE_$101.
    for (int bit = 0; bit < 15; ++bit)
        if (state == (1u << bit))
            return QString::fromLatin1(names[bit]);
    return QStringLiteral("LINECALLSTATE_$") + QString::number(state, 16).toUpper();
}

}  // namespace zentra::devices
