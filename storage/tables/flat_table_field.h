#pragma once
// A flat table's fields are the database layer's fields (db::Field), as every dataset's
// are; the name stays for the code that reads and fills flat tables.

#include "platform/db/field.h"

namespace zentra {

using TZFlatField = db::Field;

}  // namespace zentra
