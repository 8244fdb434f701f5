#pragma once
// What every designable element of a form shares: one resource record of its own, read
// and written through one table of tags; a design flag switched by the designer; and the
// rows it shows in the property inspector, read and applied through one table of rows.
// An element class lists its tags and rows once; reading, writing, listing and setting
// all follow those lists, so the four can never disagree about a property.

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

// One property of an element's record. A tag with more than one slot is written once
// per slot in slot order; the reader fills the next slot with each occurrence. A tag of
// no slots is only read (any number of times); the class writes it in WriteMore.
struct ElementTag {
    quint16 tag;
    ValueKind type;
    std::function<QVariant(const TControl&, int slot)> get;
    std::function<void(TControl&, int slot, const QVariant&)> set;
    int slotCount = 1;
};
using ElementTags = std::vector<ElementTag>;

// A tag of an element class T, from accessors on T.
template <class T, class Get, class Set>
ElementTag TagOf(quint16 tag, ValueKind type, Get get, Set set)
{
    return {tag, type, [get](const TControl& c, int) { return QVariant(get(static_cast<const T&>(c))); },
            [set](TControl& c, int, const QVariant& v) { set(static_cast<T&>(c), v); }};
}
// Top, Left, Width or Height (0 to 3) of any element.
ElementTag GeometryTag(quint16 tag, int which);
// The element's component name; a name the owner already holds fails as the framework does.
ElementTag NameTag(quint16 tag);
// The Align of any element, as a byte.
ElementTag AlignTag(quint16 tag);

// One row of the inspector: its caption, how it is edited, its value as text and what
// setting a text does to one element. Choice rows show the chosen name and take a name
// or its index.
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

// Rows every geometry-bearing element shares (numbers; a text that is no number keeps the
// current value).
ElementRow GeometryRow(const QString& caption, int which);
ElementRow NameRow();  // renames; a duplicate name fails
// A choice row over an integer property: shows the name at the value, takes a name or a number.
ElementRow ChoiceRow(const QString& caption, const QStringList& choices, std::function<int(const TControl&)> get,
                     std::function<void(TControl&, int)> set);
// "Free", "Top", "Down", "Left", "Right", "Client": the choices of every Align row.
const QStringList& AlignChoices();

class TDesignable {
public:
    virtual ~TDesignable() = default;

    virtual quint16 RecordKind() const = 0;
    virtual const ElementTags& RecordTags() const = 0;
    virtual const ElementInspector& Inspector() const = 0;
    // The designer's component list shows the element under this text.
    virtual QString DesignerEntry() const = 0;

    bool Designing() const { return m_designing; }
    virtual void SetDesigning(bool on) { m_designing = on; }

    // Reads the record from after its kind word up to its end word (unknown tags skipped
    // by their size, nested kinds ignored), shows the element and applies the class's fix-ups.
    void LoadFromRes(TRes& res);
    // Writes the kind word, every tag in table order and the end word; nothing for an
    // element that is not stored.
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
    // Items the class writes itself after the table's tags, before the end word.
    virtual void WriteMore(TRes&) const {}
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
// The bevel look of a panel element: its inner or outer bevel as a byte, its bevel width
// (below 1 raises a range error on reading) and its border width as a byte.
ElementTag BevelTag(quint16 tag, bool inner);
ElementTag BevelWidthTag(quint16 tag);
ElementTag BorderWidthTag(quint16 tag);
// "None", "Lowered", "Raised", "Space": the choices of every bevel row.
const QStringList& BevelChoices();
// The eight font tags from `first` on: name ("System" on reading keeps the application's
// font), colour, size, height, then bold, italic, underline and strike-out as 0/1 bytes.
ElementTags FontTags(quint16 first);
}  // namespace zentra
