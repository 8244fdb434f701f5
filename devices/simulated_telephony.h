#pragma once
// A telephony provider with no telephone behind it: line devices from a configuration,
// calls that tests and the demo make come in, connect, press keys and hang up, a record of
// every call a script made, dropped or transferred, players that finish their list after
// a virtual duration per file, and recorders that write a short silent RIFF WAV file.

#include "devices/telephony_provider.h"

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
    void Drop(TelephonyCall& call) override;
    void BlindTransfer(TelephonyCall& call, const QString& destination, int countryCode) override;

    // --- What a caller does ---
    // A call from `caller` offered on the open line of `device`; null when none is open.
    TelephonyCall* Offer(int device, const QString& caller);
    void SetState(TelephonyCall& call, quint32 state);
    void PressKey(TelephonyCall& call, QChar digit);
    void HangUp(TelephonyCall& call) { SetState(call, kCallDisconnected); }

    // "open <device>", "close <device>", "make <device> <number>", "drop <handle>",
    // "transfer <handle> <destination>", in the order they happened.
    QStringList Actions;
    // Devices whose opening fails, with the code it fails with.
    std::map<int, quint32> FailingDevices;
    // How long a player takes per file of its list, in milliseconds of the event loop.
    int PlayMillisecondsPerFile = 10;

private:
    class Line;
    friend class Line;
    std::vector<LineDeviceInfo> m_devices;
    std::vector<Line*> m_open;
    quint32 m_nextHandle = 0x10001;
    quint32 m_nextCallId = 1;
};

// A silent mono 8 kHz 16-bit RIFF WAV file of `milliseconds`; false when it cannot be
// written.
bool WriteSilentWave(const QString& path, int milliseconds);

}  // namespace zentra::devices
