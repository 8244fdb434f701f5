#include "script/colour_names.h"

#include "platform/format/number_text.h"

namespace zentra {

namespace {

struct Named {
    const char* name;
    qint64 value;
};

constexpr qint64 kSystem = -16777216;  // 0xFF000000 as a 32-bit signed value

constexpr Named kColours[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clScrollBar", kSystem + 0}, {"clBackground", kSystem + 1}, {"clActiveCaption", kSystem + 2},
    {"clInactiveCaption", kSystem + 3}, {"clMenu", kSystem + 4}, {"clWindow", kSystem + 5},
    {"clWindowFrame", kSystem + 6}, {"clMenuText", kSystem + 7}, {"clWindowText", kSystem + 8},
    {"clCaptionText", kSystem + 9}, {"clActiveBorder", kSystem + 10}, {"clInactiveBorder", kSystem + 11},
    {"clAppWorkSpace", kSystem + 12}, {"clHighlight", kSystem + 13}, {"clHighlightText", kSystem + 14},
    {"clBtnFace", kSystem + 15}, {"clBtnShadow", kSystem + 16}, {"clGrayText", kSystem + 17},
    {"clBtnText", kSystem + 18}, {"clInactiveCaptionText", kSystem + 19}, {"clBtnHighlight", kSystem + 20},
    {"cl3DDkShadow", kSystem + 21}, {"cl3DLight", kSystem + 22}, {"clInfoText", kSystem + 23},
    {"clInfoBk", kSystem + 24}, {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
};

constexpr Named kCursors[] = {
    {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4},
    {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10},
    {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15},
    {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22},
};

template <std::size_t N>
bool byName(const Named (&table)[N], const QString& text, qint64& value) {
    for (const Named& n : table)
        if (text.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            value = n.value;
            return true;
        }
    return false;
}

template <std::size_t N>
const char* byValue(const Named (&table)[N], qint64 value) {
    for (const Named& n : table)
        if (n.value == value) return n.name;
    return nullptr;
}

}  // namespace

QString ColorToString(qint64 colour) {
    if (const char* name = byValue(kColours, colour)) return QString::fromLatin1(name);
    return QStringLiteral("$%1").arg(static_cast<quint32>(colour), 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColor(const QString& text, qint64& colour) {
    if (byName(kColours, text.trimmed(), colour)) return true;
    qint64 v = 0;
    if (!TryStrToInt64(text, v)) return false;
    colour = static_cast<qint32>(v);
    return true;
}

QString CursorToString(qint64 cursor) {
    if (const char* name = byValue(kCursors, cursor)) return QString::fromLatin1(name);
    return QString::number(cursor);
}

bool StringToCursor(const QString& text, qint64& cursor) {
    if (byName(kCursors, text.trimmed(), cursor)) return true;
    return TryStrToInt64(text, cursor);
}

}  // namespace zentra
