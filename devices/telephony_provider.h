#pragma once
// Telephone lines, their calls, and the players and recorders of a call's sound, as the
// telephony engine uses them. A provider gives the line devices of the machine; a real one
// would sit on a PBX's management socket or a SIP stack, the simulated one
// (simulated_telephony.h) serves tests and the demo. Everything runs on the main thread:
// a provider whose devices report from elsewhere queues its events there.

#include "platform/base/exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace zentra::devices {

// The call states, one bit each, as telephony reports them.
enum CallStateBit : quint32 {
    kCallIdle = 0x1,
    kCallOffering = 0x2,
    kCallAccepted = 0x4,
    kCallDialtone = 0x8,
    kCallDialing = 0x10,
    kCallRingback = 0x20,
    kCallBusy = 0x40,
    kCallSpecialInfo = 0x80,
    kCallConnected = 0x100,
    kCallProceeding = 0x200,
    kCallOnHold = 0x400,
    kCallConferenced = 0x800,
    kCallOnHoldPendConf = 0x1000,
    kCallOnHoldPendTransfer = 0x2000,
    kCallDisconnected = 0x4000,
};
// "IDLE", "OFFERING", … for one of the bits; "LINECALLSTATE_$" and the value in
// hexadecimal for anything else.
QString CallStateText(quint32 state);

// A line device refused the media mode asked for: the line opens again without owner
// privilege.
constexpr quint32 kInvalidMediaModeError = 0x8000002F;

// A failure the telephony layer reports, with its code.
class TelephonyError : public Exception {
public:
    TelephonyError(quint32 code, QString message) : Exception(std::move(message)), m_code(code) {}
    quint32 code() const { return m_code; }

private:
    quint32 m_code;
};

struct LineDeviceInfo {
    int id = 0;
    QString name;
    bool capabilities = true;  // whether the device reports its modes
    QStringList mediaModes, bearerModes;
};

class TelephonyLine;

struct TelephonyCall {
    TelephonyLine* line = nullptr;
    quint32 handle = 0;  // the call's handle on its line device; 0 once it is freed
    quint32 callId = 0, relatedCallId = 0;
    QString callerAddress;
    bool incoming = false;
    quint32 state = kCallIdle;
    double beginTime = 0, endTime = 0;  // day numbers
    // Whether the call's keys are reported (the attendant switches it on as it enters a
    // node); a provider reports no key of a call without it.
    bool digitsMonitored = false;

    // Has a handle and is neither idle nor held.
    bool IsActive() const
    {
        return handle != 0 && !(state & (kCallIdle | kCallOnHold | kCallOnHoldPendConf | kCallOnHoldPendTransfer));
    }
};

// What a line reports, in the order it happens; the engine's line event bridge turns each
// into a log line and a script call. A provider raises them from any thread: the bridge
// takes them to the main thread, one at a time. The named state events ("OnOffering",
// "OnConnected", …) the bridge derives from `callState`; `event` carries the others a
// provider knows ("OnCallerID", "OnNewCall", "OnTone", …), with the call they concern.
struct LineEvents {
    std::function<void(TelephonyCall& call, quint32 state)> callState;
    std::function<void(TelephonyCall& call, QChar digit)> digit;
    std::function<void(const QString& event, TelephonyCall* call)> event;
    // The outcome of an asynchronous request: its id and the reply code, 0 for success.
    std::function<void(quint32 requestId, quint32 replyCode)> reply;
    std::function<void(TelephonyCall& call, quint32 infoState)> callInfo;
    std::function<void(quint32 address, quint32 addressState)> addressState;
    std::function<void(quint32 state, quint32 detail1, quint32 detail2)> deviceState;
};

class TelephonyLine {
public:
    virtual ~TelephonyLine() = default;

    int Device() const { return m_device; }
    void SetDevice(int device) { m_device = device; }
    bool Active() const { return m_active; }
    // Opens or closes the line on its device; raises TelephonyError.
    virtual void SetActive(bool active) = 0;
    bool OwnerPrivilege = true;
    int AutoFreeIdleCalls = 0, AutoDropDiscCalls = 0;  // milliseconds
    LineEvents Events;

    // Dials on the active line; raises TelephonyError.
    virtual TelephonyCall& MakeCall(const QString& number) = 0;
    // The line's calls, oldest first.
    virtual std::vector<TelephonyCall*> Calls() const = 0;
    // The phone devices that serve the line (device class "tapi/phone"), by their controls'
    // descriptions.
    virtual std::vector<QStringList> PhoneControls() const { return {}; }

protected:
    int m_device = -1;
    bool m_active = false;
};

// Plays a list of sound files into a call, one after the other.
class WavePlayer {
public:
    virtual ~WavePlayer() = default;
    QStringList PlayList;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool Playing() const = 0;
    std::function<void()> Done;  // the list played to its end
    std::function<void(quint32 code, const QString& text)> Failed;
};

// Records a call's sound into a file.
class WaveRecorder {
public:
    virtual ~WaveRecorder() = default;
    QString FileName;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Recording() const = 0;
    std::function<void()> Done;  // the recording ended and its file is written
    // The attendant's step row the recording belongs to; 0 for one a script started.
    qint64 Tag = 0;
};

class TelephonyProvider {
public:
    virtual ~TelephonyProvider() = default;
    virtual std::vector<LineDeviceInfo> Devices() const = 0;
    virtual std::unique_ptr<TelephonyLine> NewLine() = 0;
    virtual std::unique_ptr<WavePlayer> NewPlayer() = 0;
    // A recorder on the wave-in device that serves the call.
    virtual std::unique_ptr<WaveRecorder> NewRecorder(TelephonyCall& call) = 0;
    // All three raise TelephonyError.
    virtual void Answer(TelephonyCall& call) = 0;
    virtual void Drop(TelephonyCall& call) = 0;
    virtual void BlindTransfer(TelephonyCall& call, const QString& destination, int countryCode) = 0;
};

}  // namespace zentra::devices
