#pragma once
// TZFlatTable: a table held in memory, with field and index definitions, a dataset
// (db::Dataset: navigation, fields, editing and their hooks as every storage has them),
// an optional row order by fields or by one of its indexes, and a file of its own
// (flat_table_file.cpp). It serves as a query's page
// cache, a table's offline copy, scripts' scratch tables and the table export files.
//
// The rows live in the database layer's row store, one 16-byte cell per value, texts in
// UTF-8: appending a row costs no allocation beyond its texts. Closing keeps the rows;
// only new field definitions or loading a file replace them. Rows stay in the order they
// were appended unless an order is set; equal keys keep that order.

#include "platform/db/dataset.h"
#include "platform/db/field_type.h"
#include "platform/db/row_cursor.h"
#include "platform/db/row_store.h"
#include "platform/format/format_settings.h"
#include "storage/tables/flat_table_field.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace zentra {

// A field name must be usable in a ";"-separated field list: not empty, no ";", no
// blanks around it.
bool isValidFlatFieldName(const QString& name);
// The field types a flat table holds (and its files store): texts, integers, floats,
// dates, blobs and memos; not counters or times.
bool IsFlatFieldType(db::FieldType type);

struct FlatIndexDef {
    QString name;
    QString fields;  // field names separated by ";"
    int options = 0;
};

class TZFlatTable final : public db::Dataset, public db::FieldStore {
public:
    enum IndexOption { IndexDescending = 1 };

    TZFlatTable();
    ~TZFlatTable() override;

    // Definitions, only while closed. A new field definition discards the rows, which
    // belonged to the old ones. Types: string and wide string (size: the most
    // characters a value keeps, 0 for no limit), small integer, integer, float, date,
    // date-time, memo and blob (their size is ignored). Raise EDatabaseError for an
    // invalid or repeated name, another type, or an index over a field not defined.
    void addFieldDef(const QString& name, db::FieldType type, int size = 0);
    void addIndexDef(const QString& name, const QString& fieldNames, int options = 0);
    void clearDefinitions();  // fields, indexes and rows
    const std::vector<FlatIndexDef>& indexDefs() const { return m_indexes; }

    void open() override;   // at the first row
    void close() override;  // a pending edit is dropped; the rows stay
    State state() const override { return m_state; }
    // Taken from the application at construction: how dates and numbers read and write as text.
    void setFormatSettings(const FormatSettings& format) { m_format = format; }
    const FormatSettings& formatSettings() const override { return m_format; }

    // Row order by fields ("NAME;CODE"), texts without regard to case in the order of
    // the embedded database's collation; empty: the order of appending. Setting one of
    // the two clears the other. Raise EDatabaseError for a field or index not defined.
    void setIndexFieldNames(const QString& fieldNames);
    const QString& indexFieldNames() const { return m_indexFieldNames; }
    void setIndexName(const QString& name);
    const QString& indexName() const { return m_indexName; }

    void first() override;
    void last() override;
    int moveBy(int distance) override;
    bool eof() const override { return m_nav.eof; }
    bool bof() const override { return m_nav.bof; }
    bool isEmpty() const override { return m_nav.order.empty() && m_state != State::Insert; }
    // The rows held, also while the table is closed.
    int recordCount() const override { return int(m_nav.order.size()); }
    int recNo() const override;
    void setRecNo(int recNo) override;

    int fieldCount() const override { return int(m_fields.size()); }
    db::Field& field(int index) override;

    void cancel() override;
    bool modified() const override;

    // Deletes every row at once (the table stays open).
    void emptyTable();

    // Shows only the rows `passes` accepts: it is asked once per row, with the table
    // standing on that row, and the table then stands on its first shown row. The other
    // rows stay in the table (saved with it, shown again when the filter goes); a row
    // posted later shows until the next filter. None shows every row again.
    void setRowFilter(const std::function<bool()>& passes);
    bool rowFiltered() const { return m_filtered; }

