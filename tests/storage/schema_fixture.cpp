#include "tests/storage/schema_fixture.h"

namespace zentra::test {

QStringList BuildSchema(TRdb& schema, const QList<TableSpec>& tables)
{
    QStringList report;
    TSchemaBuilder builder(schema, report, [](const QString&) {});
    for (const TableSpec& spec : tables) {
        TSysTableRow row;
        row.filename = spec.name;
        row.descr = spec.name + QStringLiteral(" table");
        row.ufield = spec.ufield;
        row.pub = true;
        row.roschema = spec.roschema;
        builder.BeginTable(row, SysList::Zen);
        for (const FieldSpec& f : spec.fields) {
            TSysFieldRow field;
            field.descr = f.name + QStringLiteral(" caption");
            field.fldname = f.name;
            field.len = f.len;
            field.dtype = f.dtype;
            field.rtable = f.related;
            builder.AddField(field);
        }
        for (const IndexSpec& i : spec.indexes)
            builder.AddIndex({i.name, QString(), i.fields, i.prop});
        builder.EndTable();
    }
    builder.Finish();
    schema.ResolveKeys(QStringList());
    return report;
}

QStringList BuildTwoTableSchema(TRdb& schema)
{
    return BuildSchema(schema, {
        {"A", "A_ID", {{"A_ID", 3}, {"NAME", 1, 40}}, {{"A_KEY", "A_ID"}}},
        {"B", "B_ID", {{"B_ID", 14}, {"A_ID", 3, 0, "A"}}, {{"B_KEY", "B_ID"}}},
    });
}

}  // namespace zentra::test
