#pragma once
// A field of a storage's field list by position, with the framework's error text (lookup
// by name is the dataset's own, in one place: Dataset::findField).

#include "platform/db/db_error.h"

#include <QString>

#include <memory>
#include <vector>

namespace zentra::db {

template <class FieldT>
FieldT& FieldAt(const std::vector<std::unique_ptr<FieldT>>& fields, int index)
{
    if (index < 0 || index >= int(fields.size()))
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *fields[size_t(index)];
}

}  // namespace zentra::db
