// zentra-dev VERB [ARGS...]: dumps resource files, runs scripts headless, encodes and
// decodes command messages. "zentra-dev help" lists the verbs.

#include "app/runtime_folder.h"
#include "tools/dev_verb.h"

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <memory>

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

static const Verb* findVerb(const QString& name)
{
    for (const Verb& v : verbs())
        if (v.name == name)
            return &v;
    return nullptr;
}

int main(int argc, char** argv)
{
    // The verb decides which application object the process needs, so the arguments are
    // read before there is one; and read only here, as the widgets' application takes
    // some of them for itself ("--session" among them).
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const Verb* verb = words.isEmpty() ? nullptr : findVerb(words.first());
    std::unique_ptr<QCoreApplication> app;
    if (verb && verb->opensWindows && verb->opensWindows(words.mid(1))) {
        // As the program runs without a display: forms are built and nobody sees them.
        zentra::ProvideRuntimeFolder();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = words;
    if (args.isEmpty() || args.first() == "help" || args.first() == "--help")
        return args.isEmpty() ? (printHelp(), 2) : printHelp();
    const QString name = args.takeFirst();
    if (verb)
        return verb->run(args);
    err(QStringLiteral("zentra-dev: unknown verb \"%1\" (try zentra-dev help)").arg(name));
    return 2;
}
