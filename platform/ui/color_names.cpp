// The one table of colour and cursor names, and the text forms of TColor and TCursor
// properties. Scripts write the same names through their own number syntax.

#include "platform/ui/graphics.h"

namespace zentra {

namespace {

struct Named {
    int value;
    const char* name;
};

// The framework's colour names, in the order it lists them.
constexpr Named kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// Searched in both directions, so a cursor missing here is written as a number and cannot be read
// by name.
constexpr Named kCursorNames[] = {
    {crDefault, "crDefault"},     {crNone, "crNone"},           {crArrow, "crArrow"},
    {crCross, "crCross"},         {crIBeam, "crIBeam"},         {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},   {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},     {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},       {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"},     {crNo, "crNo"},
    {crAppStart, "crAppStart"},   {crHelp, "crHelp"},           {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},
};

// Scans in table order, so of two names with one value the earlier wins. A value not in the table
// gives an empty string, which callers take as having no name.
template <std::size_t N>
QString nameOf(const Named (&table)[N], int value)
{
    for (const Named& n : table)
        if (n.value == value)
            return QString::fromLatin1(n.name);
    return QString();
}

// Ignores case and leaves `value` untouched when no name matches, so a caller can try another
// reading next.
template <std::size_t N>
bool valueOf(const Named (&table)[N], QStringView name, int& value)
{
    for (const Named& n : table)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            value = n.value;
            return true;
        }
    return false;
}

// Decimal, "$hex" or "0xhex" into a 32-bit value; false when the text is not a number.
bool parseInt32(const QString& text, qint32& value)
{
    QString t = text.trimmed();
    bool ok = false;
    // Read in 64 bits because "$FFFFFFFF" does not fit a signed 32-bit number.
    qint64 v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Both ways of writing 32 bits pass: signed down to -2147483648 and unsigned up to $FFFFFFFF.
    if (!ok || v < -2147483648LL || v > 0xFFFFFFFFLL)
        return false;
    // Going through quint32 keeps the bit pattern, so "$FFFFFFFF" and "-1" both end as -1.
    value = qint32(quint32(v));
    return true;
}

}  // namespace

QString ColorIdent(TColor color)
{
    return nameOf(kColorNames, color);
}

// Finds names alone; StringToColor also reads numbers.
bool IdentToColor(QStringView ident, TColor& color)
{
    return valueOf(kColorNames, ident, color);
}

QString CursorIdent(TCursor cursor)
{
    return nameOf(kCursorNames, cursor);
}

bool IdentToCursor(QStringView ident, TCursor& cursor)
{
    return valueOf(kCursorNames, ident, cursor);
}

// The form StringToColor reads back: a name from the table, else eight hex digits.
QString ColorToString(TColor color)
{
    QString name = ColorIdent(color);
    // Padding turns 0x12ABCD into "$0012ABCD", and the unsigned cast makes a negative value print
    // as its 32 bits instead of with a minus sign.
    return !name.isEmpty() ? name : QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString& text)
{
    TColor c = 0;
    // Names come first, then numbers. Spaces around either are dropped, and empty text matches
    // neither, so it ends in the exception.
    if (IdentToColor(QStringView(text).trimmed(), c) || parseInt32(text, c))
        return c;
    throw EPropertyError(QStringLiteral("'%1' is not a valid colour").arg(text));
}

// Unnamed cursors are written in decimal, the one number form StringToCursor reads.
QString CursorToString(TCursor cursor)
{
    QString name = CursorIdent(cursor);
    return !name.isEmpty() ? name : QString::number(cursor);
}

TCursor StringToCursor(const QString& text)
{
    QStringView t = QStringView(text).trimmed();
    TCursor c = 0;
    if (IdentToCursor(t, c))
        return c;
    bool ok = false;
    // Base 10 with an optional sign; the "$" and "0x" forms of colours are refused here.
    int v = t.toInt(&ok);
    if (ok)
        return v;
    throw EPropertyError(QStringLiteral("'%1' is not a valid cursor").arg(text));
}

// A property type whose text form is that of ColorToString and StringToColor. It is built once, on
// the first call, and the reference stays valid for the rest of the program.
const TPropType& ColorType()
{
    static const TPropType type{
        QStringLiteral("TColor"),
        {[](const TObject* obj, const TPropInfo& prop) { return ColorToString(TColor(prop.get(obj).toLongLong())); },
         [](TObject* obj, const TPropInfo& prop, const QString& text) {
             RequireWritable(prop);
             // StringToColor throws before prop.set is called, so bad text leaves the property as
             // it was.
             prop.set(obj, QVariant::fromValue<qint64>(StringToColor(text)));
         }}};
    return type;
}

// Works as ColorType does, with cursor names and decimal numbers. The property's value is read and
// written as a 64-bit integer.
const TPropType& CursorType()
{
    static const TPropType type{
        QStringLiteral("TCursor"),
        {[](const TObject* obj, const TPropInfo& prop) { return CursorToString(TCursor(prop.get(obj).toLongLong())); },
         [](TObject* obj, const TPropInfo& prop, const QString& text) {
             RequireWritable(prop);
             prop.set(obj, QVariant::fromValue<qint64>(StringToCursor(text)));
         }}};
    return type;
}

}  // namespace zentra
