#pragma once
// A row of a query, each field's value as text.

#include <QHash>
#include <QString>

namespace zentra {

using ResultRow = QHash<QString, QString>;

}  // namespace zentra
