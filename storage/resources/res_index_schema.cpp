// The schema file's vocabulary for the property index. The file is flat: its top object
// holds only records, grouped by tag range (header 1-99, table 100-199, field 200-299,
// index 300-399, relation 400-499), so every name is "database" plus a fixed part and
// the n-th table's name is the n-th occurrence of "database.table.name".

#include "storage/resources/res_index.h"
#include "storage/resources/res_index_entries.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <algorithm>
#include <iterator>

namespace zentra::res_index {

namespace {

struct SchemaProp {
    quint16 tag;
    const char* name;
    ValueKind kind;
};

constexpr ValueKind I = ValueKind::Int;
constexpr ValueKind S = ValueKind::Str;

// Sorted by tag. Tag 200's name part is spelled ".field.ieldid" in every index consumer.
constexpr SchemaProp kSchemaVocabulary[] = {
    {1, ".fieldcount", I},         {2, ".tablecount", I},       {3, ".indexcount", I},     {4, ".relatcount", I},
    {5, ".tableextcount", I},      {100, ".table.name", S},     {102, ".table.id", I},     {103, ".table.sname", S},
    {104, ".table.caption", S},    {107, ".table.fldcount", I}, {108, ".table.fld0", I},   {109, ".table.indcount", I},
    {110, ".table.ind0", I},       {111, ".table.relcount", I}, {112, ".table.rel0", I},   {113, ".table.ufname", S},
    {114, ".table.downloaded", I}, {199, ".table.dummy", I},    {200, ".field.ieldid", I}, {201, ".field.rid", I},
    {202, ".field.caption", S},    {203, ".field.vdriver", S},  {204, ".field.width", I},  {205, ".field.dtype", I},
    {207, ".field.name", S},       {208, ".field.fid", I},      {209, ".field.tid", I},    {210, ".field.rfid", I},
    {211, ".field.rtid", I},       {212, ".field.isid", I},     {213, ".field.edited", I}, {215, ".field.isreq", I},
    {216, ".field.vfieldline", I}, {299, ".field.dummy", I},    {300, ".index.id", I},     {301, ".index.caption", S},
    {302, ".index.name", S},       {303, ".index.fields", S},   {304, ".index.tid", I},    {305, ".index.rtid", I},
    {306, ".index.fldcount", I},   {307, ".index.rfid", I},     {308, ".index.ascend", I}, {309, ".index.unique", I},
    {310, ".index.old_name", S},   {399, ".index.dummy", I},    {400, ".relat.id", I},     {401, ".relat.caption", S},
    {402, ".relat.tid", I},        {403, ".relat.rtid", I},     {404, ".relat.pid", I},    {405, ".relat.rpid", I},
    {406, ".relat.fid", I},        {407, ".relat.rfid", I},     {408, ".relat.xid", I},    {409, ".relat.rxid", I},
    {499, ".relat.dummy", I},
};

const SchemaProp* findProp(quint16 tag)
{
    const auto* end = std::end(kSchemaVocabulary);
    const auto* it = std::lower_bound(std::begin(kSchemaVocabulary), end, tag,
                                      [](const SchemaProp& p, quint16 t) { return p.tag < t; });
    return it != end && it->tag == tag ? it : nullptr;
}

}  // namespace

void IndexSchema(TRes& res)
{
    const QString path = QStringLiteral("database");
    ReadResObject(res, {
                           [&](quint16 tag, qint32 size) {
                               const qsizetype entry = AppendEntry(res, tag, kSchemaIndexCapacity);
                               const SchemaProp* prop = findProp(tag);
                               if (!prop)
                                   return false;
                               const QString value = ReadValue(res, prop->kind, size);
                               NameProperty(res, entry, path + QLatin1String(prop->name), prop->kind, value);
                               return true;
                           },
                           [&](quint16 kind) {
                               AppendEntry(res, kind, kSchemaIndexCapacity);
                               return false;  // no schema file nests objects: skipped whole
                           },
                       });
    AppendEntry(res, 0, kSchemaIndexCapacity);
}

}  // namespace zentra::res_index
