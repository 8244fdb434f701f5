#pragma once
// A telephone to call the call attendant with, where the lines are simulated: the demo's
// and a developer's way to hear the node tree work without a telephone line. Its window
// calls the attendant's first line from the number typed, presses the keys clicked and
// hangs up; it shows what the attendant is doing (the node, a prompt playing, the
// caller's message being recorded) and the call's steps as AUTOATT_REC_STEP holds them.
// The built-in "OpenCallSimulator" opens it, starting the engine in the "AutoAttendant"
// mode first when no script has started it.

#include "devices/telephony_builtins.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace zentra {
class ScriptEngine;
class TZThread;
}  // namespace zentra

namespace zentra::devices {

class SimulatedTelephony;

class CallSimulatorWindow final : public QWidget {
public:
    // `session`: where the call's steps are read.
    CallSimulatorWindow(std::shared_ptr<TelephonyEngineSlot> slot, TZThread* session, QWidget* parent = nullptr);
    ~CallSimulatorWindow() override;

    QLineEdit* Caller() const { return m_caller; }
    QPushButton* CallButton() const { return m_call; }
    QPushButton* HangUpButton() const { return m_hangUp; }
    // The key of "0"-"9", "*" or "#".
    QPushButton* Key(QChar key) const;
    QLabel* Status() const { return m_status; }
    QListWidget* Steps() const { return m_steps; }

    // The window of the engine's simulator, when one is open.
    static CallSimulatorWindow* Find();

private:
    SimulatedTelephony& lines() const;
    TelephonyCall* call() const;  // the call this window made, while its line holds it
    void dial();
    void press(QChar key);
    void hangUp();
    void refresh();

    std::shared_ptr<TelephonyEngineSlot> m_slot;
    TZThread* m_session;
    quint32 m_handle = 0;  // the call's handle on the line
    QString m_record;      // its AUTOATT_REC row
    QString m_stepsLook;   // the record and status the steps were last read for
    int m_rereadIn = 0;    // looks at the line until the steps are read once more
    QLineEdit* m_caller = nullptr;
    QPushButton *m_call = nullptr, *m_hangUp = nullptr;
    QLabel* m_status = nullptr;
    QListWidget* m_steps = nullptr;
    QTimer* m_refresh = nullptr;
};

// Registers "OpenCallSimulator" (optional: the caller's number) on the engine's slot.
void RegisterCallSimulator(ScriptEngine& engine, std::shared_ptr<TelephonyEngineSlot> slot);

}  // namespace zentra::devices
