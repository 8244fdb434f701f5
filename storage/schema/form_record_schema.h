#pragma once
// The form file's vocabulary, one schema per record kind: each tag with its name, how its
// value is stored, the caption and kind of its row in the designer's inspector, and flags.
// The readers and writers of form elements, their inspector rows and the property index are
// all made from these tables, so a tag is described once. They are plain tables here, below
// the form runtime, because the property index reads forms without building them; the form
// runtime binds each row to the member it fills (forms/record_tags.h).

#include <QString>
#include <QVariant>

#include <vector>

namespace zentra {

class TRes;

// How a record's value is stored: 4-byte integer, 4-byte long, one byte, or a string.
enum class ValueKind : quint8 { Int, Long, Byte, Str };

// How the designer's inspector shows and edits a row.
enum class InspectorKind : quint8 { Text, Number, YesNo, Choice, Dialog };

namespace record_flag {
constexpr quint8 Repeated = 1;    // one record per item: code lines, list columns
constexpr quint8 ReadOnly = 2;    // older files hold it; it is read, never written
constexpr quint8 Unindexed = 4;   // the property index leaves its entries unnamed
constexpr quint8 Layout = 8;      // the form's own placement, left out of a "contents only" save
constexpr quint8 TabPager = 16;   // written only for a form with a tab pager
constexpr quint8 PerButton = 32;  // a navigator's per-button list: the n-th record is button n
}  // namespace record_flag

struct RecordField {
    quint16 tag = 0;
    QString name;  // the property index's name part, without its leading dot
    ValueKind kind = ValueKind::Int;
    QString caption;  // the inspector row made from this tag; empty when none is
    InspectorKind inspector = InspectorKind::Text;
    quint8 flags = 0;

    bool Has(quint8 flag) const { return (flags & flag) != 0; }
};

struct RecordSchema {
    quint16 kind = 0;
    QString word;                     // the path word of the property index
    std::vector<RecordField> fields;  // in the order the writer writes them

    const RecordField* Find(quint16 tag) const;
    // The field of `tag` with its inspector row; raises std::logic_error when it has none,
    // so an inspector table naming a row the schema lacks fails on its first use.
    const RecordField& Row(quint16 tag) const;
    // The field whose inspector caption is `caption`; raises std::logic_error when none is,
    // so an inspector table naming a row the schema lacks fails on its first use.
    const RecordField& ByCaption(const QString& caption) const;
};

// Kind words of the designable records.
namespace form_kind {
constexpr quint16 Form = 10000;
constexpr quint16 OldGroup = 10001;
constexpr quint16 CommandButton = 10002;
constexpr quint16 EditField = 10003;
constexpr quint16 ReportPage = 10005;
constexpr quint16 ReportCell = 10006;
constexpr quint16 Shape = 10007;
constexpr quint16 DataList = 10010;
constexpr quint16 Navigator = 10016;
constexpr quint16 Label = 10017;
constexpr quint16 ProgressBar = 10018;
constexpr quint16 ProgressMemo = 10019;
constexpr quint16 Component = 10020;
constexpr quint16 Notes = 10021;
constexpr quint16 Scheduler = 10024;
constexpr quint16 Camera = 10025;
constexpr quint16 DataGroup = 11001;
constexpr quint16 Panel = 11002;
constexpr quint16 Splitter = 11003;
constexpr quint16 ToolBar = 11004;
constexpr quint16 MediaPlayer = 11005;
constexpr quint16 Browser = 11006;
}  // namespace form_kind

// The schemas. A report page (kind 10005) has two: the page at the form's top level and
// the bands inside it.
namespace record_schema {
const RecordSchema& Form();
const RecordSchema& DataGroup();
const RecordSchema& Panel();
const RecordSchema& OldGroup();
const RecordSchema& CommandButton();
const RecordSchema& EditField();
const RecordSchema& Shape();
const RecordSchema& DataList();
const RecordSchema& ReportPage();
const RecordSchema& ReportBand();
const RecordSchema& ReportCell();
const RecordSchema& Navigator();
const RecordSchema& Label();
const RecordSchema& ProgressBar();
const RecordSchema& ProgressMemo();
const RecordSchema& Notes();
const RecordSchema& Scheduler();
const RecordSchema& Camera();
const RecordSchema& ToolBar();
const RecordSchema& Splitter();
// Records the property index skips whole: all their fields are unindexed.
const RecordSchema& Component();
const RecordSchema& MediaPlayer();
const RecordSchema& Browser();
// Every schema above.
const std::vector<const RecordSchema*>& All();
}  // namespace record_schema

// Reads a record's value with the primitive of its kind (`size` is used only by strings).
QVariant ReadTagValue(TRes& res, ValueKind kind, qint32 size);
// Writes one record of `tag` holding `value` stored as `kind`.
void WriteTagValue(TRes& res, quint16 tag, ValueKind kind, const QVariant& value);

}  // namespace zentra
