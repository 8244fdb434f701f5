/*
 * Keeps the decoded form of each line beside its text and, from the line types, pairs block
 * openers with the lines that continue or close them. Seal fills the decoded slots before it
 * builds the instructions, because the test for a one-line "if" reads them. The Find functions
 * scan forward, weigh opened blocks against closed ones and change nothing.
 */
#include "script/procedure_code.h"

#include "script/expression_plan.h"

#include <algorithm>

namespace zentra {

const std::shared_ptr<const TokenLine>& ProcedureCode::Decoded(int index) const
{
    // The result is a reference, so an index out of range needs an empty pointer that outlives the
    // call.
    static const std::shared_ptr<const TokenLine> none;
    if (index < 0 || static_cast<std::size_t>(index) >= m_decoded.size())
        return none;
    return m_decoded[static_cast<std::size_t>(index)];
}

void ProcedureCode::SetDecoded(int index, std::shared_ptr<const TokenLine> line)
{
    if (index < 0)
        return;
    const auto i = static_cast<std::size_t>(index);
    if (m_decoded.size() <= i)
        m_decoded.resize(i + 1);
    m_decoded[i] = std::move(line);
}

void ProcedureCode::Seal()
{
    // This also drops decoded entries past the last line, while LineTypes below is only ever
    // lengthened.
    m_decoded.resize(static_cast<std::size_t>(Lines.size()));
    if (LineTypes.size() < m_decoded.size())
        LineTypes.resize(m_decoded.size(), ltUNDEFINED);
    for (std::size_t i = 0; i < m_decoded.size(); ++i) {
        auto& slot = m_decoded[i];
        // A line without a field separator holds no token: it stays none.
        if (!slot && Lines[static_cast<qsizetype>(i)].contains(kFieldSep))
            slot = std::make_shared<const TokenLine>(DecodeTokenLine(Lines[static_cast<qsizetype>(i)]));
    }
    // Must follow the decoding: IsOneLineIf answers false for an undecoded line, so a one-line
    // "if" would count as opening a block.
    Instructions = BuildInstructions(*this);
    HasDebugLine = std::find(LineTypes.begin(), LineTypes.end(), ltDEBUG) != LineTypes.end();
}

bool ProcedureCode::IsOneLineIf(int index) const
{
    const TokenLine* line = Decoded(index).get();
    if (!line)
        return false;
    for (std::size_t i = 0; i + 1 < line->size(); ++i)
        if ((*line)[i].code == tkThen)
            return (*line)[i + 1].code != tkEnd;
    return false;
}

// With the types IF, ELSE, ENDIF, ELSE from start, the first ELSE is passed over (1 opened, 0
// closed), the ENDIF evens the counts but is the nested block's own, and the last ELSE is
// returned.
int ProcedureCode::FindIfTarget(int start) const
{
    int opened = 0, closed = 0, lastEndIf = -1;
    for (int i = std::max(start, 0); i < static_cast<int>(LineTypes.size()); ++i) {
        const TLineType t = LineTypes[static_cast<std::size_t>(i)];
        if (t == ltIF && !IsOneLineIf(i))
            ++opened;
        else if (t == ltENDIF) {
            ++closed;
            lastEndIf = i;
        }
        if (t == ltELSEIF || t == ltELSE || t == ltENDIF) {
            if (closed > opened)
                return i;
            if (closed == opened && i != lastEndIf)
                return i;
        }
    }
    return -1;
}

int ProcedureCode::FindEndIf(int start) const
{
    // Starts at 1 for the block the caller is already in, so its own "endif" evens the counts.
    int opened = 1, closed = 0;
    for (int i = std::max(start, 0); i < static_cast<int>(LineTypes.size()); ++i) {
        const TLineType t = LineTypes[static_cast<std::size_t>(i)];
        if (t == ltENDIF)
            ++closed;
        else if (t == ltIF && !IsOneLineIf(i))
            ++opened;
        if (closed == opened)
            return i;
    }
    return -1;
}

int ProcedureCode::FindWhenTarget(int start) const
{
    // For WHEN, ENDWHEN, ENDWHEN the ends exceed the whens at the third line, which is returned.
    int whens = 0, ends = 0;
    for (int i = std::max(start, 0); i < static_cast<int>(LineTypes.size()); ++i) {
        const TLineType t = LineTypes[static_cast<std::size_t>(i)];
        if (t == ltWHEN)
            ++whens;
        else if (t == ltENDWHEN) {
            ++ends;
            if (ends > whens)
                return i;
        }
    }
    return -1;
}

int ProcedureCode::FindEndWhen(int start) const
{
    int opened = 1, closed = 0;
    for (int i = std::max(start, 0); i < static_cast<int>(LineTypes.size()); ++i) {
        const TLineType t = LineTypes[static_cast<std::size_t>(i)];
        if (t == ltENDWHEN)
            ++closed;
        else if (t == ltWHEN)
            ++opened;
        if (closed == opened)
            return i;
    }
    return -1;
}

}  // namespace zentra
