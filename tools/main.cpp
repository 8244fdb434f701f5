// zentra-dev VERB [ARGS...]: dumps resource files, runs scripts headless, encodes and
// decodes command messages. "zentra-dev help" lists the verbs.

#include "tools/dev_verb.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

using namespace zentra::dev;

static int printHelp()
{
    out(QStringLiteral("usage: zentra-dev VERB [ARGS...]"));
    QList<Verb> sorted = verbs();
    std::sort(sorted.begin(), sorted.end(), [](const Verb& a, const Verb& b) { return a.name < b.name; });
    for (const Verb& v : sorted)
        out(QStringLiteral("  %1 %2\n      %3").arg(v.name, v.usage, v.summary));
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "help" || args.first() == "--help")
        return args.isEmpty() ? (printHelp(), 2) : printHelp();
    const QString name = args.takeFirst();
    for (const Verb& v : verbs())
        if (v.name == name)
            return v.run(args);
    err(QStringLiteral("zentra-dev: unknown verb \"%1\" (try zentra-dev help)").arg(name));
    return 2;
}
