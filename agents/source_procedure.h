#pragma once
// A short script kept as text in a row or an agent variable (an event step's validation
// code, a metric's script) run once: compiled, given its inputs, run from its first line
// on the session, and handed back so the caller reads its variables.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zentra {

class TAgent;
class TProcedure;
class TZThread;

// The lines of a script kept as text, as a procedure takes its source: split at each line
// end, LF or CRLF.
QStringList SourceLines(const QString& text);

// A source kept as one procedure ("proc Name()" ... "end", as the compiler stores an
// activity's blocks) runs its body. `prepare` sets the inputs after compiling. A script that raises or whose statement
// fails raises here with its error; a procedure without the engine raises too.
std::unique_ptr<TProcedure> RunSourceProcedure(const QString& source, TZThread& session, TAgent* agent,
                                               const std::function<void(TProcedure&)>& prepare);

// Element 0 of a variable; empty when the procedure has no such variable (`found` false).
QString ProcedureValue(TProcedure& procedure, const QString& name, bool* found = nullptr);

}  // namespace zentra
