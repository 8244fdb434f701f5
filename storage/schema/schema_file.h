#pragma once
// The schema file: the dictionary as a resource record stream of kind 10010, version 3
// ("OV_DATASYS.DB" from the system build, "data.db" from the full build). Its top object
// holds only records: the header, one group per table, field, index and relation (in
// list order, each kind complete and in order), then the end tag.

#include "storage/schema/schema_model.h"

namespace zentra {

class TRes;

inline constexpr quint8 kSchemaFileVersion = 3;
inline constexpr quint16 kSchemaFileKind = 10010;

// Binds a table entry made by a load to the session: gives it its dataset with the
// table's name and installs its event hooks. Loads without a session pass none.
using SchemaTableBinder = std::function<void(TSTable& table)>;

// Writes the version byte, the kind word and the dictionary's records to `res`.
void WriteSchema(const TRdb& schema, TRes& res);

// Reads a schema stream (from its version byte on) into `schema`, replacing its
// entries, then resolves the keys. A stream that ends before the end tag raises
// EReadError with the entries read so far left in the dictionary; a record of an entry
// that was not opened, an entry past its list, a count larger than the file, a table
// whose ranges lie outside the lists, or a twelfth field of one index raises.
void ReadSchema(TRdb& schema, TRes& res, const SchemaTableBinder& bindTable = {});

// Writes the dictionary to the file at `path`; the file is replaced only under the
// resource write-back rule (the resource save permission).
void SaveSchemaFile(const TRdb& schema, const QString& path);
// Reads the schema file at `path` into `schema`.
void LoadSchemaFile(TRdb& schema, const QString& path, const SchemaTableBinder& bindTable = {});

}  // namespace zentra
