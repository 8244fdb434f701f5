// The line event bridge: every event a line raises becomes a line of the line's log and a
// "call OnX(...)" line of the application's script; the connected, digit and call-state
// events go on into the call attendant, and in the attendant's mode an offered call is
// answered once the script has heard of it.

#include "devices/tapi_engine.h"

#include "core/command_text.h"
#include "platform/base/exception.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

namespace zentra::devices {

namespace {

// The named events of the call states; hold pending transfer has none.
QString StateEvent(quint32 state)
{
    switch (state) {
    case kCallIdle: return QStringLiteral("OnIdle");
    case kCallOffering: return QStringLiteral("OnOffering");
    case kCallAccepted: return QStringLiteral("OnAccepted");
    case kCallDialtone: return QStringLiteral("OnDialtone");
    case kCallDialing: return QStringLiteral("OnDialing");
    case kCallRingback: return QStringLiteral("OnRingback");
    case kCallBusy: return QStringLiteral("OnBusy");
    case kCallSpecialInfo: return QStringLiteral("OnSpecialInfo");
    case kCallConnected: return QStringLiteral("OnConnected");
    case kCallProceeding: return QStringLiteral("OnProceeding");
    case kCallOnHold: return QStringLiteral("OnHold");
    case kCallConferenced: return QStringLiteral("OnConferenced");
    case kCallOnHoldPendConf: return QStringLiteral("OnHoldPendConf");
    case kCallDisconnected: return QStringLiteral("OnDisconnected");
    default: return {};
    }
}

// The events of a provider that are not call states but report as the state events do
// (those the bridge derives from `callState` itself).
bool IsStandardEvent(const QString& event)
{
    static const QStringList standard = {
        QStringLiteral("OnCallBegin"), QStringLiteral("OnCallDeallocate"), QStringLiteral("OnCallEnd"),
        QStringLiteral("OnCallerID"),  QStringLiteral("OnConnectedID"),    QStringLiteral("OnMediaMode"),
        QStringLiteral("OnNewCall"),   QStringLiteral("OnRedirectingID"),  QStringLiteral("OnRedirectionID"),
        QStringLiteral("OnSilence"),
    };
    return standard.contains(event);
}

}  // namespace

void TZHBTAPI::Deliver(std::function<void()> handler)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [this, handler = std::move(handler)]() mutable { Deliver(std::move(handler)); }, Qt::QueuedConnection);
        return;
    }
    m_pending.push_back(std::move(handler));
    if (m_delivering)
        return;
    m_delivering = true;
    while (!m_pending.empty()) {
        const std::function<void()> next = std::move(m_pending.front());
        m_pending.pop_front();
        try {
            next();
        } catch (const std::exception& fault) {
            if (m_host.logError)
                m_host.logError(fault);
        }
    }
    m_delivering = false;
}

void TZHBTAPI::BindLineEvents(int line)
{
    LineEvents& events = Lines[size_t(line)]->Events;
    events.callState = [this, line](TelephonyCall& call, quint32 state) {
        Deliver([this, line, call = &call, state] { callStateEvent(line, *call, state); });
    };
    events.digit = [this, line](TelephonyCall& call, QChar digit) {
        Deliver([this, line, call = &call, digit] {
            const QString d(digit);
            WriteLog(line, {QStringLiteral("line.OnDigit %1 (%2 digit =%3)")
                                .arg(LineNumbers[line])
                                .arg(Lines[size_t(line)]->Device())
                                .arg(d)});
            runProcedure(QStringLiteral("OnDigit"),
                         {LineHandle(line), callArgument(call), ScriptLiteral(d), QString::number(line)});
            AttendantDigit(line, *call, digit);
        });
    };
    events.event = [this, line](const QString& event, TelephonyCall* call) {
        Deliver([this, line, event, call] {
            if (IsStandardEvent(event))
                standardEvent(event, line, call);
            else if (event == QLatin1String("OnTone"))
                WriteLog(
                    line,
                    {QStringLiteral("line.OnTone %1 (%2)").arg(LineNumbers[line]).arg(Lines[size_t(line)]->Device())});
        });
    };
    events.reply = [this, line](quint32 requestId, quint32 replyCode) {
        Deliver([this, line, requestId, replyCode] {
            runProcedure(QStringLiteral("OnTapiReply"),
                         {LineHandle(line), QString::number(requestId), QString::number(replyCode)});
        });
    };
    // Three more of the standard log line, with their own arguments to the script.
    const auto stateLike = [this, line](const QString& event, const QStringList& values) {
        Deliver([this, line, event, values] {
            WriteLog(
                line,
                {QStringLiteral("line.%1 %2 (%3)").arg(event, LineNumbers[line]).arg(Lines[size_t(line)]->Device())});
            runProcedure(event, QStringList{LineHandle(line)} + values + QStringList{QString::number(line)});
        });
    };
    events.callInfo = [this, stateLike](TelephonyCall& call, quint32 info) {
        stateLike(QStringLiteral("OnCallInfo"), {callArgument(&call), QString::number(info)});
    };
    events.addressState = [stateLike](quint32 address, quint32 state) {
        stateLike(QStringLiteral("OnAddressState"), {QString::number(address), QString::number(state)});
    };
    events.deviceState = [stateLike](quint32 state, quint32 detail1, quint32 detail2) {
        stateLike(QStringLiteral("OnDeviceState"),
                  {QString::number(state), QString::number(detail1), QString::number(detail2)});
    };
    if (attendant()) {
        WavePlayer& player = *WaveOuts[size_t(line)];
        player.Done = [this, line] { Deliver([this, line] { PromptDone(line); }); };
        player.Failed = [this, line](quint32 code, const QString& text) {
            Deliver([this, line, code, text] { PromptError(line, code, text); });
        };
    }
}

