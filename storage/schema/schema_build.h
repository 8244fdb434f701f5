#pragma once
// Builds the in-memory dictionary from the rows of the system dictionary: the table
// lists (OV_SYS21, OV_ZEN21, OV_LOC21), their field tables and index tables. The caller
// reads the rows from the database and feeds them here in order; the builder makes the
// entries, the key and foreign-key relations, and then resolves the run-time ids,
// writing progress and problems to the report and the trace.

#include "storage/schema/schema_model.h"

namespace zentra {

// Which table list a table was read from.
enum class SysList { Sys, Zen, Loc };

// One row of a table list, flag columns already read ("1" is set).
struct TSysTableRow {
    QString filename;
    QString descr;
    QString ufield;  // as read, trailing blanks kept
    bool pub = false;
    bool rodata = false;
    bool roschema = false;
    bool process = false;
};

// One row of a field table.
struct TSysFieldRow {
    QString descr;
    QString fldname;
    qint32 len = 0;
    qint32 dtype = 0;
    bool pub = false;
    bool req = false;
    QString rtable0, rtable, rtable2;
    qint32 dataitem = 0;
};

// One row of an index table.
struct TSysIndexRow {
    QString indexname;
    QString oldName;
    QString fields;
    QString prop;
};

class TSchemaBuilder {
public:
    using TraceSink = std::function<void(const QString&)>;

    // Empties `schema`; lines go to `report`. Without a sink, traces go to the
    // application's trace.
    TSchemaBuilder(TRdb& schema, QStringList& report, TraceSink trace = {});

    // Starts the next table of `list`; returns its entry (bind a dataset to it here).
    TSTable* BeginTable(const TSysTableRow& row, SysList list);
    void AddField(const TSysFieldRow& row);
    void AddIndex(const TSysIndexRow& row);
    void EndTable();
    // Sets the counts, reports them and resolves the run-time ids of indexes, fields
    // and relations.
    void Finish();

private:
    void trace(const QString& line);
    void addRelation(const QString& caption, const QString& parent, bool keyRelation);
    void resolveIndexFields();
    void resolveFields();
    void resolveRelations();

    TRdb& m_schema;
    QStringList& m_report;
    TraceSink m_trace;
    std::unique_ptr<TSTable> m_table;  // the table being read
    QString m_ufield;                  // its UFIELD text as read
    int m_t = 0, m_f = 0, m_x = 0, m_r = 0;
};

}  // namespace zentra
