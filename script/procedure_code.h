#pragma once
// What compiling a script text produces: its lines in source and compiled form, the type
// of each line, the header and the flags the compiler reads from the text. Once sealed it
// is never changed again and is shared by every run of the text, on any thread: a new
// compilation (or a run state read back) makes a new one, and a run still on the old one
// finishes on it.

#include "script/instructions.h"
#include "script/lexer.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace zentra {

struct ProcedureCode {
    // The text: source lines as the creator gave them, replaced line by line with their
    // compiled form by the compiler (a line that went to a nested procedure stays source).
    QStringList Lines;
    QStringList SourceLines;
    std::vector<TLineType> LineTypes;
    // The header of the procedure: its line in the text it was compiled from (the
    // library's for a nested procedure), its name and parameter names as written.
    qint32 HeaderLine = 0;
    bool IsFunction = false;
    qint32 HeaderCount = 0;
    std::array<QString, 21> HeaderNames;
    bool IsLibrary = false;
    bool IsPublic = false;
    // A "locals" line: nested procedures keep variables of their own.
    bool LocalScope = false;
    bool DebugFun = false, DebugProc = false;
    std::vector<qint32> BreakLines;
    // A "debug" line among the lines (made by Seal): the debugger asks this at every
    // run's start instead of reading the lines.
    bool HasDebugLine = false;
    // The lines the compiler refused, by index, with its reason: each fails with that
    // reason when it runs, and the lines around it run as written.
    QHash<int, QString> LineFaults;
    // One instruction per line, made by Seal.
    std::vector<Instruction> Instructions;

    // The decoded compiled line; none for a line that holds no token (source text).
    const std::shared_ptr<const TokenLine>& Decoded(int index) const;
    // Keeps a decoded line the compiler made (with the plain names marked).
    void SetDecoded(int index, std::shared_ptr<const TokenLine> line);
    void ClearDecoded() { m_decoded.clear(); }
    // Decodes every line not decoded yet and makes the instructions, so that runs
    // only read. Called before the code is handed to runs.
    void Seal();

    // ---- Block matching (by line types; the instructions keep what they find) ----
    // An "if" line with statements after its "then": it opens no block.
    bool IsOneLineIf(int index) const;
    // The "elseif", "else" or "endif" a false "if" from line start - 1 goes to; -1: none.
    int FindIfTarget(int start) const;
    // The "endif" of the block whose part starts at start; -1: none.
    int FindEndIf(int start) const;
    int FindWhenTarget(int start) const;
    int FindEndWhen(int start) const;

private:
    std::vector<std::shared_ptr<const TokenLine>> m_decoded;
};

}  // namespace zentra