void TZHBTAPI::callStateEvent(int line, TelephonyCall& call, quint32 state)
{
    WriteLog(line, {QStringLiteral("line.OnCallState CallState = ") + QString::number(state)});
    runProcedure(QStringLiteral("OnCallState"),
                 {LineHandle(line), callArgument(&call), QString::number(state), QString::number(line)});
    AttendantCallState(line, call, state);
    if (const QString event = StateEvent(state); !event.isEmpty())
        standardEvent(event, line, &call);
}

void TZHBTAPI::standardEvent(const QString& event, int line, TelephonyCall* call)
{
    WriteLog(line,
             {QStringLiteral("line.%1 %2 (%3)").arg(event, LineNumbers[line]).arg(Lines[size_t(line)]->Device())});
    runProcedure(event, {LineHandle(line), callArgument(call), QString::number(line)});
    if (!call)
        return;
    if (event == QLatin1String("OnConnected"))
        AttendantConnected(line, *call);
    else if (event == QLatin1String("OnOffering") && attendant())
        m_provider.Answer(*call);
}

void TZHBTAPI::ScriptTimerTick(int line)
{
    ScriptTimers[size_t(line)]->stop();
    WriteLog(line, {QStringLiteral("OnTimer")});
    runProcedure(QStringLiteral("OnTimer"),
                 {LineHandle(line), ScriptLiteral(CurrentNodes[line]), QString::number(line), CallRecords[line]});
}

void TZHBTAPI::MakeCallTimeout(int line)
{
    MakeCallTimers[size_t(line)]->stop();
    WriteLog(line, {QStringLiteral("OnMakeCallTimer")});
    runProcedure(QStringLiteral("OnMakeCallTimer"),
                 {LineHandle(line), callArgument(firstCall(line)), ScriptLiteral(CurrentNodes[line]),
                  QString::number(line), CallRecords[line]});
}

void TZHBTAPI::runProcedure(const QString& procedure, const QStringList& arguments)
{
    // The attendant's procedures are named by the node rows: only a plain name is called.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    if (!plainName.match(procedure).hasMatch()) {
        if (m_host.logError)
            m_host.logError(Exception(QStringLiteral("\"%1\" is no procedure name").arg(procedure.left(80))));
        return;
    }
    if (m_host.runScriptLine)
        m_host.runScriptLine(QStringLiteral("call ") + procedure + u'(' + arguments.join(u';') + u')');
}

QString TZHBTAPI::callArgument(TelephonyCall* call)
{
    return call ? CallHandle(*call) : QStringLiteral("0");
}

TelephonyCall* TZHBTAPI::firstCall(int line) const
{
    const std::vector<TelephonyCall*> calls = Lines[size_t(line)]->Calls();
    return calls.empty() ? nullptr : calls.front();
}

}  // namespace zentra::devices
