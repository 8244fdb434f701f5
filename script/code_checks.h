#pragma once
// Checks of compiled code that the developers' tools run before a run; the engine itself
// runs every line as the language reads it.
//
// Dropped text: an argument list runs to the end of its expression (a call is the last
// element of the expression it stands in), so whatever follows the ")" is read into the
// last argument and lost there: "x = f(a) + 1" sets x to f(a).
//
// Calls: a name that nothing answers (the language lets such a call do nothing), a
// built-in called with an argument count its signature does not take (missing arguments
// read as empty, extra ones are ignored), and a call inside another call's argument list
// whose own list the first separator ends; the message then says where its other
// arguments went.
//
// What is found are warnings: the run reads each line as the language defines it.

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

class TProcedure;
struct TokenLine;
class TZThread;

struct CodeProblem {
    int line = 0;     // the index of the line in its procedure's code
    QString message;  // for calls: "unknown command "x"", "unknown function "x"", or the count
    QString call;     // the name called
};

// The calls of one token line followed by more than closing parentheses before the end
// of their expression (the line's end, an argument separator, "then" or "do").
std::vector<QString> CallsWithDroppedText(const TokenLine& line);
// The same for every statement line of a compiled procedure (block contents, headers
// and comments are no expressions).
std::vector<CodeProblem> FindDroppedText(const TProcedure& procedure);

// The procedures a run can find in the procedure cache once the script file with these
// lines has been loaded, in lower case: the header's name of a plain text (the procedure is
// cached under it) and the nested procedures of a public library.
QSet<QString> ProceduresCachedFrom(const QStringList& lines);

// The calls of a compiled procedure's statement lines that name no built-in, procedure of
// its library, script procedure (looked for through the engine's host, for `session`, and
// among `cachedByFiles`, lower-case names from ProceduresCachedFrom) or library routine;
// the calls of built-ins and library routines whose argument count their signature does
// not take, unless a cut list inside gave them that count; and the calls whose list a
// separator of the enclosing list cuts. Member calls ("obj.Method(...)") are the objects'
// own and are not checked.
std::vector<CodeProblem> CheckCalls(const TProcedure& procedure, TZThread* session,
                                    const QSet<QString>& cachedByFiles = {});

}  // namespace zentra
