/*
 * Shows a telephone window that places a simulated call on the engine's first line and follows it
 * through the attendant's nodes. The buttons act on the simulated provider, while a timer polls
 * the engine for the call's state and reads its recorded steps from the database. The window keeps
 * the call's handle rather than a pointer and looks the call up anew at every use. The script
 * command at the end starts the engine when needed, checks that it suits the window, and opens or
 * reuses the window.
 */
#include "devices/call_simulator.h"

#include "devices/simulated_telephony.h"
#include "platform/ui/window_placement.h"
#include "script/builtin_signature.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/service_queries.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zentra::devices {

namespace {

// A QPointer turns null when its window is destroyed, so Find does not return a window that was
// closed and deleted.
QPointer<CallSimulatorWindow> g_open;
const QString kKeys = QStringLiteral("123456789*0#");

}  // namespace

CallSimulatorWindow::CallSimulatorWindow(std::shared_ptr<TelephonyEngineSlot> slot, TZThread* session, QWidget* parent)
    : QWidget(parent, Qt::Window), m_slot(std::move(slot)), m_session(session)
{
    setObjectName(QStringLiteral("CallSimulator"));
    // Closing destroys the window, and with that its destructor hangs up a call still in progress.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Simulated telephone"));
    m_caller = new QLineEdit(QStringLiteral("2101234567"));
    m_caller->setObjectName(QStringLiteral("caller"));
    m_call = new QPushButton(QStringLiteral("Call the attendant"));
    m_call->setObjectName(QStringLiteral("call"));
    m_hangUp = new QPushButton(QStringLiteral("Hang up"));
    m_hangUp->setObjectName(QStringLiteral("hangup"));
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_status->setMinimumWidth(320);
    m_steps = new QListWidget;
    m_steps->setObjectName(QStringLiteral("steps"));

    auto* pad = new QGridLayout;
    // The keys fill rows of three in the order of kKeys: '0' has index 10, so it lands in row 3,
    // column 1, under the 8.
    for (int i = 0; i < kKeys.size(); ++i) {
        const QChar key = kKeys[i];
        auto* button = new QPushButton(QString(key));
        // Key looks the button up by this name, so the two must build it the same way.
        button->setObjectName(QStringLiteral("key") + key);
        button->setFixedSize(56, 40);
        connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
        pad->addWidget(button, i / 3, i % 3);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Calling from")));
    top->addWidget(m_caller, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_call);
    layout->addWidget(m_status);
    layout->addLayout(pad);
    layout->addWidget(m_hangUp);
    layout->addWidget(new QLabel(QStringLiteral("Steps of the call")));
    layout->addWidget(m_steps, 1);

    connect(m_call, &QPushButton::clicked, this, &CallSimulatorWindow::dial);
    connect(m_hangUp, &QPushButton::clicked, this, &CallSimulatorWindow::hangUp);
    m_refresh = new QTimer(this);
    // Ten looks a second; refresh counts its database reads in these ticks.
    m_refresh->setInterval(100);
    connect(m_refresh, &QTimer::timeout, this, &CallSimulatorWindow::refresh);
    m_refresh->start();
    g_open = this;
    refresh();
}

CallSimulatorWindow::~CallSimulatorWindow()
{
    // A caller who puts the telephone away hangs up.
    if (TelephonyCall* active = call(); active && !(active->state & (kCallDisconnected | kCallIdle)))
        lines().HangUp(*active);
}

CallSimulatorWindow* CallSimulatorWindow::Find()
{
    return g_open;
}

QPushButton* CallSimulatorWindow::Key(QChar key) const
{
    return findChild<QPushButton*>(QStringLiteral("key") + key);
}

// The static_cast checks nothing itself. It relies on OpenCallSimulator having confirmed a
// SimulatedTelephony provider before it creates the window, so other code that opens one must do
// the same.
SimulatedTelephony& CallSimulatorWindow::lines() const
{
    return static_cast<SimulatedTelephony&>(*m_slot->provider);
}

// Searches the first line's calls for the kept handle. Null means no call was made, the engine is
// gone or has no lines, or the line no longer lists the call, so callers must test the result.
TelephonyCall* CallSimulatorWindow::call() const
{
    if (!m_handle || !m_slot->engine || m_slot->engine->LineCount() == 0)
        return nullptr;
    for (TelephonyCall* c : m_slot->engine->Lines.front()->Calls())
        if (c->handle == m_handle)
            return c;
    return nullptr;
}

void CallSimulatorWindow::dial()
{
    // The states are bit flags: a call counts as over once either the disconnected or the idle bit
    // is set.
    if (TelephonyCall* active = call(); active && !(active->state & (kCallDisconnected | kCallIdle)))
        return;  // one call at a time
    TZHBTAPI& engine = *m_slot->engine;
    TelephonyCall* offered = lines().Offer(engine.DeviceIds.front(), m_caller->text().trimmed());
    // Zero stands for no call, so when nothing is offered the status goes back to waiting. The old
    // record and its steps are cleared so that they are not taken for the new call's.
    m_handle = offered ? offered->handle : 0;
    m_record.clear();
    m_steps->clear();
    refresh();
}

void CallSimulatorWindow::press(QChar key)
{
    if (TelephonyCall* active = call())
        lines().PressKey(*active, key);
    refresh();
}

void CallSimulatorWindow::hangUp()
{
    if (TelephonyCall* active = call(); active && !(active->state & (kCallDisconnected | kCallIdle)))
        lines().HangUp(*active);
    refresh();
}

// Rebuilds the status from the engine's present state, then decides whether the step list needs
// reading. It runs on the timer and directly after each button action, so the window answers
// without waiting for a tick.
void CallSimulatorWindow::refresh()
{
    if (!m_slot->engine || m_slot->engine->LineCount() == 0)
        return;
    TZHBTAPI& engine = *m_slot->engine;
    TelephonyCall* active = call();
    const bool talking = active && (active->state & kCallConnected);
    // Taken only once digits are monitored: the attendant sets that after it has settled the
    // call's record, and until then CallRecords may still name the previous call. It is kept after
    // the hang-up so that the last steps can still be read.
    if (talking && active->digitsMonitored && !engine.CallRecords.front().isEmpty())
        m_record = engine.CallRecords.front();
    QString status;
    if (!active || (active->state & (kCallDisconnected | kCallIdle))) {
        // The handle outlives its call, which tells an ended call from a telephone not yet used.
        status = m_handle ? QStringLiteral("The call has ended.")
                          : QStringLiteral("Line %1 waits for a call.").arg(engine.LineNumbers.front());
    } else if (!talking) {
        status = QStringLiteral("Ringing…");
    } else if (!active->digitsMonitored) {
        // Keys pressed before the attendant listens are lost, as on a real line.
        status = QStringLiteral("Connected; the attendant is taking the call…");
    } else {
        status = QStringLiteral("The attendant is at %1").arg(engine.CurrentNodes.front());
        if (engine.WaveOuts.front()->Playing())
            status += QStringLiteral(", playing %1").arg(engine.WaveOuts.front()->PlayList.join(QStringLiteral(", ")));
        else if (engine.WaveIns.front() && engine.WaveIns.front()->Recording())
            status += QStringLiteral(", recording your message");
        else
            status += QStringLiteral(", waiting for a key");
        status += u'.';
    }
    m_status->setText(status);
    // Calling is blocked while a call is connected or still being offered, and possible again once
    // it has ended.
    m_call->setEnabled(!talking && !(active && active->state == kCallOffering));
    if (m_record.isEmpty() || !m_session)
        return;
    // The attendant writes a step as the call moves on (a key, a recording played or
    // kept, the hang-up), and each of those shows in the status: the steps are read when
    // it changes, then once a second while the call goes on or its steps still come in,
    // never at every look at the line.
    const QString look = m_record + u'\n' + status;
    // The record is part of the comparison, so a new call counts as a change even under an equal
    // status text. Without a change the counter decides: 0 means reading has stopped, while 10
    // lets nine looks pass and reads on the tenth, about a second later.
    const bool moved = look != m_stepsLook;
    if (moved)
        m_stepsLook = look;
    else if (m_rereadIn == 0 || --m_rereadIn > 0)
        return;
    QStringList steps;
    try {
        for (const ServiceRow& row : QueryRows(m_session,
                                               QStringLiteral("SELECT S.AUTOATT_REC_STEP, T.CODE, S.KEY1, S.WAVF "
                                                              "FROM AUTOATT_REC_STEP S LEFT JOIN ORVO_OPER_TREE T "
                                                              "ON (T.ORVO_OPER_TREE = S.NODE1) WHERE (S.AUTOATT_REC "
                                                              "= :REC) ORDER BY S.AUTOATT_REC_STEP"),
                                               {m_record}))
            steps << QStringLiteral("%1  key %2  %3")
                         .arg(row.value(QStringLiteral("CODE")), row.value(QStringLiteral("KEY1")),
                              row.value(QStringLiteral("WAVF")))
                         .trimmed();
    } catch (const Exception&) {
        // An emptied look differs from the next one, which makes that look count as moved and read
        // again at once.
        m_stepsLook.clear();  // the steps show again at the next look
        return;
    }
    QStringList shown;
    for (int i = 0; i < m_steps->count(); ++i)
        shown << m_steps->item(i)->text();
    // The list is refilled only when its texts differ, so the user's scroll position and selection
    // survive a reading that brings nothing new.
    const bool changed = steps != shown;
    if (changed) {
        m_steps->clear();
        m_steps->addItems(steps);
    }
    // After the hang-up the changed status causes one reading and sets the counter to 10. If the
    // reading a second later finds nothing new, the counter drops to 0 and the queries end until
    // the status or the record changes.
    m_rereadIn = moved || changed || talking ? 10 : 0;
}

// The command holds a share of the slot, as does the window, so the slot lives as long as either.
// The engine is started before the provider, mode and line count are checked, because those checks
// look at a running engine.
void RegisterCallSimulator(ScriptEngine& engine, std::shared_ptr<TelephonyEngineSlot> slot)
{
    engine.commands().add(
        QStringLiteral("OpenCallSimulator"), Signature{}.Optional({ArgKind::Text}), [slot](CommandCall& call) {
            if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
                throw EScriptError(QStringLiteral("OpenCallSimulator needs a screen: the telephone opens on a client"));
            TelephonyEngineSlot& s = *slot;
            // An engine already running is left in its own mode, which is why the mode is still
            // checked below.
            if (!s.engine)
                StartTelephonyEngine(s, QStringLiteral("AutoAttendant"), call.engine, call.session);
            if (!std::dynamic_pointer_cast<SimulatedTelephony>(s.provider))
                throw EScriptError(QStringLiteral("The telephone lines are real: call the attendant by telephone"));
            if (s.engine->Mode != QLatin1String("AutoAttendant"))
                throw EScriptError(
                    QStringLiteral("The telephone calls the call attendant, but the lines run in the mode \"%1\"")
                        .arg(s.engine->Mode));
            if (s.engine->LineCount() == 0)
                throw EScriptError(
                    QStringLiteral("The call attendant has no line: LINES_TREE_SETUP.INI in the RESOURCES folder "
                                   "names none"));
            CallSimulatorWindow* window = CallSimulatorWindow::Find();
            if (!window) {
                // The window keeps this session pointer for its step queries, so the session has
                // to outlive the window, not just this command.
                const TelephonyHost host = s.wiring.host(call.session);
                window = new CallSimulatorWindow(slot, host.session, QApplication::activeWindow());
            }
            // An empty argument leaves the box as it is: the preset number in a new window, or
            // whatever was last entered in one already open.
            if (!call.args.at(0).isEmpty())
                window->Caller()->setText(call.args.at(0));
            ShowToolWindow(window);
        });
}

}  // namespace zentra::devices
