#pragma once
// The live objects of one kind among those scripts hold by handle (table_builtins.h), for
// the few callers that act on all of a kind at once.

#include <QStringList>

#include <typeindex>

namespace zentra::storage_handles {

// The handles of the live objects of that kind, oldest first.
QStringList HandlesOf(std::type_index kind);

}  // namespace zentra::storage_handles
