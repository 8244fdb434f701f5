#include "controls/cell_kinds.h"

namespace zentra {

bool IsCellKind(const QString& format)
{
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
    if (format == u"=GetActiveVadod(\"FORMAT_VAL1\")")
        return QStringLiteral("%12.2n");
    if (format == u"=GetActiveVadod(\"FORMAT_VAL2\")")
        return QStringLiteral("%12.2f");
    return format;
}

}  // namespace zentra
