/*
 * Keeps one entry per record kind, looked up by kind or tried in turn to write a control.
 */
#include "forms/form_elements.h"

namespace zentra {

void FormElementKinds::Add(quint16 kind, Entry entry)
{
    m_entries[kind] = std::move(entry);
}

// Entries are tried in ascending kind, and the first whose save accepts the control ends the
// search.
bool FormElementKinds::Save(const TControl& element, TRes& res, bool lastOnes) const
{
    for (const auto& [kind, entry] : m_entries)
        if (entry.savedLast == lastOnes && entry.save && entry.save(element, res))
            return true;
    return false;
}

const FormElementKinds::Entry* FormElementKinds::Find(quint16 kind) const
{
    const auto it = m_entries.find(kind);
    return it == m_entries.end() ? nullptr : &it->second;
}

}  // namespace zentra
