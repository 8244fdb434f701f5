#include "script/colour_names.h"

#include "platform/format/number_text.h"
#include "platform/ui/graphics.h"

namespace zentra {

// The names come from the component layer's table; numbers keep the script's own syntax
// (64-bit, "$", "x" or "0x" hexadecimal). A value outside 32 bits has no name.

QString ColorToString(qint64 colour)
{
    if (colour == static_cast<qint32>(colour))
        if (QString name = ColorIdent(static_cast<TColor>(colour)); !name.isEmpty())
            return name;
    return QStringLiteral("$%1").arg(static_cast<quint32>(colour), 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColor(const QString& text, qint64& colour)
{
    TColor named = 0;
    if (IdentToColor(QStringView(text).trimmed(), named)) {
        colour = named;
        return true;
    }
    qint64 v = 0;
    if (!TryStrToInt64(text, v))
        return false;
    colour = static_cast<qint32>(v);
    return true;
}

QString CursorToString(qint64 cursor)
{
    if (cursor == static_cast<qint32>(cursor))
        if (QString name = CursorIdent(static_cast<TCursor>(cursor)); !name.isEmpty())
            return name;
    return QString::number(cursor);
}

bool StringToCursor(const QString& text, qint64& cursor)
{
    TCursor named = 0;
    if (IdentToCursor(QStringView(text).trimmed(), named)) {
        cursor = named;
        return true;
    }
    return TryStrToInt64(text, cursor);
}

}  // namespace zentra
