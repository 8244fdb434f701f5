/*
 * Collects the verbs registered during static initialisation for main to search, and writes lines
 * as UTF-8 bytes.
 */
#include "tools/dev_verb.h"

#include <cstdio>

namespace zentra::dev {

static QList<Verb>& registry()
{
    // Built on first use, so registrations in other source files may run in whatever order.
    static QList<Verb> list;
    return list;
}

void registerVerb(Verb verb)
{
    registry().append(std::move(verb));
}
const QList<Verb>& verbs()
{
    return registry();
}

void out(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

void err(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

}  // namespace zentra::dev
