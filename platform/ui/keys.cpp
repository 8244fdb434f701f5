/*
 * Packs a key and its modifiers into one 16-bit shortcut and turns shortcuts into text and back.
 * The key's code sits in the low byte with the modifier flags above it. Both text directions use
 * keyName as their only table of key names, so a key added there can be written and read alike.
 */
#include "platform/ui/keys.h"

#include <QStringList>

namespace zentra {

// Masking the key keeps it out of the flag bits, and mouse button bits in the shift state are
// ignored. Ctrl with S (0x53) gives 0x4053.
TShortCut ShortCut(quint16 key, TShiftState shift)
{
    TShortCut s = key & 0xFF;
    if (shift & ShiftBit(ssShift))
        s |= scShift;
    if (shift & ShiftBit(ssCtrl))
        s |= scCtrl;
    if (shift & ShiftBit(ssAlt))
        s |= scAlt;
    return s;
}

// Empty for a key without a name. Digits and capital letters have their character codes as key
// codes; 0x74 gives F5 and the last one, 0x87, gives F24.
static QString keyName(quint16 key)
{
    switch (key) {
    case VK_BACK: return QStringLiteral("BkSp");
    case VK_TAB: return QStringLiteral("Tab");
    case VK_RETURN: return QStringLiteral("Enter");
    case VK_ESCAPE: return QStringLiteral("Esc");
    case VK_SPACE: return QStringLiteral("Space");
    case VK_PRIOR: return QStringLiteral("PgUp");
    case VK_NEXT: return QStringLiteral("PgDn");
    case VK_END: return QStringLiteral("End");
    case VK_HOME: return QStringLiteral("Home");
    case VK_LEFT: return QStringLiteral("Left");
    case VK_UP: return QStringLiteral("Up");
    case VK_RIGHT: return QStringLiteral("Right");
    case VK_DOWN: return QStringLiteral("Down");
    case VK_INSERT: return QStringLiteral("Ins");
    case VK_DELETE: return QStringLiteral("Del");
    default: break;
    }
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return QString(QChar(key));
    if (key >= VK_F1 && key <= 0x87)
        return QStringLiteral("F%1").arg(key - VK_F1 + 1);
    return QString();
}

QString ShortCutToText(TShortCut s)
{
    // Modifiers alone make no text: without a key name the result is empty.
    QString name = keyName(s & 0xFF);
    if (name.isEmpty())
        return QString();
    QString prefix;
    if (s & scShift)
        prefix += QStringLiteral("Shift+");
    if (s & scCtrl)
        prefix += QStringLiteral("Ctrl+");
    if (s & scAlt)
        prefix += QStringLiteral("Alt+");
    return prefix + name;
}

TShortCut TextToShortCut(const QString& text)
{
    QStringList parts = text.trimmed().split(u'+');
    if (parts.isEmpty())
        return 0;
    QString keyText = parts.takeLast().trimmed();
    if (keyText.isEmpty() && text.endsWith(u'+'))
        keyText = QStringLiteral("+");
    TShortCut mods = 0;
    // Modifiers may come in any order and case, and a repeated one changes nothing, but one
    // unknown word rejects the whole text.
    for (const QString& p : parts) {
        QString m = p.trimmed();
        if (m.compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0)
            mods |= scShift;
        else if (m.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0)
            mods |= scCtrl;
        else if (m.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0)
            mods |= scAlt;
        else
            return 0;
    }
    // The lowest code with a matching name wins; "ctrl+f5" stops at 0x74 and gives 0x4074.
    for (int key = 1; key < 256; ++key)
        if (keyName(quint16(key)).compare(keyText, Qt::CaseInsensitive) == 0)
            return TShortCut(mods | key);
    return 0;
}

}  // namespace zentra
