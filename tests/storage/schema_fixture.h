#pragma once
// Small dictionaries for the schema tests, built through the dictionary builder the
// way the database build feeds it.

#include "storage/schema/schema_build.h"

#include <ostream>

namespace zentra::test {

struct FieldSpec {
    FieldSpec(const char* name, int dtype = 1, int len = 10, const char* related = "")
        : name(name), dtype(dtype), len(len), related(related)
    {}
    QString name;
    int dtype;
    int len;
    QString related;  // RTABLE
};
struct IndexSpec {
    IndexSpec(const QString& name, const QString& fields, const char* prop = "Asc;Un")
        : name(name), fields(fields), prop(prop)
    {}
    QString name;
    QString fields;
    QString prop;
};
struct TableSpec {
    TableSpec(const char* name, const char* ufield, QList<FieldSpec> fields, QList<IndexSpec> indexes,
              bool roschema = false)
        : name(name), ufield(ufield), fields(std::move(fields)), indexes(std::move(indexes)), roschema(roschema)
    {}
    QString name;
    QString ufield;
    QList<FieldSpec> fields;
    QList<IndexSpec> indexes;
    bool roschema;
};

// Builds `schema` from the tables (all in the OV_ZEN21 list) and resolves its keys.
QStringList BuildSchema(TRdb& schema, const QList<TableSpec>& tables);

// Two tables: A (A_ID, NAME) and B (B_ID, A_ID related to A), keyed by A_ID and B_ID,
// each with one unique ascending index on its key.
QStringList BuildTwoTableSchema(TRdb& schema);

// Every attribute of the two dictionaries is the same, except the access mode.
void ExpectSameDictionary(const TRdb& a, const TRdb& b);

}  // namespace zentra::test

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
