#pragma once
// The columns a paste never writes into a form (the built-in ProtectOnPaste): pairs of
// table and field, in the order scripts named them, kept by a component the form owns so
// that they go with the form.

#include "platform/ui/component.h"

#include <QString>

#include <utility>
#include <vector>

namespace zentra {

class TPasteProtection : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<std::pair<QString, QString>> Pairs;

    // The form's protection, made on first use; none when `make` is off and it has none.
    static TPasteProtection* Of(TComponent& form, bool make);
    // Whether the form protects the column of the table (letter case ignored).
    static bool Protects(const TComponent& form, const QString& table, const QString& column);
};

}  // namespace zentra
