#pragma once
// The application's action recorder: while it records, the message hook hands it every
// key and mouse message (as window message words) and the menu click dispatcher an "Exec,"
// line before the command it runs; the recording built-in saves the lines as a recording
// file that the demo player replays. Main thread only.

#include <QString>
#include <QStringList>

namespace zentra {

// One recorded event as its line: name "=" number ",ParamL=" value ",ParamH=" high
// ",Time=2000," and "hwnd=1111111111" for left-button presses and releases, else
// "hwnd=0". For key-down and key-up the value is the character of the key code (the
// high parameter); otherwise the low parameter as a number. Mouse parameters are the
// cursor position in the main window's client coordinates.
QString MacroEventLine(quint32 message, qint64 low, qint64 high);

class TMacroRecorder {
public:
    bool Recording() const { return m_recording; }
    // Starts a new recording whose first line is "WIDTH=<width>,HEIGHT=<height>" (the main
    // window's size); nothing while one runs.
    void Start(int width, int height);
    // Ends the recording and hands over its lines; none when nothing was recorded.
    QStringList Stop();
    // A key (256 to 264) or mouse (512 to 522) message; other numbers are not recorded.
    void RecordEvent(quint32 message, qint64 low, qint64 high, qint64 time);
    // The line a menu click adds before its command runs (the player clicks again there).
    void RecordMenuClick();
    const QStringList& Lines() const { return m_lines; }
    qint64 StartTime() const { return m_startTime; }

private:
    bool m_recording = false;
    QStringList m_lines;
    qint64 m_startTime = -1;
};

}  // namespace zentra
