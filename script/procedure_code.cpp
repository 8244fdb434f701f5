#include "script/procedure_code.h"

#include "script/expression_plan.h"

namespace zentra {

const std::shared_ptr<const TokenLine>& ProcedureCode::Decoded(int index) const
{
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
    m_decoded.resize(static_cast<std::size_t>(Lines.size()));
    if (LineTypes.size() < m_decoded.size())
        LineTypes.resize(m_decoded.size(), ltUNDEFINED);
    for (std::size_t i = 0; i < m_decoded.size(); ++i) {
        auto& slot = m_decoded[i];
        // A line without a field separator holds no token: it stays none.
        if (!slot && Lines[static_cast<qsizetype>(i)].contains(kFieldSep))
            slot = std::make_shared<const TokenLine>(DecodeTokenLine(Lines[static_cast<qsizetype>(i)]));
        if (slot)
            WorkOutLineShape(*slot);
    }
}

}  // namespace zentra
