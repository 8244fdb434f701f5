/*
 * Turns dictionary rows, fed table by table, into tables, fields, indexes and relations that refer
 * to one another by list position. Each table needs BeginTable, then its AddField and AddIndex
 * calls, then EndTable; Finish follows the last table. Four running counters hold the next
 * position in each list. A table records just a first position and a count per kind, so its
 * entries must not be mixed with another table's. Names become positions in Finish, when the
 * tables they may refer to are in place.
 */
#include "storage/schema/schema_build.h"

#include "platform/base/log_sink.h"

namespace zentra {

namespace {

// Strips trailing white space only; unlike QString::trimmed, it leaves leading blanks in the text.
QString trimRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

}  // namespace

TSchemaBuilder::TSchemaBuilder(TRdb& schema, QStringList& report, TraceSink trace)
    : m_schema(schema), m_report(report), m_trace(std::move(trace))
{
    // The counters start at 0, so entries left from before would mix with the new ones.
    m_schema.Clear();
}

void TSchemaBuilder::trace(const QString& line)
{
    if (m_trace)
        m_trace(line);
    else
        LogTrace(line);
}

// The entry waits in m_table until EndTable. Only its ownership moves then, not the object, so the
// returned pointer stays good while the schema keeps the entry.
TSTable* TSchemaBuilder::BeginTable(const TSysTableRow& row, SysList list)
{
    m_report.append(row.filename);
    m_table = std::make_unique<TSTable>();
    TSTable& table = *m_table;
    table.schema = &m_schema;
    table.Tag = reinterpret_cast<quintptr>(&table);
    table.name = row.filename;
    table.caption = trimRight(row.descr);
    table.ufname = trimRight(row.ufield);
    table.pub = row.pub;
    table.rodata = row.rodata;
    table.roschema = row.roschema;
    table.process = row.process;
    // -1 means no entry yet; the first field, index or relation puts the running position here.
    table.fld0 = table.ind0 = table.rel0 = -1;
    table.SetDictionaryFlags();
    // This reads the flags SetDictionaryFlags has just set. A table recognised there gets no list
    // flag; any other is marked with the list it came from.
    if (!table.sysdict && !table.zendict && !table.locdict) {
        table.syslist = list == SysList::Sys;
        table.zenlist = list == SysList::Zen;
        table.loclist = list == SysList::Loc;
    }
    m_ufield = row.ufield;
    return m_table.get();
}

// Needs an open table. The field, its relation and its table are tied by m_f and m_t, so m_f
// advances only after addRelation has used it.
void TSchemaBuilder::AddField(const TSysFieldRow& row)
{
    TSTable& table = *m_table;
    if (table.fld0 == -1)
        table.fld0 = m_f;
    auto field = std::make_unique<TSField>();
    field->schema = &m_schema;
    field->rid = m_f;
    field->rtid = m_t;
    field->tname = table.name;
    field->caption = row.descr;
    field->name = trimRight(row.fldname);
    // A length of 0 becomes 10; any other is kept as read.
    field->width = row.len == 0 ? 10 : row.len;
    field->dtype = row.dtype;
    field->pub = row.pub;
    field->isreq = row.req;
    field->dataitem = row.dataitem;
    field->isid = false;
    field->rfid = -1;

    if (m_ufield == field->name) {
        field->isid = true;
        addRelation(row.descr, table.name, true);
    } else {
        // The first non-empty name wins and gives the field's single relation: with rtable0 empty,
        // rtable "CITY" and rtable2 "AREA", only "CITY" is used.
        for (const QString* related : {&row.rtable0, &row.rtable, &row.rtable2}) {
            if (!related->isEmpty()) {
                field->rtname = *related;
                addRelation(row.descr, *related, false);
                break;
            }
        }
    }
    m_schema.Place(m_schema.fields, m_f, std::move(field));
    ++m_f;
    ++table.fldcount;
}

// Called while the field is being added, so m_f is the position that field is about to take.
void TSchemaBuilder::addRelation(const QString& caption, const QString& parent, bool keyRelation)
{
    TSTable& table = *m_table;
    if (table.rel0 == -1)
        table.rel0 = m_r;
    auto relation = std::make_unique<TSRelat>();
    relation->caption = caption.left(TSRelat::MaxCaptionLength);
    relation->rtid = m_t;
    relation->rfid = m_f;
    relation->rxid = -1;
    relation->rpname = parent;
    if (keyRelation) {
        // Provisional: resolveRelations looks the parent up again by rpname.
        relation->rpid = m_t;
        // The key relation comes first among the table's relations.
        std::unique_ptr<TSRelat> displaced;
        // The relation at rel0 must be moved out before Place fills its slot. With rel0 = 5 and
        // m_r = 7, the key relation goes to 5, the old entry 5 moves to 7, and the table's range
        // becomes 5 to 7.
        if (static_cast<size_t>(table.rel0) < m_schema.relations.size())
            displaced = std::move(m_schema.relations[static_cast<size_t>(table.rel0)]);
        m_schema.Place(m_schema.relations, table.rel0, std::move(relation));
        if (displaced)
            m_schema.Place(m_schema.relations, m_r, std::move(displaced));
    } else {
        m_schema.Place(m_schema.relations, m_r, std::move(relation));
    }
    ++table.relcount;
    ++m_r;
}

// The field list stays text here and is resolved in Finish. The property text is searched
// case-sensitively, and an index without "Asc" in it is descending.
void TSchemaBuilder::AddIndex(const TSysIndexRow& row)
{
    TSTable& table = *m_table;
    if (table.ind0 == -1)
        table.ind0 = m_x;
    auto index = std::make_unique<TSIndex>();
    index->name = row.indexname.left(TSIndex::MaxNameLength);
    index->old_name = row.oldName;
    index->fields = row.fields;
    index->ascend = row.prop.contains(QLatin1String("Asc"));
    index->unique = row.prop.contains(QLatin1String("Un"));
    index->rtid = m_t;
    m_schema.Place(m_schema.indexes, m_x, std::move(index));
    ++m_x;
    ++table.indcount;
}

void TSchemaBuilder::EndTable()
{
    // The table lands at m_t, the number its fields, indexes and relations already carry as rtid,
    // so the counter may advance only afterwards.
    m_schema.Place(m_schema.tables, m_t, std::move(m_table));
    ++m_t;
}

void TSchemaBuilder::Finish()
{
    trace(QStringLiteral("SysDataToSchema end of *21 reading"));
    // The resolve steps below loop up to these counts, so they have to be set first.
    m_schema.tablecount = m_schema.tableextcount = m_t;
    m_schema.fieldcount = m_f;
    m_schema.indexcount = m_x;
    m_schema.relatcount = m_r;
    m_schema.Resize(m_schema.tables, m_t);
    m_schema.Resize(m_schema.fields, m_f);
    m_schema.Resize(m_schema.indexes, m_x);
    m_schema.Resize(m_schema.relations, m_r);

    const QStringList counts = {
        QString::number(m_t) + QStringLiteral(" Tables that they contain ... "),
        QString::number(m_f) + QStringLiteral(" Fields ..."),
        QString::number(m_x) + QStringLiteral(" Indexes and ..."),
        QString::number(m_r) + QStringLiteral(" Ralations between the Tables."),
    };
    trace(QStringLiteral("The Database contains :"));
    for (const QString& line : counts)
        trace(line);
    m_report << QString() << QStringLiteral("The Database contains :") << counts << QString();

    trace(QStringLiteral("get run-time ids 1"));
    // Indexes come first because resolveRelations compares their resolved field positions.
    resolveIndexFields();
    trace(QStringLiteral("get run-time ids 2"));
    resolveFields();
    trace(QStringLiteral("get run-time ids 3"));
    resolveRelations();
}

// Splits each index's field list at ";" and looks the names up in the index's own table.
// "CODE;DAY" gives fldcount 2 and the positions of CODE and DAY in the schema's field list. An
// empty index name, an unknown field or more than MaxFields names puts an error line in the
// report, and the loop goes on with the next index.
void TSchemaBuilder::resolveIndexFields()
{
    for (int x = 0; x < m_schema.indexcount; ++x) {
        TSIndex* index = m_schema.Index(x);
        TSTable* table = index ? m_schema.Table(index->rtid) : nullptr;
        if (!index || !table)
            continue;
        trace(QStringLiteral("Table : ") + table->name + QStringLiteral(", ifields : ") + index->fields);
        bool failed = index->name.isEmpty();
        if (!failed) {
            index->fldcount = 0;
            QString rest = index->fields;
            while (!rest.isEmpty()) {
                const qsizetype cut = rest.indexOf(QLatin1Char(';'));
                const QString fieldName = cut < 0 ? rest : rest.left(cut);
                rest = cut < 0 ? QString() : rest.mid(cut + 1).left(100);
                if (index->fldcount >= TSIndex::MaxFields) {
                    failed = true;
                    break;
                }
                const TSField* field = table->FieldDef(fieldName);
                if (!field) {
                    failed = true;
                    break;
                }
                index->rfid[static_cast<size_t>(index->fldcount++)] = field->rid;
            }
        }
        if (failed) {
            const QString line =
                QStringLiteral("Error in Index ") + index->name + QStringLiteral(" in Table ") + table->name;
            trace(line);
            m_report.append(line);
        }
    }
}

void TSchemaBuilder::resolveFields()
{
    for (int f = 0; f < m_schema.fieldcount; ++f) {
        if (TSField* field = m_schema.Field(f))
            field->rfid = m_schema.TableIndexOf(field->rtname);
    }
}

void TSchemaBuilder::resolveRelations()
{
    for (int r = 0; r < m_schema.relatcount; ++r) {
        TSRelat* relation = m_schema.Relation(r);
        if (!relation)
            continue;
        relation->rpid = m_schema.TableIndexOf(relation->rpname);
        if (const TSTable* table = m_schema.Table(relation->rtid)) {
            // Looks for an index on just the relation's field. rxid is a position in the whole
            // index list: ind0 = 12 and i = 2 give 14. There is no break, so the last match wins;
            // without one rxid stays -1.
            for (int i = 0; i < table->indcount; ++i) {
                const TSIndex* index = table->IndexAt(i);
                if (index && index->fldcount == 1 && index->rfid[0] == relation->rfid)
                    relation->rxid = table->ind0 + i;
            }
        }
    }
    trace(QStringLiteral("check for unsustisfied relations"));
    for (int r = 0; r < m_schema.relatcount; ++r) {
        const TSRelat* relation = m_schema.Relation(r);
        // A relation whose parent is not found is reported but stays in the schema with rpid -1.
        if (relation && relation->rpid == -1)
            m_report.append(QStringLiteral("Undefined relation : ") + relation->caption);
    }
}

}  // namespace zentra
