#include "core/macro_recorder.h"

#include "platform/ui/keys.h"

#include <utility>

namespace zentra {

namespace {

const char* messageName(quint32 message)
{
    static const char* const keys[] = {"KEYDOWN",  "KEYUP",   "CHAR",        "DEADCHAR", "SYSKEYDOWN",
                                       "SYSKEYUP", "SYSCHAR", "SYSDEADCHAR", "KEYLAST"};
    static const char* const mice[] = {"MOUSEMOVE",   "LBUTTONDOWN",   "LBUTTONUP",     "LBUTTONDBLCLK",
                                       "RBUTTONDOWN", "RBUTTONUP",     "RBUTTONDBLCLK", "MBUTTONDOWN",
                                       "MBUTTONUP",   "MBUTTONDBLCLK", "MOUSEWHEEL"};
    if (message >= 256 && message <= 264)
        return keys[message - 256];
    if (message >= 512 && message <= 522)
        return mice[message - 512];
    return "UnKnown";
}

// The mark a key of the keypad or of the main block's marks types (a US keyboard's,
// unshifted): such a key's code is no character of its own (the quote key's would be "Þ",
// the keypad's plus "k"), so its line carries the mark, as a letter key's carries its letter.
QChar markOfKey(qint64 code)
{
    switch (code) {
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT:
    case VK_OEM_MINUS: return u'-';
    case VK_DECIMAL:
    case VK_OEM_PERIOD: return u'.';
    case VK_DIVIDE:
    case VK_OEM_2: return u'/';
    case VK_OEM_1: return u';';
    case VK_OEM_PLUS: return u'=';
    case VK_OEM_COMMA: return u',';
    case VK_OEM_3: return u'`';
    case VK_OEM_4: return u'[';
    case VK_OEM_5: return u'\\';
    case VK_OEM_6: return u']';
    case VK_OEM_7: return u'\'';
    default: return QChar(char16_t(code));
    }
}

bool recorded(quint32 message)
{
    return (message >= 256 && message <= 264) || (message >= 512 && message <= 522);
}

}  // namespace

QString MacroEventLine(quint32 message, qint64 low, qint64 high)
{
    const QString name = QString::fromLatin1(messageName(message));
    const bool keyPress = message == 256 || message == 257;
    QString value = QString::number(low);
    if (keyPress) {
        // A key that types no visible character (Enter, Tab, Backspace) or that would cut
        // the line's items (Print Screen's code is the comma) is written as its code, at
        // least two digits: a line break in the file would split the event, and one digit
        // would be replayed as that digit typed.
        const QChar character = markOfKey(high);
        value = character.isPrint() && character != u',' ? QString(character)
                                                         : QStringLiteral("%1").arg(high, 2, 10, QChar(u'0'));
    }
    const bool leftButton = message == 513 || message == 514;
    return name + u'=' + QString::number(message) + QStringLiteral(",ParamL=") + value + QStringLiteral(",ParamH=")
           + QString::number(high) + QStringLiteral(",Time=2000,")
           + (leftButton ? QStringLiteral("hwnd=1111111111") : QStringLiteral("hwnd=0"));
}

void TMacroRecorder::Start(int width, int height)
{
    if (m_recording)
        return;
    m_recording = true;
    m_startTime = -1;
    m_lines = {QStringLiteral("WIDTH=%1,HEIGHT=%2").arg(width).arg(height)};
}

QStringList TMacroRecorder::Stop()
{
    m_recording = false;
    return std::exchange(m_lines, {});
}

void TMacroRecorder::RecordEvent(quint32 message, qint64 low, qint64 high, qint64 time)
{
    if (!m_recording || !recorded(message))
        return;
    if (m_startTime < 0)
        m_startTime = time;
    m_lines << MacroEventLine(message, low, high);
}

void TMacroRecorder::RecordMenuClick()
{
    if (m_recording)
        m_lines << QStringLiteral("Exec,");
}

}  // namespace zentra
