#pragma once
// A telephony provider with no telephone behind it: line devices from a configuration,
// calls that tests and the demo make come in, connect, press keys and hang up (reported at
// once), the outcome of the engine's requests (dial, answer, drop, transfer) reported
// from the event loop as a switch does, a record of
// every call a script made, dropped or transferred, players that finish their list after
// a virtual duration per file, and recorders that write a short silent RIFF WAV file.

#include "devices/telephony_provider.h"

#include <QObject>

#include <map>

namespace zentra::devices {

class SimulatedTelephony final : public TelephonyProvider {
public:
    explicit SimulatedTelephony(std::vector<LineDeviceInfo> devices);
    // Devices 0 … count − 1, "Simulated line n" with the voice and data modes.
    static std::vector<LineDeviceInfo> DefaultDevices(int count);

    std::vector<LineDeviceInfo> Devices() const override { return m_devices; }
    std::unique_ptr<TelephonyLine> NewLine() override;
    std::unique_ptr<WavePlayer> NewPlayer() override;
    std::unique_ptr<WaveRecorder> NewRecorder(TelephonyCall& call) override;
    void Answer(TelephonyCall& call) override;
    void Drop(TelephonyCall& call) override;
    void BlindTransfer(TelephonyCall& call, const QString& destination, int countryCode) override;

    // --- What a caller does ---
    // A call from `caller` offered on the open line of `device`; null when none is open.
    TelephonyCall* Offer(int device, const QString& caller);
    // Reported at once, as what a caller does is.
    void SetState(TelephonyCall& call, quint32 state);
    // Reported only while the call's keys are monitored.
    void PressKey(TelephonyCall& call, QChar digit);
    void HangUp(TelephonyCall& call) { SetState(call, kCallDisconnected); }

    // "open <device>", "close <device>", "make <device> <number>", "answer <handle>",
    // "drop <handle>", "transfer <handle> <destination>", in the order they happened.
    QStringList Actions;
    // Devices whose opening fails, with the code it fails with.
    std::map<int, quint32> FailingDevices;
    // How long a player takes per file of its list, in milliseconds of the event loop.
    int PlayMillisecondsPerFile = 10;

private:
    // A request's outcome: the call takes the state now and reports it from the event
    // loop, as a telephone switch answers after the request has returned.
    void reply(TelephonyCall& call, quint32 state);

    class Line;
    friend class Line;
    std::vector<LineDeviceInfo> m_devices;
    std::vector<Line*> m_open;
    quint32 m_nextHandle = 0x10001;
    quint32 m_nextCallId = 1;
    QObject m_replies;  // ends the replies still pending with the provider
};

// A silent mono 8 kHz 16-bit RIFF WAV file of `milliseconds`; false when it cannot be
// written.
bool WriteSilentWave(const QString& path, int milliseconds);
// The same with a sine tone of `hertz`: the prompts of the demo and of tests, where no
// speech synthesiser is installed.
bool WriteToneWave(const QString& path, int milliseconds, int hertz);

}  // namespace zentra::devices
