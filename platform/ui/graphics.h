#pragma once
// Colours, geometry, fonts, pens and brushes of the component model. Colours are BGR
// integers (0x00BBGGRR); negative values with the high byte 0xFF name system colours.

#include "platform/ui/object.h"

#include <QString>

class QColor;
class QFont;

namespace zentra {

using TColor = qint32;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080, clNavy = 0x800000,
                 clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0, clRed = 0x0000FF,
                 clLime = 0x00FF00, clYellow = 0x00FFFF, clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
                 clWhite = 0xFFFFFF, clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF,
                 clMedGray = 0xA4A0A0, clNone = 0x1FFFFFFF, clDefault = 0x20000000;

constexpr TColor SystemColor(int index)
{
    return TColor(0xFF000000u | unsigned(index));
}
constexpr TColor clScrollBar = SystemColor(0), clBackground = SystemColor(1), clActiveCaption = SystemColor(2),
                 clInactiveCaption = SystemColor(3), clMenu = SystemColor(4), clWindow = SystemColor(5),
                 clWindowFrame = SystemColor(6), clMenuText = SystemColor(7), clWindowText = SystemColor(8),
                 clCaptionText = SystemColor(9), clActiveBorder = SystemColor(10), clInactiveBorder = SystemColor(11),
                 clAppWorkSpace = SystemColor(12), clHighlight = SystemColor(13), clHighlightText = SystemColor(14),
                 clBtnFace = SystemColor(15), clBtnShadow = SystemColor(16), clGrayText = SystemColor(17),
                 clBtnText = SystemColor(18), clInactiveCaptionText = SystemColor(19), clBtnHighlight = SystemColor(20),
                 cl3DDkShadow = SystemColor(21), cl3DLight = SystemColor(22), clInfoText = SystemColor(23),
                 clInfoBk = SystemColor(24), clHotLight = SystemColor(26), clGradientActiveCaption = SystemColor(27),
                 clGradientInactiveCaption = SystemColor(28), clMenuHighlight = SystemColor(29),
                 clMenuBar = SystemColor(30);

// Colour and cursor names come from one table (color_names.cpp), which form files,
// property texts and scripts share.
// The name of a colour ("clRed"), empty when it has none.
QString ColorIdent(TColor color);
// The colour of a name (case-insensitive); false when no colour has that name.
bool IdentToColor(QStringView ident, TColor& color);
// "clRed" for a named colour, else "$00BBGGRR".
QString ColorToString(TColor color);
// A colour name (case-insensitive), "$hex", "0xhex" or a decimal number; throws
// EPropertyError for anything else.
TColor StringToColor(const QString& text);
// The type of colour properties: they read and write as ColorToString and StringToColor.
const TPropType& ColorType();
// The RGB value a colour paints with (system colours resolved), still as 0x00BBGGRR.
TColor ColorToRGB(TColor color);
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6, crSizeNS = -7,
                  crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                  crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19,
                  crHelp = -20, crHandPoint = -21, crSizeAll = -22;
QString CursorIdent(TCursor cursor);  // "crHourGlass", empty for an unnamed cursor
bool IdentToCursor(QStringView ident, TCursor& cursor);
QString CursorToString(TCursor cursor);       // the name, else the number
TCursor StringToCursor(const QString& text);  // a name or a decimal number; throws EPropertyError
const TPropType& CursorType();

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

// A rectangle with exclusive Right and Bottom, as the framework's drawing calls take it.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    TRect Inflated(int dx, int dy) const { return {Left - dx, Top - dy, Right + dx, Bottom + dy}; }
    TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    bool operator==(const TRect&) const = default;
};
inline TRect Rect(int l, int t, int r, int b)
{
    return {l, t, r, b};
}
inline TRect Bounds(int l, int t, int w, int h)
{
    return {l, t, l + w, t + h};
}

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = quint32;  // bit per TFontStyle
constexpr TFontStyles FontStyle(TFontStyle s)
{
    return 1u << s;
}
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = quint8;
constexpr TFontCharset ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, GREEK_CHARSET = 161;

const TEnumInfo& FontStyleInfo();

// Screen resolution the model measures point sizes against.
constexpr int PixelsPerInch = 96;

class TFont : public TPersistent {
    ZENTRA_CLASS
public:
    TFont();
    void Assign(const TPersistent* source) override;

    const QString& Name() const { return m_name; }
    void SetName(const QString& name);
    // Size in points; Height in pixels (negative: character height without leading).
    int Size() const;
    void SetSize(int points);
    int Height() const { return m_height; }
    void SetHeight(int pixels);
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles style);
    TFontCharset Charset() const { return m_charset; }
    void SetCharset(int charset);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(TFontPitch pitch);

    bool operator==(const TFont& o) const;
    QFont ToQFont() const;

    std::function<void(TObject* sender)> OnChange;

    // "Tahoma,8,[fsBold],clWindowText"; parsing throws EPropertyError and leaves the font as
    // it was when any part does not parse.
    QString ToText() const;
    void FromText(const QString& text);

private:
    void changed();
    QString m_name = QStringLiteral("Tahoma");
    int m_height = -11;  // 8 points at 96 pixels per inch
    TFontStyles m_style = 0;
    TFontCharset m_charset = DEFAULT_CHARSET;
    TColor m_color = clWindowText;
    TFontPitch m_pitch = fpDefault;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TPen : public TPersistent {
    ZENTRA_CLASS
public:
    void Assign(const TPersistent* source) override;
    TColor Color() const { return m_color; }
    void SetColor(TColor c)
    {
        m_color = c;
        changed();
    }
    int Width() const { return m_width; }
    void SetWidth(int w)
    {
        m_width = w < 1 ? 1 : w;
        changed();
    }
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle s)
    {
        m_style = s;
        changed();
    }
    std::function<void(TObject* sender)> OnChange;

private:
    void changed()
    {
        if (OnChange)
            OnChange(this);
    }
    TColor m_color = clBlack;
    int m_width = 1;
    TPenStyle m_style = psSolid;
};

class TBrush : public TPersistent {
    ZENTRA_CLASS
public:
    void Assign(const TPersistent* source) override;
    TColor Color() const { return m_color; }
    void SetColor(TColor c)
    {
        m_color = c;
        if (m_style == bsClear)
            m_style = bsSolid;
        changed();
    }
    TBrushStyle Style() const { return m_style; }
    void SetStyle(TBrushStyle s)
    {
        m_style = s;
        changed();
    }
    std::function<void(TObject* sender)> OnChange;

private:
    void changed()
    {
        if (OnChange)
            OnChange(this);
    }
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
};

const TEnumInfo& PenStyleInfo();
const TEnumInfo& BrushStyleInfo();

}  // namespace zentra
