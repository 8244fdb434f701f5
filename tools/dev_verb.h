#pragma once
// Verbs of zentra-dev. A verb is a function of its arguments (the words after the verb)
// that returns the process's exit code; it writes its output to standard output and its
// errors to standard error.

#include <QStringList>

#include <functional>

namespace zentra::dev {

using VerbFunction = std::function<int(const QStringList& args)>;

struct Verb {
    QString name;
    QString usage;    // the arguments, for the help text: "FILE [--index]"
    QString summary;  // one line
    VerbFunction run;
    // Whether a run with these arguments (the words after the verb) builds windows: it then
    // gets the widgets' application on the offscreen platform. Unset: never.
    std::function<bool(const QStringList& args)> opensWindows;
};

// Registers a verb; called by a VerbRegistration at static initialisation.
void registerVerb(Verb verb);
const QList<Verb>& verbs();

struct VerbRegistration {
    explicit VerbRegistration(Verb verb) { registerVerb(std::move(verb)); }
};

// Output helpers that write bytes unchanged (no locale conversion).
void out(const QString& line);  // standard output, one line
void err(const QString& line);  // standard error, one line

}  // namespace zentra::dev
