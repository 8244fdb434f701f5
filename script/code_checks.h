#pragma once
// Checks of compiled code that the developers' tools run before a run; the engine itself
// runs every line as the language reads it.
//
// Dropped text: an argument list runs to the end of its expression (a call is the last
// element of the expression it stands in), so whatever follows the ")" is read into the
// last argument and lost there: "x = f(a) + 1" sets x to f(a).
//
// Calls: a name that nothing answers (the language lets such a call do nothing), and a
// built-in called with an argument count its signature does not take; for a call inside
// another call's argument list the message says where its other arguments went.

#include <QString>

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

// The calls of a compiled procedure's statement lines that name no built-in, procedure of
// its library, script procedure (looked for through the engine's host, for `session`) or
// library routine, and the calls of built-ins and library routines whose argument count
// their signature does not take. Member calls ("obj.Method(...)") are the objects' own and are not checked.
std::vector<CodeProblem> CheckCalls(const TProcedure& procedure, TZThread* session);

}  // namespace zentra
