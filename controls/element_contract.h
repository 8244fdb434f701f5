#pragma once
// What every designable element of a form shares: one resource record of its own, read
// and written through its kind's schema; a design flag switched by the designer; and the
// rows it shows in the property inspector, each made from a row of the same schema. An
// element class binds its tags and rows to members once; the schema says the rest, so the
// reader, the writer, the inspector and the property index cannot disagree about a tag.

#include "forms/field_inspector.h"
#include "forms/record_tags.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace zentra {

class TControl;
class TRes;

// An element's record: its kind's schema (storage/schema/form_record_schema.h) bound to the
// element. The schema says each tag's value kind, its order and whether it is written; the
// binding only gives and takes the values. A per-button tag (repeated) gives one value per
// slot and takes the n-th record into slot n.
using ElementTag = RecordTag<TControl>;
using ElementTags = std::vector<ElementTag>;
using ElementRecord = RecordBinding<TControl>;

// A tag of an element class T, from accessors on T.
template <class T, class Get, class Set>
ElementTag TagOf(quint16 tag, Get get, Set set)
{
    return {tag, [get](const TControl& c) { return QVariant(get(static_cast<const T&>(c))); },
            [set](TControl& c, const QVariant& v, int) { set(static_cast<T&>(c), v); }};
}
// (Top, Left, Width and Height are GeometryTag<TControl>, forms/record_tags.h.)
// The element's component name; a name the owner already holds fails as the framework does.
ElementTag NameTag(quint16 tag);
// The Align of any element.
ElementTag AlignTag(quint16 tag);

// One row of the inspector: its caption and how it is edited (its schema row's), its value
// as text and what setting a text does to one element. Choice rows show the chosen name and
// take a name or its index. A heading has a caption only.
struct ElementRow {
    QString caption;
    InspectorKind kind = InspectorKind::Text;
    std::function<QString(const TControl&)> get;
    std::function<void(TControl&, const QString&)> set;
    QStringList choices;
};
struct ElementInspector {
    std::vector<ElementRow> rows;  // by row index
    std::vector<int> order;        // the order the inspector lists them in; empty = by index
    bool accept = false;           // the inspector shows its "Accept" button
};

// The row of a schema field (RecordSchema::Row) with its value and its setting.
ElementRow FieldRow(const RecordField& field, std::function<QString(const TControl&)> get,
                    std::function<void(TControl&, const QString&)> set);
// A geometry row (a number; a text that is no number keeps the current value).
ElementRow GeometryRow(const RecordField& field, int which);
ElementRow NameRow(const RecordField& field);  // renames; a duplicate name fails
// A choice row over an integer property: shows the name at the value, takes a name or a number.
ElementRow ChoiceRow(const RecordField& field, const QStringList& choices, std::function<int(const TControl&)> get,
                     std::function<void(TControl&, int)> set);
// A row that only heads the rows below it.
ElementRow HeadingRow(const QString& caption);
// "Free", "Top", "Down", "Left", "Right", "Client": the choices of every Align row.
const QStringList& AlignChoices();

// An element that keeps only its place: the tags Top, Left, Width and Height (1 to 4) and
// Align (5) of its schema, and their inspector rows; `placed` runs after a new alignment.
ElementTags PlaceTags();
std::vector<ElementRow> PlaceRows(const RecordSchema& schema, std::function<void(TControl&)> placed = {});

class TDesignable {
public:
    virtual ~TDesignable() = default;

    virtual const ElementRecord& Record() const = 0;
    quint16 RecordKind() const { return Record().Schema().kind; }
    virtual const ElementInspector& Inspector() const = 0;
    // The designer's component list shows the element under this text.
    virtual QString DesignerEntry() const = 0;

    bool Designing() const { return m_designing; }
    virtual void SetDesigning(bool on) { m_designing = on; }

    // Reads the record from after its kind word up to its end word (unknown tags skipped
    // by their size, a kind word among them read over), shows the element and applies the
    // class's fix-ups. A value the element refuses raises once the record is read.
    void LoadFromRes(TRes& res);
    // Writes the kind word, every bound tag in the schema's order and the end word; nothing
    // for an element that is not stored.
    void SaveToRes(TRes& res) const;

    // The inspector's value texts, by row index; and one row applied to every selected element.
    QStringList InspectorValues() const;
    static void SetInspectorValue(const std::vector<TDesignable*>& selected, int row, const QString& text);
    // The row whose caption this is (case-insensitive), or -1.
    int InspectorRow(const QString& caption) const;

protected:
    virtual void BeforeLoad() {}
    virtual void Loaded() {}
    virtual bool Stored() const { return true; }
    TControl& Self();
    const TControl& Self() const;

private:
    bool m_designing = false;
};

// The designable element a control is, or none.
TDesignable* AsDesignable(TControl* control);

}  // namespace zentra

namespace zentra {
class TDataPanel;
// The key field of a data group: its own, else the key field of its main table.
QString GroupKeyField(const TDataPanel& group);
// The bevel look of a panel element: its inner or outer bevel, its bevel width (below 1
// raises a range error on reading) and its border width.
ElementTag BevelTag(quint16 tag, bool inner);
ElementTag BevelWidthTag(quint16 tag);
ElementTag BorderWidthTag(quint16 tag);
// "None", "Lowered", "Raised", "Space": the choices of every bevel row.
const QStringList& BevelChoices();
// The eight font tags from `first` on: name ("System" on reading keeps the application's
// font), colour, size, height, then bold, italic, underline and strike-out as 0 or 1.
ElementTags FontTags(quint16 first);
}  // namespace zentra
