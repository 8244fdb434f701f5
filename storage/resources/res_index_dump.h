#pragma once
// A readable listing of the property index of a form or schema file: one line per entry
// (its position, tag, type, dotted name, element number and value). Used by
// "zentra-dev res-dump --index".

#include "storage/resources/res_dump.h"

namespace zentra {

// Reads only from `bytes`: nothing is ever written anywhere. A file that cannot be indexed
// whole lists the entries read so far and says why in `error`.
ResDump DumpPropertyIndex(const QByteArray& bytes);

}  // namespace zentra
