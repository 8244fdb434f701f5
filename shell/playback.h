#pragma once
// The demo player: replays a recording file (".KREC", the lines the action recorder
// saved) by feeding its key and mouse lines to the component model's input, as posted
// messages to the focused control or to the control under the recorded point, never by
// moving the real pointer. A timer thread ticks every 50 ms; each tick runs on the main
// thread and plays one line. A "Message" line, and the line three before the end, pause
// the playback with a text the idle handler shows; the user's confirmation resumes it.
//
// The header line names the main window's size as "WIDTH=<w>,HEIGHT=<h>", as the recorder
// writes it (a header of three items without names gives the width and height as its
// second and third values). Every other line is "Exec," (click where the pointer is, after
// a pause), "Message,<text>", or an event line of five name=value items: message number,
// ParamL, ParamH, Time and hwnd (not 0: the point is in the active form's client area
// when that form stands apart from the main window).

#include "platform/ui/control.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace zentra {

class TDAppl;
class TThreadTimer;

// The reason a recording cannot be played (naming the line), or empty when it can.
QString RecordingFault(const QStringList& lines);

class TDemoPlayer {
public:
    explicit TDemoPlayer(TDAppl& appl);
    ~TDemoPlayer();

    // Loads the lines and starts the ticks (a running playback is stopped first), paused
    // on the message "Demo begins. Please be patient." until the user confirms it. A
    // damaged recording is refused: raises with the reason and plays nothing.
    void Start(const QStringList& lines);
    // Ends the playback: the ticks stop and the lines are released.
    void Stop();
    // Goes on after a paused message was confirmed.
    void Resume();
    bool Playing() const { return m_playing; }
    bool Paused() const;
    int LineIndex() const { return m_index; }

    // Plays the next line (the timer's tick; tests call it directly). Does nothing while
    // paused or not playing, or while the pause after an "Exec" line or a line's own time
    // has not passed.
    void Tick();
    // Milliseconds an "Exec" line waits before its click (2000; tests shorten it).
    int ExecPauseMs = 2000;
    // Whether the timer thread ticks (tests that step by hand switch it off).
    bool UseTimer = true;

private:
    void playLine(const QString& line);
    void playEvent(const QStringList& items);
    void pause(const QString& text);
    void clickAt(TMouseButton button, int clicks);
    void finish();

    TDAppl& m_appl;
    QStringList m_lines;
    int m_index = 0;
    bool m_playing = false;
    bool m_paused = false;
    qint64 m_holdUntil = 0;      // no line plays before this time (ms since the epoch)
    bool m_execPending = false;  // an "Exec" line waits for its click
    TRef<TWinControl> m_frame;   // the window the pointer's place is measured in
    TPoint m_pointer;            // the pointer's place in that window's client area
    std::unique_ptr<TThreadTimer> m_timer;
};

// Fills the application object's playback slots (start, stop, resume after a message) with
// a player that lives as long as those slots.
void RegisterDemoPlayback(TDAppl& appl);

}  // namespace zentra
