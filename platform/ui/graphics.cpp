/*
 * Converts the framework's colour numbers to and from Qt colours, and implements the font, pen and
 * brush objects together with their property tables and text form. Each TFont setter drops a value
 * that changes nothing, stores a new one and then calls changed(), which passes the news to
 * OnChange. Font size has no field of its own: Size and SetSize compute from and to m_height, the
 * one stored measure. ToText and FromText carry a whole font as one string, and kFontText connects
 * them to the property system.
 */
#include "platform/ui/graphics.h"

#include <QColor>
#include <QFont>

#include <cmath>

namespace zentra {

namespace {

// What the system colours paint with (0x00BBGGRR), by index.
constexpr TColor kSystemRgb[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x544E43, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
};

}  // namespace

TColor ColorToRGB(TColor color)
{
    // A negative value is a system colour whose low byte is the index into kSystemRgb. The table
    // has 31 entries, so indexes 0 to 30 are looked up and a higher one gives black.
    if (color < 0) {
        int index = color & 0xFF;
        return index < int(std::size(kSystemRgb)) ? kSystemRgb[index] : 0;
    }
    // These two markers have to be tested before the mask, which would cut them down to an
    // ordinary colour.
    if (color == clNone || color == clDefault)
        return clWhite;
    return color & 0xFFFFFF;
}

QColor ToQColor(TColor color)
{
    TColor rgb = ColorToRGB(color);
    // TColor keeps red in the low byte and blue in the high one: 0xE4C29F becomes red 0x9F, green
    // 0xC2, blue 0xE4.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Packs the channels in the order ToQColor unpacks them. Alpha is dropped, and a system colour
// that went through ToQColor comes back as its plain RGB value, no longer as an index.
TColor FromQColor(const QColor& c)
{
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

const TEnumInfo& FontStyleInfo()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. SetStyle keeps four bits, as many as there are names here; a further style needs
    // both changed.
    static const TEnumInfo info{QStringLiteral("TFontStyle"),
                                {QStringLiteral("fsBold"), QStringLiteral("fsItalic"), QStringLiteral("fsUnderline"),
                                 QStringLiteral("fsStrikeOut")}};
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
    static const TEnumInfo info{
        QStringLiteral("TPenStyle"),
        {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
    return info;
}

const TEnumInfo& BrushStyleInfo()
{
    static const TEnumInfo info{
        QStringLiteral("TBrushStyle"),
        {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}};
    return info;
}

// --- TFont ---

// A font property reads and writes as "Name,Size,[styles],Color", through the font it holds.
const TPropTextForm kFontText{[](const TObject* obj, const TPropInfo& prop) {
                                  // The cast gives null for an empty property as well as for
                                  // another kind of object, and both read as empty text.
                                  auto* font = dynamic_cast<TFont*>(prop.get(obj).value<TObject*>());
                                  return font ? font->ToText() : QString();
                              },
                              [](TObject* obj, const TPropInfo& prop, const QString& text) {
                                  auto* font = dynamic_cast<TFont*>(prop.get(obj).value<TObject*>());
                                  if (!font)
                                      throw EPropertyError(QStringLiteral("Property %1 holds no font").arg(prop.name));
                                  // Changes the held font in place; the property's own setter is
                                  // not called, so the owner learns of it through the font's
                                  // OnChange.
                                  font->FromText(text);
                              }};

const TClassInfo* TFont::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TFont, TPersistent>("TFont", [](PropBuilder<TFont>& b) {
        b.TextForm(kFontText)
            .Int("Charset", &TFont::Charset, &TFont::SetCharset, "TFontCharset")
            .Int("Color", &TFont::Color, &TFont::SetColor, ColorType())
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
    // Callers store the new value first, so a handler reads the font as it now is.
    if (OnChange)
        OnChange(this);
}

void TFont::Assign(const TPersistent* source)
{
    if (auto* f = dynamic_cast<const TFont*>(source)) {
        // An equal font, including this one itself, causes no OnChange. Otherwise all six fields
        // are copied before a single notification, and the handler in OnChange stays that of the
        // target.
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
    return m_name == o.m_name && m_height == o.m_height && m_style == o.m_style && m_charset == o.m_charset
           && m_color == o.m_color && m_pitch == o.m_pitch;
}

void TFont::SetName(const QString& name)
{
    // An empty name is ignored rather than stored, so the font keeps the name it has.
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
    // With 96 pixels per inch, 8 points give 10.67, stored as a height of -11; Size() turns that
    // back into 8.25, rounded to 8. The minus sign marks a character height, see ToQFont.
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
    // Masked before the comparison, so stray higher bits neither get stored nor count as a change.
    style &= 0xF;
    if (style == m_style)
        return;
    m_style = style;
    changed();
}

void TFont::SetCharset(int charset)
{
    // Compared after the cast, in the type that is stored, so a value the cast alters is not
    // reported as a change again and again.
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

// Builds a new Qt font on each call. A height of -11 gives 11 pixels and a height of 16 gives (16
// * 7 + 4) / 8 = 14; a height of 0 yields no pixels and falls back to 11.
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
    // Every attribute is set, even the default ones: a Qt font resolves the attributes it
    // leaves unset from the widget it is painted on, and a fixed pitch inherited from a
    // parent panel would paint wider text than this font measures.
    f.setFixedPitch(m_pitch == fpFixed);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QString TFont::ToText() const
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(m_name)
        .arg(Size())
        .arg(SetToString(FontStyleInfo(), m_style), ColorToString(m_color));
}

// Reads one to four parts in the order name, size, styles, colour. All parts are parsed before the
// first setter runs, so text that is rejected leaves the font untouched.
void TFont::FromText(const QString& text)
{
    // Split at commas outside the style brackets.
    QStringList parts;
    QString cur;
    int depth = 0;
    for (QChar ch : text) {
        if (ch == u'[')
            ++depth;
        if (ch == u']')
            --depth;
        // "Arial,10,[fsBold,fsItalic]" gives three parts, as the comma between the styles is at
        // depth 1. A stray closing bracket makes the depth negative, and commas still split then.
        if (ch == u',' && depth <= 0) {
            parts << cur.trimmed();
            cur.clear();
        } else {
            cur += ch;
        }
    }
    // The last part has no comma after it. Empty text also ends up here as one empty part, which
    // the name check then refuses.
    parts << cur.trimmed();
    if (parts.isEmpty() || parts[0].isEmpty() || parts.size() > 4)
        throw EPropertyError(QStringLiteral("'%1' is not a valid font").arg(text));
    QString name = parts[0];
    int size = Size();
    // Style and colour start from the present values, so text without those parts leaves them as
    // they are.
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
    // The handler is set aside because the four setters could each call it, with the font half
    // changed. It then gets one call, even if the text matched the font already.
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
        b.Int("Color", &TPen::Color, &TPen::SetColor, ColorType())
            .Enum("Style", PenStyleInfo(), &TPen::Style, &TPen::SetStyle)
            .Int("Width", &TPen::Width, &TPen::SetWidth);
    });
    return info;
}

void TPen::Assign(const TPersistent* source)
{
    // Unlike TFont::Assign this has no test for equality, so assigning an identical pen still
    // notifies. Any other source type is left to the base class.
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
        b.Int("Color", &TBrush::Color, &TBrush::SetColor, ColorType())
            .Enum("Style", BrushStyleInfo(), &TBrush::Style, &TBrush::SetStyle);
    });
    return info;
}

void TBrush::Assign(const TPersistent* source)
{
    // Notifies once after both fields are copied, so a handler never sees the new colour with the
    // old style.
    if (auto* p = dynamic_cast<const TBrush*>(source)) {
        m_color = p->m_color;
        m_style = p->m_style;
        changed();
        return;
    }
    TPersistent::Assign(source);
}

}  // namespace zentra
