#pragma once
// Field lookup shared by every dataset kind: by position, and by name ignoring letter case,
// with the framework's error texts.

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

template <class FieldT>
FieldT* FindFieldNamed(const std::vector<std::unique_ptr<FieldT>>& fields, const QString& name)
{
    for (const auto& f : fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

template <class FieldT>
FieldT& FieldNamed(const std::vector<std::unique_ptr<FieldT>>& fields, const QString& name)
{
    if (FieldT* f = FindFieldNamed(fields, name))
        return *f;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

}  // namespace zentra::db
