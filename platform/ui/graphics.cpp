#include "platform/ui/graphics.h"

#include <QColor>
#include <QFont>

#include <cmath>

namespace zentra {

namespace {

struct ColorName {
    TColor value;
    const char* name;
};

// The framework's colour names, in the order it lists them.
constexpr ColorName kColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"}, {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"}, {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"}, {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"}, {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"}, {clInfoText, "clInfoText"},
    {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"}, {clNone, "clNone"}, {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
};

// What the system colours paint with (0x00BBGGRR), by index.
constexpr TColor kSystemRgb[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x544E43, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
};

struct CursorName {
    TCursor value;
    const char* name;
};
constexpr CursorName kCursorNames[] = {
    {crDefault, "crDefault"}, {crNone, "crNone"}, {crArrow, "crArrow"}, {crCross, "crCross"},
    {crIBeam, "crIBeam"}, {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"}, {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"}, {crUpArrow, "crUpArrow"}, {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"}, {crHSplit, "crHSplit"}, {crVSplit, "crVSplit"}, {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"}, {crNo, "crNo"}, {crAppStart, "crAppStart"}, {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"},
};

// Decimal, "$hex" or "0xhex" into a 32-bit value; false when the text is not a number.
bool parseInt32(const QString& text, qint32& value)
{
    QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < -2147483648LL || v > 0xFFFFFFFFLL)
        return false;
    value = qint32(quint32(v));
    return true;
}

}  // namespace

bool IdentToColor(QStringView ident, TColor& color)
{
    for (const auto& c : kColorNames)
        if (ident.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            color = c.value;
            return true;
        }
    return false;
}

QString ColorToString(TColor color)
{
    for (const auto& c : kColorNames)
        if (c.value == color)
            return QString::fromLatin1(c.name);
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString& text)
{
    TColor c = 0;
    if (IdentToColor(QStringView(text).trimmed(), c) || parseInt32(text, c))
        return c;
    throw EPropertyError(QStringLiteral("'%1' is not a valid colour").arg(text));
}

TColor ColorToRGB(TColor color)
{
    if (color < 0) {
        int index = color & 0xFF;
        return index < int(std::size(kSystemRgb)) ? kSystemRgb[index] : 0;
    }
    if (color == clNone || color == clDefault)
        return clWhite;
    return color & 0xFFFFFF;
}

QColor ToQColor(TColor color)
{
    TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor FromQColor(const QColor& c)
{
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

QString CursorToString(TCursor cursor)
{
    for (const auto& c : kCursorNames)
        if (c.value == cursor)
            return QString::fromLatin1(c.name);
    return QString::number(cursor);
}

TCursor StringToCursor(const QString& text)
{
    QStringView t = QStringView(text).trimmed();
    for (const auto& c : kCursorNames)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.value;
    bool ok = false;
    int v = t.toInt(&ok);
    if (ok)
        return v;
    throw EPropertyError(QStringLiteral("'%1' is not a valid cursor").arg(text));
}

const TEnumInfo& FontStyleInfo()
{
    static const TEnumInfo info{QStringLiteral("TFontStyle"),
                                {QStringLiteral("fsBold"), QStringLiteral("fsItalic"),
                                 QStringLiteral("fsUnderline"), QStringLiteral("fsStrikeOut")}};
    return info;
}

static const TEnumInfo& fontPitchInfo()
{
    static const TEnumInfo info{QStringLiteral("TFontPitch"),
                                {QStringLiteral("fpDefault"), QStringLiteral("fpVariable"), QStringLiteral("fpFixed")}};
    return info;
}

const TEnumInfo& PenStyleInfo()
{
    static const TEnumInfo info{QStringLiteral("TPenStyle"),
                                {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
    return info;
}

const TEnumInfo& BrushStyleInfo()
{
    static const TEnumInfo info{QStringLiteral("TBrushStyle"),
                                {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal",
                                 "bsCross", "bsDiagCross"}};
    return info;
}

// --- TFont ---

const TClassInfo* TFont::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TFont, TPersistent>("TFont", [](PropBuilder<TFont>& b) {
        b.Int("Charset", &TFont::Charset, &TFont::SetCharset, "TFontCharset")
            .Int("Color", &TFont::Color, &TFont::SetColor, "TColor")
            .Int("Height", &TFont::Height, &TFont::SetHeight)
            .Str("Name", &TFont::Name, &TFont::SetName, "TFontName")
            .Enum("Pitch", fontPitchInfo(), &TFont::Pitch, &TFont::SetPitch)
            .Int("Size", &TFont::Size, &TFont::SetSize)
            .Set("Style", FontStyleInfo(), "TFontStyles", &TFont::Style, &TFont::SetStyle);
    });
    return info;
}

TFont::TFont() = default;

void TFont::changed()
{
    if (OnChange)
        OnChange(this);
}

void TFont::Assign(const TPersistent* source)
{
    if (auto* f = dynamic_cast<const TFont*>(source)) {
        if (*f == *this)
            return;
        m_name = f->m_name;
        m_height = f->m_height;
        m_style = f->m_style;
        m_charset = f->m_charset;
        m_color = f->m_color;
        m_pitch = f->m_pitch;
        changed();
        return;
    }
    TPersistent::Assign(source);
}

bool TFont::operator==(const TFont& o) const
{
    return m_name == o.m_name && m_height == o.m_height && m_style == o.m_style && m_charset == o.m_charset &&
           m_color == o.m_color && m_pitch == o.m_pitch;
}

void TFont::SetName(const QString& name)
{
    if (name.isEmpty() || name == m_name)
        return;
    m_name = name;
    changed();
}

int TFont::Size() const
{
    // Height = -Size * PixelsPerInch / 72, both ways rounded half away from zero.
    return int(std::lround(-m_height * 72.0 / PixelsPerInch));
}

void TFont::SetSize(int points)
{
    SetHeight(-int(std::lround(points * double(PixelsPerInch) / 72.0)));
}

void TFont::SetHeight(int pixels)
{
    if (pixels == m_height)
        return;
    m_height = pixels;
    changed();
}

void TFont::SetStyle(TFontStyles style)
{
    style &= 0xF;
    if (style == m_style)
        return;
    m_style = style;
    changed();
}

void TFont::SetCharset(int charset)
{
    if (TFontCharset(charset) == m_charset)
        return;
    m_charset = TFontCharset(charset);
    changed();
}

void TFont::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch == m_pitch)
        return;
    m_pitch = pitch;
    changed();
}

QFont TFont::ToQFont() const
{
    QFont f(m_name);
    // A negative height is the character height; a positive one includes the leading.
    qint64 px = m_height < 0 ? -qint64(m_height) : (qint64(m_height) * 7 + 4) / 8;
    // A font larger than any screen only costs time to rasterise.
    f.setPixelSize(px > 0 ? int(std::min<qint64>(px, 2000)) : 11);
    f.setBold(m_style & FontStyle(fsBold));
    f.setItalic(m_style & FontStyle(fsItalic));
    f.setUnderline(m_style & FontStyle(fsUnderline));
    f.setStrikeOut(m_style & FontStyle(fsStrikeOut));
    if (m_pitch == fpFixed)
        f.setFixedPitch(true);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QString TFont::ToText() const
{
    return QStringLiteral("%1,%2,%3,%4").arg(m_name).arg(Size()).arg(SetToString(FontStyleInfo(), m_style),
                                                                        ColorToString(m_color));
}

void TFont::FromText(const QString& text)
{
    // Split at commas outside the style brackets.
    QStringList parts;
    QString cur;
    int depth = 0;
    for (QChar ch : text) {
        if (ch == u'[') ++depth;
        if (ch == u']') --depth;
        if (ch == u',' && depth <= 0) {
            parts << cur.trimmed();
            cur.clear();
        } else {
            cur += ch;
        }
    }
    parts << cur.trimmed();
    if (parts.isEmpty() || parts[0].isEmpty() || parts.size() > 4)
        throw EPropertyError(QStringLiteral("'%1' is not a valid font").arg(text));
    QString name = parts[0];
    int size = Size();
    TFontStyles style = m_style;
    TColor color = m_color;
    if (parts.size() > 1) {
        bool ok = false;
        size = parts[1].toInt(&ok);
        if (!ok || size <= 0 || size > 1000)
            throw EPropertyError(QStringLiteral("'%1' is not a valid font size").arg(parts[1]));
    }
    if (parts.size() > 2)
        style = StringToSet(FontStyleInfo(), parts[2]);
    if (parts.size() > 3)
        color = StringToColor(parts[3]);
    auto saved = OnChange;
    OnChange = nullptr;
    SetName(name);
    SetSize(size);
    SetStyle(style);
    SetColor(color);
    OnChange = saved;
    changed();
}

// --- TPen, TBrush ---

const TClassInfo* TPen::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TPen, TPersistent>("TPen", [](PropBuilder<TPen>& b) {
        b.Int("Color", &TPen::Color, &TPen::SetColor, "TColor")
            .Enum("Style", PenStyleInfo(), &TPen::Style, &TPen::SetStyle)
            .Int("Width", &TPen::Width, &TPen::SetWidth);
    });
    return info;
}

void TPen::Assign(const TPersistent* source)
{
    if (auto* p = dynamic_cast<const TPen*>(source)) {
        m_color = p->m_color;
        m_width = p->m_width;
        m_style = p->m_style;
        changed();
        return;
    }
    TPersistent::Assign(source);
}

const TClassInfo* TBrush::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TBrush, TPersistent>("TBrush", [](PropBuilder<TBrush>& b) {
        b.Int("Color", &TBrush::Color, &TBrush::SetColor, "TColor")
            .Enum("Style", BrushStyleInfo(), &TBrush::Style, &TBrush::SetStyle);
    });
    return info;
}

void TBrush::Assign(const TPersistent* source)
{
    if (auto* p = dynamic_cast<const TBrush*>(source)) {
        m_color = p->m_color;
        m_style = p->m_style;
        changed();
        return;
    }
    TPersistent::Assign(source);
}

}  // namespace zentra
