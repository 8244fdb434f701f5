#include "script/procedure.h"

#include "script/engine.h"

namespace zentra {

TProcedure::TProcedure(ScriptEngine& engine) : m_engine(engine) {
    Branches.emplace_back();  // the root branch
}

TProcedure::~TProcedure() {
    // Public nested procedures were entered into the cache; they leave it with us.
    for (auto& sub : SubProcedures) m_engine.code().Remove(sub.get());
}

int TProcedure::IndexOfSubProcedure(const QString& name) const {
    for (int i = 0; i < SubCount && i < static_cast<int>(SubNames.size()); ++i)
        if (SubNames[static_cast<std::size_t>(i)].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TProcedure::SetSource(const QStringList& lines) {
    Lines = lines;
    LinesChanged();
}

void TProcedure::LinesChanged() {
    m_decoded.assign(static_cast<std::size_t>(Lines.size()), nullptr);
    LineTypes.resize(static_cast<std::size_t>(Lines.size()), ltUNDEFINED);
}

std::shared_ptr<const TokenLine> TProcedure::DecodedLine(int index) const {
    if (index < 0 || index >= Lines.size()) return nullptr;
    if (m_decoded.size() != static_cast<std::size_t>(Lines.size()))
        m_decoded.resize(static_cast<std::size_t>(Lines.size()));
    auto& slot = m_decoded[static_cast<std::size_t>(index)];
    if (!slot) slot = std::make_shared<const TokenLine>(DecodeTokenLine(Lines[index]));
    return slot;
}

const TokenLine* TProcedure::DecodedLineInPlace(int index) const {
    if (index >= 0 && static_cast<std::size_t>(index) < m_decoded.size() &&
        m_decoded.size() == static_cast<std::size_t>(Lines.size())) {
        if (const TokenLine* line = m_decoded[static_cast<std::size_t>(index)].get()) return line;
    }
    return DecodedLine(index).get();
}

QString TProcedure::SourceLine(int index) const {
    if (index >= 0 && index < SourceLines.size()) return SourceLines[index];
    if (index >= 0 && index < Lines.size()) return Lines[index];
    return {};
}

void TProcedure::StoreLine(TProcedure* target, const QString& compiled, const TokenLine& tokens,
                           TLineType type) {
    auto marked = std::make_shared<TokenLine>(tokens);
    MarkPlainNames(*marked);
    std::shared_ptr<const TokenLine> decoded = std::move(marked);
    if (target && target != this) {
        target->Lines.append(compiled);
        target->SourceLines.append(SourceLine(ActiveLine));
        target->LineTypes.push_back(type);
        target->m_decoded.resize(static_cast<std::size_t>(target->Lines.size() - 1));
        target->m_decoded.push_back(std::move(decoded));
        return;
    }
    if (ActiveLine < 0 || ActiveLine >= Lines.size()) return;
    Lines[ActiveLine] = compiled;
    const auto i = static_cast<std::size_t>(ActiveLine);
    if (LineTypes.size() <= i) LineTypes.resize(i + 1, ltUNDEFINED);
    LineTypes[i] = type;
    if (m_decoded.size() <= i) m_decoded.resize(static_cast<std::size_t>(Lines.size()));
    m_decoded[i] = std::move(decoded);
}

// ---- Block matching ----

bool TProcedure::IsOneLineIf(int index) const {
    const auto line = DecodedLine(index);
    if (!line) return false;
    for (std::size_t i = 0; i + 1 < line->size(); ++i)
        if ((*line)[i].code == tkThen) return (*line)[i + 1].code != tkEnd;
    return false;
}

int TProcedure::FindIfTarget(int start, TLineType type) const {
    Q_UNUSED(type);
    int opened = 0, closed = 0, lastEndIf = -1;
    for (int i = std::max(start, 0); i < static_cast<int>(LineTypes.size()); ++i) {
        const TLineType t = LineTypes[static_cast<std::size_t>(i)];
        if (t == ltIF && !IsOneLineIf(i)) ++opened;
        else if (t == ltENDIF) {
            ++closed;
            lastEndIf = i;
        }
        if (t == ltELSEIF || t == ltELSE || t == ltENDIF) {
            if (closed > opened) return i;
            if (closed == opened && i != lastEndIf) return i;
        }
    }
    return -1;
}

int TProcedure::FindEndIf(int start) const {
    int opened = 1, closed = 0;
    for (int i = std::max(start, 0); i < static_cast<int>(LineTypes.size()); ++i) {
        const TLineType t = LineTypes[static_cast<std::size_t>(i)];
        if (t == ltENDIF) ++closed;
        else if (t == ltIF && !IsOneLineIf(i)) ++opened;
        if (closed == opened) return i;
    }
    return -1;
}

int TProcedure::FindWhenTarget(int start, TLineType type) const {
    Q_UNUSED(type);
    int whens = 0, ends = 0;
    for (int i = std::max(start, 0); i < static_cast<int>(LineTypes.size()); ++i) {
        const TLineType t = LineTypes[static_cast<std::size_t>(i)];
        if (t == ltWHEN) ++whens;
        else if (t == ltENDWHEN) {
            ++ends;
            if (ends > whens) return i;
        }
    }
    return -1;
}

int TProcedure::FindEndWhen(int start) const {
    int opened = 1, closed = 0;
    for (int i = std::max(start, 0); i < static_cast<int>(LineTypes.size()); ++i) {
        const TLineType t = LineTypes[static_cast<std::size_t>(i)];
        if (t == ltENDWHEN) ++closed;
        else if (t == ltWHEN) ++opened;
        if (closed == opened) return i;
    }
    return -1;
}

}  // namespace zentra
