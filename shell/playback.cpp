/*
 * Checks a recording as a whole, then steps through it and turns its lines into posted input.
 * Start resets the state and pauses at once; after Resume, each Tick either waits, makes a delayed
 * click, ends the playback or hands one line to playLine. The position in m_index, the time in
 * m_holdUntil and the flag m_execPending carry the progress from tick to tick. Mouse lines also
 * leave their window and point in m_frame and m_pointer, where a later "Exec" line clicks. The
 * event code indexes items without checks because RecordingFault has already tested the lines.
 */
#include "shell/playback.h"

#include "application/appl.h"
#include "builtins/builtin_ports.h"
#include "core/context/thread_timer.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"

#include <QDateTime>
#include <QSize>

namespace zentra {

namespace {

constexpr int kTickMs = 50;

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The value of a "name=value" item; a value that is not a number reads as 0.
qint64 itemValue(const QString& item)
{
    const int eq = item.indexOf(u'=');
    // Only what follows the first "=" counts: "ParamL=13" gives 13, while "ParamL=a" and an item
    // without "=" both give 0.
    return eq < 0 ? 0 : item.mid(eq + 1).trimmed().toLongLong();
}

QString itemText(const QString& item)
{
    const int eq = item.indexOf(u'=');
    // Not trimmed, unlike itemValue, so a recorded space is still a text of one character for
    // playEvent.
    return eq < 0 ? QString() : item.mid(eq + 1);
}

QString lineKind(const QString& line)
{
    return line.section(u',', 0, 0);
}

bool isEventLine(const QStringList& items)
{
    // Items past the fifth are allowed and not looked at; the first five are what playEvent and
    // playLine read by index.
    if (items.size() < 5)
        return false;
    for (int i = 0; i < 5; ++i)
        if (!items.at(i).contains(u'='))
            return false;
    return true;
}

// The window size the header names: by the names WIDTH and HEIGHT, else the second and
// third items.
QSize headerSize(const QString& header)
{
    const QStringList items = header.split(u',');
    int width = 0, height = 0;
    for (const QString& item : items) {
        const QString name = item.section(u'=', 0, 0).trimmed();
        if (name.compare(QLatin1String("WIDTH"), Qt::CaseInsensitive) == 0)
            width = int(itemValue(item));
        else if (name.compare(QLatin1String("HEIGHT"), Qt::CaseInsensitive) == 0)
            height = int(itemValue(item));
    }
    // One missing size is enough to read both by position: "A=1,B=800,C=600" gives 800 by 600.
    // Here too the numbers must follow an "=".
    if ((width <= 0 || height <= 0) && items.size() >= 3) {
        width = int(itemValue(items.at(1)));
        height = int(itemValue(items.at(2)));
    }
    return {width, height};
}

bool isAncestor(const TControl* ancestor, const TControl* control)
{
    for (const TControl* c = control; c; c = c->Parent())
        if (c == ancestor)
            return true;
    return false;
}

// The innermost showing control at `p` (client coordinates of `parent`), with `p` turned
// into that control's client coordinates.
TControl* controlAt(TWinControl* parent, TPoint& p)
{
    const TRect insets = parent->NonClientInsets();
    // Goes from the last child to the first, so where two overlap the later one gets the point.
    for (int i = parent->ControlCount() - 1; i >= 0; --i) {
        TControl* child = parent->Controls(i);
        if (!child->Visible())
            continue;
        const TRect r = child->BoundsRect();
        const int x = p.X - r.Left - insets.Left, y = p.Y - r.Top - insets.Top;
        if (x < 0 || y < 0 || x >= r.Width() || y >= r.Height())
            continue;
        // With no insets, a child at left 100, top 50 turns the point (130, 60) into (30, 10)
        // before the search goes deeper.
        p = {x, y};
        if (auto* win = dynamic_cast<TWinControl*>(child))
            return controlAt(win, p);
        return child;
    }
    return parent;
}

}  // namespace

QString RecordingFault(const QStringList& lines)
{
    if (lines.isEmpty())
        return QStringLiteral("the recording is empty");
    const QSize size = headerSize(lines.first());
    if (size.width() <= 0 || size.height() <= 0)
        return QStringLiteral("line 1 does not give the window's width and height (\"%1\")")
            .arg(lines.first().left(60));
    for (int i = 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QString kind = lineKind(line);
        // An empty line passes only at the very end, and Tick finishes before it would play that
        // line.
        if (kind == u"Exec" || kind == u"Message" || (line.isEmpty() && i == lines.size() - 1))
            continue;
        if (!isEventLine(line.split(u',')))
            return QStringLiteral("line %1 is not an event of five name=value items (\"%2\")")
                .arg(i + 1)
                .arg(line.left(60));
    }
    return {};
}

TDemoPlayer::TDemoPlayer(TDAppl& appl) : m_appl(appl) {}

TDemoPlayer::~TDemoPlayer()
{
    Stop();
}

bool TDemoPlayer::Paused() const
{
    return m_paused;
}

void TDemoPlayer::Start(const QStringList& lines)
{
    // Checked before Stop, so a refused recording leaves a playback that is already running as it
    // was.
    const QString fault = RecordingFault(lines);
    if (!fault.isEmpty())
        throw Exception(QStringLiteral("The recording cannot be played: %1").arg(fault));
    Stop();
    m_lines = lines;
    m_index = 0;
    m_playing = true;
    m_paused = false;
    m_execPending = false;
    m_holdUntil = 0;
    m_frame = Application()->MainForm();
    m_pointer = {};
    if (UseTimer)
        m_timer = std::make_unique<TThreadTimer>(false, true, kTickMs, [this](TThreadTimer&) { Tick(); });
    // The user confirms the start; the first line plays after that.
    pause(QStringLiteral("Demo begins. Please be patient."));
}

void TDemoPlayer::Stop()
{
    m_playing = false;
    m_paused = false;
    m_lines.clear();
    // Never freed from within its own tick: that tick only ends it (finish()).
    m_timer.reset();
}

void TDemoPlayer::Resume()
{
    // Stop clears m_paused, so a confirmation that arrives after it does nothing.
    if (!m_paused)
        return;
    m_paused = false;
    if (m_timer)
        m_timer->Resume();
}

void TDemoPlayer::pause(const QString& text)
{
    m_paused = true;
    if (m_timer)
        m_timer->Suspend();
    m_appl.SetPendingUserMessage(text);
}

void TDemoPlayer::finish()
{
    m_playing = false;
    m_lines.clear();
    // This runs inside the timer's own tick, so the timer is only told to end; the object stays
    // until the next Start or Stop resets it.
    if (m_timer)
        m_timer->Terminate();
}

void TDemoPlayer::Tick()
{
    if (!m_playing || m_paused || now() < m_holdUntil)
        return;
    if (m_execPending) {
        // The click of an "Exec" line, after its pause.
        m_execPending = false;
        clickAt(mbLeft, 1);
        ++m_index;
        return;
    }
    // The last line is never played. With 10 lines, index 7 gives way to the closing message
    // unless it is an "Exec" or "Message" line, index 8 plays after the confirmation, and index 9
    // ends the playback.
    if (m_index >= m_lines.size() - 1) {
        finish();
        return;
    }
    const QString line = m_lines.at(m_index);
    if (m_appl.MainContext
        && GetAppParam(m_appl.MainContext->Application, QStringLiteral("OV_DEBUGDEMOPLAYBACK")) == u"TRUE")
        m_appl.WriteTrace(QStringLiteral("off=%1 count=%2 msg=%3").arg(m_index).arg(m_lines.size()).arg(line));
    playLine(line);
}

void TDemoPlayer::playLine(const QString& line)
{
    if (m_index == 0) {
        const QSize size = headerSize(line);
        TCustomForm* main = Application()->MainForm();
        // Recorded points fit only a window of the recorded size. A window that already has it
        // keeps its position; otherwise it also moves to 0, 0.
        if (main && (main->Width() != size.width() || main->Height() != size.height()))
            main->SetBounds(0, 0, size.width(), size.height());
        ++m_index;
        return;
    }
    const QString kind = lineKind(line);
    if (kind == u"Exec") {
        // m_index stays on this line; Tick advances it once the click is made.
        m_execPending = true;
        m_holdUntil = now() + ExecPauseMs;
        return;
    }
    if (kind == u"Message") {
        ++m_index;
        pause(line.mid(8));
        return;
    }
    if (m_index == m_lines.size() - 3) {
        ++m_index;
        pause(QStringLiteral("Thank you for watching the Demo."));
        return;
    }
    const QStringList items = line.split(u',');
    playEvent(items);
    ++m_index;
    // The line's time is divided down to milliseconds and delays the line after it: 1500000 holds
    // for 1500 ms, and anything below 1000 for none.
    m_holdUntil = now() + itemValue(items.at(3)) / 1000;
}

void TDemoPlayer::playEvent(const QStringList& items)
{
    const qint64 message = itemValue(items.at(0));
    const QString paramL = itemText(items.at(1));
    const qint64 v = itemValue(items.at(1)), u = itemValue(items.at(2)), h = itemValue(items.at(4));
    if (message == 256 || message == 257) {
        TAppMessage m;
        m.Target = Screen()->ActiveControl();
        if (!m.Target)
            return;
        // "ParamL=a" is typed as a character, while a longer text such as "ParamL=13" is sent as
        // key code 13, down and up separately.
        if (paramL.size() == 1) {
            // A key's character is typed once, when the key is let go.
            if (message == 256)
                return;
            m.Kind = TAppMessageKind::Char;
            m.Char = paramL.at(0);
        } else {
            m.Kind = message == 256 ? TAppMessageKind::KeyDown : TAppMessageKind::KeyUp;
            m.Key = quint16(v);
        }
        PostInput(m);
        return;
    }
    if (message >= 512 && message <= 522) {
        TCustomForm* main = Application()->MainForm();
        TWinControl* frame = main;
        TCustomForm* active = Screen()->ActiveForm();
        if (h != 0 && active && !isAncestor(main, active))
            frame = active;
        m_frame = frame;
        m_pointer = {int(v), int(u)};
        // A click posts both press and release, so the other numbers in the range only update the
        // remembered window and point.
        if (message == 513)
            clickAt(mbLeft, 1);
        else if (message == 516)
            clickAt(mbRight, 1);
        else if (message == 515)
            clickAt(mbLeft, 2);
        return;
    }
    m_appl.WriteTrace(QStringLiteral("Demo playback: message %1 is not played").arg(message));
}

void TDemoPlayer::clickAt(TMouseButton button, int clicks)
{
    if (!m_frame)
        return;
    // Works on a copy, because controlAt rewrites the point and m_pointer must stay in the frame's
    // coordinates for a later "Exec" click.
    TPoint p = m_pointer;
    TControl* target = controlAt(m_frame.get(), p);
    for (int i = 0; i < clicks && target; ++i)
        for (const TAppMessageKind kind : {TAppMessageKind::MouseDown, TAppMessageKind::MouseUp}) {
            TAppMessage m;
            m.Kind = kind;
            m.Button = button;
            m.Target = target;
            m.X = p.X;
            m.Y = p.Y;
            m.Shift = kind == TAppMessageKind::MouseDown ? ShiftBit(button == mbLeft ? ssLeft : ssRight) : 0;
            PostInput(m);
        }
    // A double click thus posts five messages: down, up, down, up, then the double click itself.
    if (clicks == 2 && target) {
        TAppMessage m;
        m.Kind = TAppMessageKind::MouseDblClick;
        m.Button = button;
        m.Target = target;
        m.X = p.X;
        m.Y = p.Y;
        PostInput(m);
    }
}

void RegisterDemoPlayback(TDAppl& appl)
{
    // The three slots share this one player, so stop and resume act on the playback that start
    // began.
    auto player = std::make_shared<TDemoPlayer>(appl);
    BuiltinPorts& ports = appl.State<BuiltinPorts>();
    ports.StartDemoPlayback = [player](const QStringList& lines) { player->Start(lines); };
    ports.StopDemoPlayback = [player] { player->Stop(); };
    appl.Services.ResumeDemoPlayback = [player] { player->Resume(); };
}

}  // namespace zentra
