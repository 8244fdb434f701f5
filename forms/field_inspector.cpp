/*
 * Shows and changes a field's properties through a table of rows, each pairing a function that
 * reads a property as text with one that writes it back. Small builders make the rows from a
 * record tag and a member pointer, and makeRows puts them together once, at first use. A row's
 * position in that table is its identity: filling, pick lists, setting and the display order all
 * go by it. A typed value travels from SetFieldInspectorValue through the row's setter into each
 * selected field, whose prompt is then set again.
 */
#include "forms/field_inspector.h"

#include "forms/data_panel.h"
#include "forms/edit_field.h"
#include "storage/schema/form_record_schema.h"
#include "storage/schema/schema_model.h"

#include <algorithm>

namespace zentra {

// Against No/Yes, "yes" and "1" both give 1, while "2" gives -1. Blanks around the text are
// ignored.
int InspectorChoiceIndex(const QStringList& choices, const QString& text)
{
    // Captions are tried before positions, so a choice whose caption is itself a number wins over
    // the choice at that position.
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    bool ok = false;
    const int index = text.trimmed().toInt(&ok);
    return ok && index >= 0 && index < choices.size() ? index : -1;
}

// Empty text and "12.5" are not whole numbers, so both give the fallback.
int InspectorNumberOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

namespace {

// Each row but one (a caption-less row kept for its place) is made from a tag of the field's
// record: its caption and kind are the schema's.
QString captionOf(quint16 tag)
{
    return record_schema::EditField().Row(tag).caption;
}
InspectorKind kindOf(quint16 tag)
{
    return record_schema::EditField().Row(tag).inspector;
}

// In this list and the three below, a choice's position is the value stored in the field, so
// entries must not be reordered or inserted in between.
const QStringList kYesNo{QStringLiteral("No"), QStringLiteral("Yes")};
// Positions are cast straight to TEdType when the kind row is set, so this order has to follow
// that enumeration.
const QStringList kKinds{QStringLiteral("Edit"),  QStringLiteral("Combo"), QStringLiteral("Check"),
                         QStringLiteral("List"),  QStringLiteral("Memo"),  QStringLiteral("Date"),
                         QStringLiteral("Image"), QStringLiteral("Time"),  QStringLiteral("Code Editor")};
const QStringList kBevels{QStringLiteral("None"), QStringLiteral("Lowered"), QStringLiteral("Raised"),
                          QStringLiteral("Space")};
const QStringList kAlignments{QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")};

// The member pointer is captured by value, so the row can read and write any field it is later
// given.
FieldInspectorRow text(quint16 tag, QString TEdit1::*member)
{
    return {captionOf(tag),
            kindOf(tag),
            [member](const TEdit1& f) { return f.*member; },
            [member](TEdit1& f, const QString& v) { f.*member = v; },
            {}};
}

// Same as `text`, but the member lives in the field's binding, reached through Source().
FieldInspectorRow boundText(quint16 tag, QString TDSource::*member)
{
    return {captionOf(tag),
            kindOf(tag),
            [member](const TEdit1& f) { return f.Source().*member; },
            [member](TEdit1& f, const QString& v) { f.Source().*member = v; },
            {}};
}

// Unreadable text stores `fallback` instead of leaving the old number, unlike the rows with fixed
// choices, which ignore it.
template <typename M>
FieldInspectorRow number(quint16 tag, M TEdit1::*member, int fallback = 0)
{
    return {captionOf(tag),
            kindOf(tag),
            [member](const TEdit1& f) { return QString::number(f.*member); },
            [member, fallback](TEdit1& f, const QString& v) { f.*member = M(InspectorNumberOr(v, fallback)); },
            {}};
}

// Any value but zero reads as "Yes", and setting writes exactly 0 or 1. Text that is neither
// choice leaves the member alone.
FieldInspectorRow yesNo(quint16 tag, qint32 TEdit1::*member)
{
    return {captionOf(tag), kindOf(tag), [member](const TEdit1& f) { return kYesNo.value(f.*member != 0 ? 1 : 0); },
            [member](TEdit1& f, const QString& v) {
                if (const int i = InspectorChoiceIndex(kYesNo, v); i >= 0)
                    f.*member = i;
            },
            kYesNo};
}

// `which` picks from top, left, width and height, in that order. All four are read again at each
// set, so typing "120" for `which` 2 changes the width and keeps the rest.
FieldInspectorRow geometry(quint16 tag, int which)
{
    const auto read = [which](const TEdit1& f) {
        const int values[4] = {f.Top(), f.Left(), f.Width(), f.Height()};
        return values[which];
    };
    return {captionOf(tag),
            kindOf(tag),
            [read](const TEdit1& f) { return QString::number(read(f)); },
            [read, which](TEdit1& f, const QString& v) {
                int values[4] = {f.Top(), f.Left(), f.Width(), f.Height()};
                // Unreadable text falls back to the current measure, so the field stays where it
                // is.
                values[which] = InspectorNumberOr(v, read(f));
                // SetBounds takes left before top, hence the swapped first two indexes.
                f.SetBounds(values[1], values[0], values[2], values[3]);
            },
            {}};
}

// The null setter marks a row that cannot be typed into; SetFieldInspectorValue tests for it
// before calling.
FieldInspectorRow dialog(quint16 tag)
{
    return {captionOf(tag), kindOf(tag), [](const TEdit1&) { return QString(); }, nullptr, {}};
}

// The data source choices: "<Empty>", then every field of every table of the group.
struct SourceChoice {
    // The defaults, no table and no field, stand for "<Empty>".
    int table = -1;
    TSField* field = nullptr;
};
// Choices and captions are filled in step, so a position in one is the same position in the other.
// The list follows the field's own group and is rebuilt at each call.
std::vector<SourceChoice> sourceChoices(const TEdit1& f, QStringList* captions)
{
    // The inner braces make one default entry: the list starts with "<Empty>" at position 0, not
    // with nothing.
    std::vector<SourceChoice> choices{{}};
    if (captions)
        *captions = QStringList{QStringLiteral("<Empty>")};
    // A field without a group gets "<Empty>" alone.
    TDataPanel* group = f.Source().Group;
    for (int i = 0; group && i < group->TableCount(); ++i) {
        TSTable* table = group->TableAt(i);
        TSField* entry = group->EntryField(i);
        for (int j = 0; table && j < table->fldcount; ++j) {
            TSField* field = table->FieldAt(j);
            // A missing field is skipped in both lists, so a choice's position cannot be worked
            // out from `j`.
            if (!field)
                continue;
            choices.push_back({i, field});
            // The first table's fields read "TABLE.FIELD". A further table with an entry field
            // reads "TABLE.ENTRY.FIELD", which tells apart two links to the same table.
            if (captions)
                *captions << (i == 0 || !entry ? table->name + u'.' + field->name
                                               : table->name + u'.' + entry->name + u'.' + field->name);
        }
    }
    return choices;
}

FieldInspectorRow dataSource()
{
    // The getter gives the choice's position as text, not its caption; the setter accepts either,
    // so a value read here can be set again.
    return {captionOf(37),
            kindOf(37),
            [](const TEdit1& f) {
                // The choice of the bound field on its own table (a table the group reaches
                // twice, through two links, lists the field twice).
                const std::vector<SourceChoice> choices = sourceChoices(f, nullptr);
                const TDSource& s = f.Source();
                // A binding with no table entry (-1) is looked for on the first table.
                const int table = std::max(s.TableEntry, 0);
                // Starts at 1 to pass over "<Empty>". This pass wants the field on its own table;
                // the next one settles for the same field on any table of the group.
                for (size_t i = 1; i < choices.size(); ++i)
                    if (s.SchemaField && choices[i].field == s.SchemaField && choices[i].table == table)
                        return QString::number(i);
                for (size_t i = 1; i < choices.size(); ++i)
                    if (s.SchemaField && choices[i].field == s.SchemaField)
                        return QString::number(i);
                // Position 0 is "<Empty>": the field is unbound, or its schema field is not in the
                // group.
                return QStringLiteral("0");
            },
            [](TEdit1& f, const QString& v) {
                QStringList captions;
                const std::vector<SourceChoice> choices = sourceChoices(f, &captions);
                const int index = InspectorChoiceIndex(captions, v);
                TDSource& s = f.Source();
                // Only 0, a deliberate "<Empty>", clears the binding. Text that matches nothing
                // gives -1 and leaves the binding as it was.
                if (index <= 0) {
                    if (index == 0) {
                        s.SchemaField = nullptr;
                        s.TableEntry = -1;
                        s.FieldName.clear();
                        s.TableName.clear();
                    }
                    return;
                }
                // An index above 0 exists only when the group listed tables, so `s.Group` and the
                // choice's table and field are not null from here on.
                const SourceChoice& c = choices[size_t(index)];
                s.FieldName = c.field->name;
                s.TableName = s.Group->TableAt(c.table)->name;
                if (TSField* entry = s.Group->EntryField(c.table))
                    s.GroupFieldName = entry->name;
                s.SavedTableIndex = c.table;
                // The field is bound by its record id together with the table's position in the
                // group, since the id alone would not tell two links to one table apart.
                s.Bind(c.field->rid, c.table);
            },
            {}};
}

// The order of these calls sets the row indexes that FieldInspectorOrder and the row 5 test in
// FieldInspectorPickList rely on. A row inserted in the middle shifts all those after it; one
// added at the end disturbs none, but shows only once it is listed in the order.
std::vector<FieldInspectorRow> makeRows()
{
    std::vector<FieldInspectorRow> rows;
    rows.push_back({captionOf(5),
                    kindOf(5),
                    [](const TEdit1& f) { return f.LCaption; },
                    [](TEdit1& f, const QString& v) { f.SetPrompt(v); },
                    {}});
    rows.push_back(geometry(1, 0));
    rows.push_back(geometry(2, 1));
    rows.push_back(geometry(3, 2));
    rows.push_back(geometry(4, 3));
    // Row 5, the one whose choices are built for each field.
    rows.push_back(dataSource());
    rows.push_back(dialog(10));
    rows.push_back(boundText(18, &TDSource::EditingForm));
    rows.push_back(boundText(19, &TDSource::FunctionText));
    rows.push_back({captionOf(21),
                    kindOf(21),
                    [](const TEdit1& f) { return QString::number(f.Source().Decimals); },
                    [](TEdit1& f, const QString& v) { f.Source().SetDecimals(InspectorNumberOr(v, 0)); },
                    {}});
    rows.push_back(boundText(22, &TDSource::VariableName));
    rows.push_back(yesNo(23, &TEdit1::Printed));
    rows.push_back(number(24, &TEdit1::BorderWidth));
    // An empty name is ignored, so clearing the text keeps the old name.
    rows.push_back({captionOf(25),
                    kindOf(25),
                    [](const TEdit1& f) { return f.Name(); },
                    [](TEdit1& f, const QString& v) {
                        if (!v.isEmpty())
                            f.SetName(v);
                    },
                    {}});
    rows.push_back(yesNo(31, &TEdit1::Password));
    rows.push_back(number(27, &TEdit1::PromptWidth));
    rows.push_back(boundText(28, &TDSource::SelectionList));
    rows.push_back({captionOf(29), kindOf(29),
                    [](const TEdit1& f) { return kYesNo.value(f.Source().Required ? 1 : 0); },
                    [](TEdit1& f, const QString& v) {
                        if (const int i = InspectorChoiceIndex(kYesNo, v); i >= 0)
                            f.Source().Required = quint8(i);
                    },
                    kYesNo});
    // The kind is changed through SetEditKind, not by writing `Typ` directly.
    rows.push_back({captionOf(30), kindOf(30), [](const TEdit1& f) { return kKinds.value(int(f.Typ)); },
                    [](TEdit1& f, const QString& v) {
                        if (const int i = InspectorChoiceIndex(kKinds, v); i >= 0)
                            f.SetEditKind(TEdType(i));
                    },
                    kKinds});
    rows.push_back(text(32, &TEdit1::BeforeExit));
    rows.push_back({captionOf(33),
                    kindOf(33),
                    [](const TEdit1& f) { return QString::number(f.Source().LineNumber); },
                    [](TEdit1& f, const QString& v) { f.Source().LineNumber = InspectorNumberOr(v, 0); },
                    {}});
    rows.push_back(yesNo(58, &TEdit1::NowTime));
    rows.push_back(number(35, &TEdit1::PrintCol));
    rows.push_back({captionOf(36),
                    kindOf(36),
                    [](const TEdit1& f) { return f.Source().DisplayFormat; },
                    [](TEdit1& f, const QString& v) { f.Source().SetFormat(v); },
                    {}});
    rows.push_back(dialog(43));
    rows.push_back(dialog(44));
    rows.push_back(boundText(45, &TDSource::TblListName));
    for (const quint16 tag : {quint16(46), quint16(47)}) {
        // The row's functions outlive the loop, so they capture this pointer by value. Tag 46
        // edits the inner bevel and 47 the outer.
        quint8 TEdit1::*member = tag == 46 ? &TEdit1::BevelInner : &TEdit1::BevelOuter;
        rows.push_back({captionOf(tag), kindOf(tag), [member](const TEdit1& f) { return kBevels.value(f.*member); },
                        [member](TEdit1& f, const QString& v) {
                            if (const int i = InspectorChoiceIndex(kBevels, v); i >= 0)
                                f.*member = quint8(i);
                        },
                        kBevels});
    }
    // Unreadable text gives a bevel width of 1, where the other number rows fall back to 0.
    rows.push_back(number(48, &TEdit1::BevelWidth, 1));
    // The two free functions below already have the getter's and setter's signatures, so they
    // serve as the row directly.
    rows.push_back({captionOf(50), kindOf(50), SelectionFormatText, SetSelectionFormatText, {}});
    rows.push_back(text(53, &TEdit1::EditMask));
    rows.push_back(yesNo(54, &TEdit1::ForeignEdit));
    rows.push_back({captionOf(55), kindOf(55), [](const TEdit1& f) { return kAlignments.value(f.AlignmentCode); },
                    [](TEdit1& f, const QString& v) {
                        if (const int i = InspectorChoiceIndex(kAlignments, v); i >= 0)
                            f.AlignmentCode = quint8(i);
                    },
                    kAlignments});
    rows.push_back(boundText(56, &TDSource::SelectionSQL));
    // Row 35 reads "No" and cannot be set. Removing it would move rows 36 to 40 down by one, and
    // the display order names them by index.
    rows.push_back({QString(), InspectorKind::YesNo, [](const TEdit1&) { return kYesNo.front(); }, nullptr, kYesNo});
    rows.push_back(text(59, &TEdit1::MultiSelectSep));
    rows.push_back(yesNo(60, &TEdit1::ExclZone));
    rows.push_back(yesNo(61, &TEdit1::ExplainValue));
    rows.push_back(yesNo(62, &TEdit1::Hyperlink));
    rows.push_back(yesNo(63, &TEdit1::CallPhone));
    return rows;
}

}  // namespace

const std::vector<FieldInspectorRow>& FieldInspectorRows()
{
    // Built at the first call and not changed afterwards, so the returned reference stays good for
    // the rest of the program.
    static const std::vector<FieldInspectorRow> rows = makeRows();
    return rows;
}

const std::vector<int>& FieldInspectorOrder()
{
    // Each number is a row index and its place here is the place on screen: the name (13) comes
    // first, then the prompt (0), its width (15) and the data source (5).
    static const std::vector<int> order{13, 0,  15, 5,  8,  9,  10, 7, 32, 33, 11, 14, 17, 18, 21, 38, 39, 36, 40, 19,
                                        20, 23, 31, 26, 16, 34, 30, 1, 2,  3,  4,  24, 25, 12, 27, 28, 29, 6,  37};
    return order;
}

// The list follows row indexes, not the display order, so the name is at 13 although it is shown
// first.
QStringList FillFieldInspector(const TEdit1& field)
{
    QStringList values;
    for (const FieldInspectorRow& row : FieldInspectorRows())
        values << row.get(field);
    return values;
}

QStringList FieldInspectorPickList(const TEdit1& field, int row)
{
    // The data source row holds no choices of its own, because they depend on the group of the
    // field asked about. This number has to follow that row if the table changes.
    if (row == 5) {
        QStringList captions;
        sourceChoices(field, &captions);
        return captions;
    }
    const std::vector<FieldInspectorRow>& rows = FieldInspectorRows();
    return row >= 0 && size_t(row) < rows.size() ? rows[size_t(row)].choices : QStringList();
}

void SetFieldInspectorValue(const std::vector<TEdit1*>& selected, int row, const QString& text)
{
    const std::vector<FieldInspectorRow>& rows = FieldInspectorRows();
    // Calling an empty std::function throws, so rows without a setter stop here along with indexes
    // outside the table.
    if (row < 0 || size_t(row) >= rows.size() || !rows[size_t(row)].set)
        return;
    for (TEdit1* field : selected) {
        // Each field interprets the text for itself: a data source given as a position is looked
        // up in that field's own group.
        rows[size_t(row)].set(*field, text);
        field->SetPrompt(field->LCaption);
    }
}

QString SelectionFormatText(const TEdit1& field)
{
    QString text;
    for (int i = 0; i < field.SelectionColumns.size(); ++i) {
        // The widths may be fewer than the columns; a column without one is written with 0.
        const int width = size_t(i) < field.SelectionWidths.size() ? field.SelectionWidths[size_t(i)] : 0;
        text += field.SelectionColumns[i] + u';' + QString::number(width) + u';';
    }
    return text;
}

// "CODE;20;NAME;80;" splits into five items, the last one empty. Names are taken from positions 0
// and 2, widths from 1 and 3, and the empty name at 4 ends the loop.
void SetSelectionFormatText(TEdit1& field, const QString& text)
{
    const QStringList items = text.split(u';');
    // Both lists are emptied first, so empty text removes all columns.
    field.SelectionColumns.clear();
    field.SelectionWidths.clear();
    // Steps over name and width pairs up to position 100, which allows at most 51 columns.
    for (int j = 0; j <= 100 && j < items.size(); j += 2) {
        const QString name = items[j].trimmed();
        // A blank name ends the list, and whatever follows it is dropped.
        if (name.isEmpty())
            break;
        field.SelectionColumns << name;
        // A missing or unreadable width becomes 0, so the two lists stay equally long:
        // "CODE;20;NAME" is written back as "CODE;20;NAME;0;".
        field.SelectionWidths.push_back(j + 1 < items.size() ? InspectorNumberOr(items[j + 1], 0) : 0);
    }
}

}  // namespace zentra
