/*
 * Finds, or on request creates, the component that holds a form's protected table and field pairs.
 * Both entry points search the form's own components, so no separate pointer to it is kept here.
 */
#include "forms/paste_protection.h"

namespace zentra {

namespace {

TPasteProtection* find(const TComponent& form)
{
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* protection = dynamic_cast<TPasteProtection*>(form.Components(i)))
            return protection;
    return nullptr;
}

}  // namespace

TPasteProtection* TPasteProtection::Of(TComponent& form, bool make)
{
    TPasteProtection* protection = find(form);
    // With the form as its owner, the next find() meets it among the form's components.
    if (!protection && make)
        protection = new TPasteProtection(&form);
    return protection;
}

bool TPasteProtection::Protects(const TComponent& form, const QString& table, const QString& column)
{
    const TPasteProtection* protection = find(form);
    if (!protection)
        return false;
    for (const auto& [protectedTable, field] : protection->Pairs)
        if (protectedTable.compare(table, Qt::CaseInsensitive) == 0 && field.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace zentra
