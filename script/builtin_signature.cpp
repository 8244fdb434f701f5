/*
 * Answers questions about a declared signature: the kind of an argument by position, and the
 * argument list as report text.
 */
#include "script/builtin_signature.h"

namespace zentra {

QString ArgKindName(ArgKind kind)
{
    switch (kind) {
    case ArgKind::Whole: return QStringLiteral("whole");
    case ArgKind::Handle: return QStringLiteral("handle");
    case ArgKind::Number: return QStringLiteral("number");
    case ArgKind::Amount: return QStringLiteral("amount");
    case ArgKind::Date: return QStringLiteral("date");
    case ArgKind::Character: return QStringLiteral("character");
    case ArgKind::Flag: return QStringLiteral("flag");
    case ArgKind::Text: break;
    }
    return QStringLiteral("text");
}

ArgKind Signature::KindAt(int index) const
{
    if (index >= 0 && index < static_cast<int>(m_kinds.size()))
        return m_kinds[static_cast<std::size_t>(index)];
    // Rest pushes its kind last, so the back element answers for every further argument; nothing
    // may be declared after Rest.
    return m_rest && !m_kinds.empty() ? m_kinds.back() : ArgKind::Text;
}

QString Signature::Describe() const
{
    QString text;
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        const bool optional = static_cast<int>(i) >= m_required;
        const bool rest = m_rest && i + 1 == m_kinds.size();
        const QString separator = i == 0 ? QString() : QStringLiteral(", ");
        std::size_t run = 1;
        // Counts equal optional kinds in a row, leaving out the rest kind at the end. From three
        // on they are folded: one whole and 14 optional texts read "whole[, up to 14 texts]",
        // while two stay "[, text][, text]".
        while (optional && !rest && i + run < m_kinds.size() - (m_rest ? 1 : 0) && m_kinds[i + run] == m_kinds[i])
            ++run;
        if (run >= 3) {
            text += QStringLiteral("[%1up to %2 %3s]").arg(separator).arg(run).arg(ArgKindName(m_kinds[i]));
            // The loop's own ++i steps over the last kind of the run.
            i += run - 1;
        } else if (rest) {
            text += QStringLiteral("[%1%2...]").arg(separator, ArgKindName(m_kinds[i]));
        } else if (optional) {
            text += QStringLiteral("[%1%2]").arg(separator, ArgKindName(m_kinds[i]));
        } else {
            text += separator + ArgKindName(m_kinds[i]);
        }
    }
    return text.isEmpty() ? QStringLiteral("nothing") : text;
}

}  // namespace zentra
