#include "controls/cell_kinds.h"

namespace zentra {

bool IsCellKind(const QString& format)
{
    if (format.isEmpty())  // most columns: asked for every cell a list fills
        return false;
    static const char* const kinds[] = {"BOOL",       "DOCUMENT", "MAIL_IMPORTANCE", "MAIL_READED", "MAIL_ATTACHMENT",
                                        "DVIEWER",    "BUTTON",   "STEP_PRIORITY",   "TREND",       "PROGR_RED",
                                        "PROGR_GREEN"};
    for (const char* kind : kinds)
        if (format == QLatin1String(kind))
            return true;
    return false;
}

bool IsProgressKind(const QString& format)
{
    return format == u"PROGR_GREEN" || format == u"PROGR_RED";
}

QString ColumnPattern(const QString& format)
{
    if (format.isEmpty())
        return format;
    if (format == u"=GetActiveVadod(\"FORMAT_VAL1\")")
        return QStringLiteral("%12.2n");
    if (format == u"=GetActiveVadod(\"FORMAT_VAL2\")")
        return QStringLiteral("%12.2f");
    return format;
}

QString DefaultNumberPattern(int width, int decimals)
{
    // Built in one step: chained arguments would read the first number's digits as a
    // place marker of their own (width 0 made "%0.%2n" and then "2.%2n").
    return u'%' + QString::number(width) + u'.' + QString::number(decimals) + u'n';
}

}  // namespace zentra
