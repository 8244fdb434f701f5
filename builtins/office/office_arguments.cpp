/*
 * Reads whole-number arguments: for "abc", WholeOr gives the caller's default and WholeStrict
 * raises an error.
 */
#include "builtins/office/office_arguments.h"

#include "script/format_bridge.h"

namespace zentra {

int WholeOr(const QString& text, int def)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : def;
}

int WholeStrict(const QString& text)
{
    return int(StrToInt64Strict(text));
}

}  // namespace zentra