    // The definitions and the posted rows, in the order of appending, written to a
    // temporary file and renamed over the file. Raise EFCreateError or EInOutError.
    void saveToFile(const QString& fileName) const;
    // Replaces definitions and rows with the file's; only while closed. A file that is
    // not a whole, valid flat-table file raises EReadError and leaves the table as it was.
    void loadFromFile(const QString& fileName);
    void loadFromData(QByteArrayView data, const QString& sourceName);
    // A text in code page 1253 (as a command carries it) into a text field of the row being
    // edited, converted straight to the UTF-8 the row keeps and cut to the field's size as
    // setAsString cuts it: a page cache's fill, without a text object per value. False, with
    // nothing changed, outside an edit or for a field that is not a text.
    bool setFieldCp1253(const db::Field& field, std::string_view bytes);
    // A number into a float, date or date-and-time field (a day number) or a whole number
    // into an integer field of the row being edited, kept as setFieldValue keeps it, without
    // a variant made and converted for each value. False, with nothing changed, outside an
    // edit, for a field of another type or a value setFieldValue would refuse or empty.
    bool setFieldFloat(const db::Field& field, double value);
    bool setFieldInteger(const db::Field& field, qint64 value);

private:
    // Dates a table keeps: the years 1 to 9999, as day numbers strictly between these
    // two. Before 1899 the fraction counts forward, so 0001-01-01 06:00 is -693593.25.
    static constexpr double kDayBeforeFirst = -693594;  // 0000-12-31
    static constexpr double kEndDay = 2958466;          // 10000-01-01

    friend class FlatTableFileReader;
    friend class FlatTableFileWriter;

    // A new row, appended or inserted alike, is placed by the order when posted, after
    // the rows with an equal key; without an order it goes last.
    void doEdit() override;  // on an empty table: append
    void doInsert() override { doAppend(); }
    void doAppend() override;
    void doPost() override;
    void doDelete() override;

    // Every read goes to the row itself: an edit writes into it, so the row being edited
    // or appended reads like any other (flat_table_field.cpp).
    bool fieldIsNull(const db::Field& field) const override;
    QVariant fieldValue(const db::Field& field) const override;
    QString fieldText(const db::Field& field) const override;
    qint64 fieldInteger(const db::Field& field) const override;
    double fieldFloat(const db::Field& field) const override;
    QByteArray fieldBytes(const db::Field& field) const override;
    void setFieldValue(const db::Field& field, const QVariant& value) override;
    void setFieldText(const db::Field& field, const QString& text) override;
    const db::Cell& cellOf(int column) const;

    bool editing() const { return m_state == State::Edit || m_state == State::Insert; }
    int currentRow() const;  // physical row, -1 when none
    void startChange(int column);
    void checkActive() const;
    void checkInactive() const;
    void checkBrowseMode();
    void resetRows();
    std::vector<std::pair<int, bool>> keysOfFields(const QString& fieldNames);  // raises for a field not defined
    std::vector<std::pair<int, bool>> keysOfIndex(const QString& name);         // raises for an index not defined
    void applyOrder(std::vector<std::pair<int, bool>> keys);
    bool rowLess(int a, int b) const;
    int compareCells(int rowA, int rowB, int column) const;
    bool orderKeyChanged() const;
    int placeInOrder(int row);
    void compactIfWasteful();

    std::vector<std::unique_ptr<db::Field>> m_fields;
    std::vector<FlatIndexDef> m_indexes;
    FormatSettings m_format;

    std::unique_ptr<db::RowStore> m_store;
    db::RowCursor m_nav;        // live physical rows in cursor order, the current one, Bof and Eof
    std::vector<int> m_hidden;  // live physical rows the row filter leaves out
    bool m_filtered = false;
    int m_deadRows = 0;  // physical rows deleted or cancelled, kept until compaction

    State m_state = State::Inactive;

    // Edits are written into the row itself; the cells they replaced are kept for cancel.
    int m_editRow = -1;
    std::vector<db::Cell> m_savedCells;
    std::vector<bool> m_changed;

    QString m_indexFieldNames;
    QString m_indexName;
    std::vector<std::pair<int, bool>> m_sortKeys;  // column, descending
};

}  // namespace zentra
