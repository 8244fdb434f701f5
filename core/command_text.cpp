/*
 * Quotes values for script and SQL texts; call arguments all pass through ScriptLiteral.
 */
#include "core/command_text.h"

namespace zentra {

QString ScriptLiteral(const QString& value)
{
    QString inner = value;
    // For example, a"b becomes "a""b" once the outer quotes are added.
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    inner.replace(QLatin1Char('\r'), QLatin1Char(' '));
    inner.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString CallCommandText(const QString& name, const QStringList& arguments, const QStringList& separators)
{
    QString text = QStringLiteral("call ") + name + QLatin1Char('(');
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // With separators {";"}, arguments a, b, c give ("a";"b","c"): places past the end of the
        // list get a comma.
        if (i > 0)
            text += separators.value(i - 1, QStringLiteral(","));
        text += ScriptLiteral(arguments.at(i));
    }
    return text + QLatin1Char(')');
}

QString SqlTextLiteral(const QString& value)
{
    QString inner = value;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

}  // namespace zentra
