/*
 * Cuts and cleans text from requests and logs it under one shared limit.
 */
#include "comm/request_refusal_log.h"

namespace zentra {

TLogLineLimit& RequestRefusalLines()
{
    // Built at the first call, which C++ makes thread-safe.
    static TLogLineLimit lines;
    return lines;
}

QString ShownRequestText(const QString& text, qsizetype length)
{
    QString shown = text.left(length);
    // Control characters become "?", so a line feed cannot begin a new log line.
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return shown;
}

void LimitedRequestTrace(const QString& line, const TCommLog& log)
{
    constexpr qsizetype kMaxLine = 300;
    if (const std::optional<QString> admitted = RequestRefusalLines().Admit(ShownRequestText(line, kMaxLine)))
        log.trace(*admitted);
}

}  // namespace zentra
