#pragma once
// A small schema dictionary for the fuzz targets of file imports, built once per target
// from a table list: each table with its key field, its fields (name, type code, length)
// and unique ascending indexes (name, field).

#include "storage/schema/schema_build.h"
#include "storage/schema/schema_model.h"

#include <initializer_list>
#include <tuple>
#include <utility>

namespace zentra::fuzz {

struct DictTable {
    const char* name;
    const char* key;
    std::initializer_list<std::tuple<const char*, int, int>> fields;
    std::initializer_list<std::pair<const char*, const char*>> indexes;
};

// The caller keeps the dictionary for the life of the process (fuzz targets never free it).
inline TRdb* BuildDictionary(std::initializer_list<DictTable> tables)
{
    auto* rdb = new TRdb;
    QStringList report;
    TSchemaBuilder builder(*rdb, report);
    for (const DictTable& table : tables) {
        TSysTableRow row;
        row.filename = QString::fromLatin1(table.name);
        row.ufield = QString::fromLatin1(table.key);
        builder.BeginTable(row, SysList::Zen);
        for (const auto& [field, type, length] : table.fields) {
            TSysFieldRow f;
            f.fldname = QString::fromLatin1(field);
            f.dtype = type;
            f.len = length;
            builder.AddField(f);
        }
        for (const auto& [index, on] : table.indexes)
            builder.AddIndex(
                {QString::fromLatin1(index), QString(), QString::fromLatin1(on), QStringLiteral("Asc;Un")});
        builder.EndTable();
    }
    builder.Finish();
    rdb->ResolveKeys(QStringList());
    return rdb;
}

}  // namespace zentra::fuzz
