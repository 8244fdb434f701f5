// The first component of a kind that an owner owns, for tests that look into forms.

#pragma once

#include "platform/ui/component.h"

namespace zentra::test {

template <class T>
T* FindOwned(const TComponent& owner)
{
    for (int i = 0; i < owner.ComponentCount(); ++i)
        if (auto* found = dynamic_cast<T*>(owner.Components(i)))
            return found;
    return nullptr;
}

}  // namespace zentra::test
