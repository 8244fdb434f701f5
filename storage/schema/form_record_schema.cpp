/*
 * Describes, for each kind of form object, which tags its record may hold, how each value is
 * stored and which values have a row in the inspector. Each table is chained together once by the
 * Schema builder, kept in a function-local static and handed out by reference, so pointers from
 * Find() and All() stay usable while the program runs. A field's kind is what ReadTagValue and
 * WriteTagValue need to move its value between a TRes and a QVariant. Tags and kinds are the
 * stored format itself: changing one in a table makes existing files read wrongly.
 */
#include "storage/schema/form_record_schema.h"
#include "storage/schema/metric_record_schema.h"

#include "storage/resources/res_stream.h"

#include <stdexcept>

namespace zentra {

// Searches in table order and returns the first match, or null for a tag the table does not list.
// The pointer leads into `fields`, so it is good as long as that list is not changed.
const RecordField* RecordSchema::Find(quint16 tag) const
{
    for (const RecordField& field : fields)
        if (field.tag == tag)
            return &field;
    return nullptr;
}

// Stricter than Find(): the tag must also have a caption. In EditField, Row(5) returns "lcaption",
// but Row(6) raises because "etype" was added without an inspector row. The logic_error marks a
// mistake in the calling code, not bad input.
const RecordField& RecordSchema::Row(quint16 tag) const
{
    const RecordField* field = Find(tag);
    if (!field || field->caption.isEmpty())
        throw std::logic_error(
            QStringLiteral("The record %1 has no inspector row of tag %2").arg(word).arg(tag).toStdString());
    return *field;
}

// The caption must match exactly, case and spaces included, and the first field bearing it wins.
// In EditField "Border Width" leads to tag 24, since the byte of the same name at tag 49 has no
// caption.
const RecordField& RecordSchema::ByCaption(const QString& caption) const
{
    for (const RecordField& field : fields)
        if (field.caption == caption)
            return field;
    throw std::logic_error(
        QStringLiteral("The record %1 has no inspector row \"%2\"").arg(word, caption).toStdString());
}

// Call it with the position just after the record's tag and size. Only Str uses `size`; the other
// kinds consume their own fixed width, so a kind that disagrees with the file leaves the position
// inside the record or beyond it, and the next tag is read from the wrong place.
QVariant ReadTagValue(TRes& res, ValueKind kind, qint32 size)
{
    switch (kind) {
    case ValueKind::Int: return res.ReadInt();
    case ValueKind::Long: return res.ReadLongint();
    // Widened to int, so the three numeric kinds all arrive as an int variant and toInt() in
    // WriteTagValue gets the same number back.
    case ValueKind::Byte: return int(res.ReadByte());
    case ValueKind::Str: return res.ReadString(size);
    }
    // Reached only with a kind that is none of the four, and gives an invalid QVariant. Leaving
    // out a default case lets compilers warn when a new kind is not handled above.
    return {};
}

// Writes the whole record, header included, so the caller adds no tag of its own. A variant that
// cannot be converted is stored as 0 or as an empty text, because that is what toInt() and
// toString() return for it.
void WriteTagValue(TRes& res, quint16 tag, ValueKind kind, const QVariant& value)
{
    switch (kind) {
    case ValueKind::Int: res.WriteInt(tag, value.toInt()); break;
    case ValueKind::Long: res.WriteLongint(tag, value.toInt()); break;
    // Keeps the low eight bits only: 300 would be stored as 44.
    case ValueKind::Byte: res.WriteByte(tag, quint8(value.toInt())); break;
    case ValueKind::Str: res.WriteString(tag, value.toString()); break;
    }
}

namespace {

constexpr ValueKind I = ValueKind::Int;
constexpr ValueKind L = ValueKind::Long;
constexpr ValueKind B = ValueKind::Byte;
constexpr ValueKind S = ValueKind::Str;

using record_flag::Layout;
using record_flag::PerButton;
using record_flag::ReadOnly;
using record_flag::Repeated;
using record_flag::TabPager;
using record_flag::Unindexed;

// A schema written tag by tag, with the blocks several kinds share.
class Schema {
public:
    // Kind and word are set once; the calls that follow append fields and return the builder
    // itself. The order of the chained calls therefore becomes the order of `fields`, which Find()
    // and ByCaption() search from the front.
    Schema(quint16 kind, const char* word)
    {
        m_schema.kind = kind;
        m_schema.word = QLatin1String(word);
    }
    Schema& add(quint16 tag, const char* name, ValueKind kind, quint8 flags = 0)
    {
        // The empty caption is what marks a field without an inspector row: Row() refuses it. The
        // inspector kind given here is a mere filler.
        m_schema.fields.push_back({tag, QLatin1String(name), kind, QString(), InspectorKind::Text, flags});
        return *this;
    }
    // A tag with its row in the inspector.
    Schema& row(quint16 tag, const char* name, ValueKind kind, const char* caption, InspectorKind inspector,
                quint8 flags = 0)
    {
        // The same as add() but with a caption, which is what lets Row() and ByCaption() find the
        // field.
        m_schema.fields.push_back({tag, QLatin1String(name), kind, QLatin1String(caption), inspector, flags});
        return *this;
    }
    // Top, left, width and height from tag `t`, each with its number row when `rows`.
    Schema& geometry(quint16 t = 1, bool rows = false, quint8 flags = 0)
    {
        // Takes four tags in a row: geometry(2) makes top 2, left 3, width 4 and height 5, so the
        // next free tag is 6. The order of the names is the stored order and must stay top, left,
        // width, height.
        const char* names[4] = {"top", "left", "width", "height"};
        const char* captions[4] = {"Top", "Left", "Width", "Height"};
        // The sum of two quint16 values is an int, and a braced initialiser does not accept that
        // narrowing without the cast.
        for (quint16 i = 0; i < 4; ++i)
            m_schema.fields.push_back({quint16(t + i), QLatin1String(names[i]), I,
                                       rows ? QLatin1String(captions[i]) : QString(), InspectorKind::Number, flags});
        return *this;
    }
    // Font name, colour, size, height and the four style flags from tag `t`; the inspector
    // edits them together in its font dialog, named by the first.
    Schema& font(quint16 t, bool row = false)
    {
        // The parameter `row` hides the method of the same name, hence `this->`. Only the font
        // name can get a caption, so ByCaption("Font") returns tag `t`, and the other seven values
        // are reached by adding 1 to 7 to it.
        if (row)
            this->row(t, "fontname", S, "Font", InspectorKind::Dialog);
        else
            add(t, "fontname", S);
        // The block spans eight tags: font(7) fills 7 to 14, and the caller's next field can start
        // at 15. The block takes no flags, so a kind that needs flags on its font must list the
        // tags one by one, as OldGroup does.
        return add(t + 1, "fontcolor", L)
            .add(t + 2, "fontsize", I)
            .add(t + 3, "fontheight", I)
            .add(t + 4, "fontbold", B)
            .add(t + 5, "fontitalic", B)
            .add(t + 6, "fontunderline", B)
            .add(t + 7, "fontstrikeout", B);
    }
    // Bevel inner, bevel outer, bevel width and border width from tag `t`.
    Schema& border(quint16 t, bool rows = false)
    {
        // The two forms do not cover the same tags. Without rows the block fills four, so
        // border(20) ends at 23. With rows it fills three, so border(22, true) ends at 24 and the
        // caller adds the border width itself, because its tag, kind and caption differ between
        // the kinds that use it.
        if (!rows)
            return add(t, "bevelinner", B)
                .add(t + 1, "bevelouter", B)
                .add(t + 2, "bevelwidth", I)
                .add(t + 3, "borderwidth", B);
        return row(t, "bevelinner", B, "Bevel Inner", InspectorKind::Choice)
            .row(t + 1, "bevelouter", B, "Bevel Outer", InspectorKind::Choice)
            .row(t + 2, "bevelwidth", I, "Bevel Width", InspectorKind::Number);
    }
    // Moves the table out and leaves the builder empty, so it must be the last call of a chain.
    // The result is returned by value and outlives the temporary builder.
    RecordSchema done() { return std::move(m_schema); }

private:
    RecordSchema m_schema;
};

}  // namespace

namespace record_schema {

// None of the form's own fields has a caption, so Row() and ByCaption() raise for all of them and
// Find() is the way in. Tag 13 is not listed; Find(13) returns null.
const RecordSchema& Form()
{
    // The static is built on the first call, and C++ makes that safe when several threads arrive
    // together. A Str record is cut to 255 characters on writing, so a longer script or help text
    // can only be kept as several records of one tag; that is what Repeated allows for tags 15,
    // 16, 19 and 20. Tags 6 to 10 carry TabPager besides Layout, so a test for Layout alone picks
    // them up as well.
    static const RecordSchema schema = Schema(form_kind::Form, "form")
                                           .geometry(1, false, Layout)
                                           .add(5, "color", L, Layout)
                                           .add(6, "nttop", I, Layout | TabPager)
                                           .add(7, "ntleft", I, Layout | TabPager)
                                           .add(8, "ntwidth", I, Layout | TabPager)
                                           .add(9, "ntheight", I, Layout | TabPager)
                                           .add(10, "ntalign", B, Layout | TabPager)
                                           .add(11, "nttpr", I, ReadOnly)
                                           .add(12, "caption1", S, Layout)
                                           .add(14, "helpcontext", I, Layout)
                                           .add(15, "script", S, Repeated)
                                           .add(16, "endscript", S, Repeated | ReadOnly | Unindexed)
                                           .add(17, "activemodalform", I)
                                           .add(18, "maximized", B, ReadOnly)
                                           .add(19, "helpuser", S, Repeated)
                                           .add(20, "helpdeveloper", S, Repeated)
                                           .add(21, "position", I)
                                           .add(22, "agent", S, Unindexed)
                                           .done();
    return schema;
}

// All twelve fields have captions, so Row() works for each tag from 1 to 12. This kind has no
// geometry block: tag 1 is a text here, not the top position.
const RecordSchema& DataGroup()
{
    using K = InspectorKind;
    static const RecordSchema schema = Schema(form_kind::DataGroup, "datapanel")
                                           .row(1, "expr", S, "Link Expression", K::Text)
                                           .row(2, "tname", S, "Table", K::Choice)
                                           .row(3, "task", B, "Task", K::Choice)
                                           .row(4, "kind", B, "DataBase Type", K::Choice)
                                           .row(5, "rid", I, "Link", K::Choice)
                                           .row(6, "formdf", S, "Default Values", K::Text)
                                           .row(7, "tabledf", S, "Table Values", K::Text)
                                           .row(8, "labelflag", I, "Change Prompt", K::Number)
                                           .row(9, "showtype", I, "Display Type", K::Choice)
                                           .row(10, "ufield", S, "Unique Field", K::Text)
                                           .row(11, "utable", S, "Unique Table", K::Text)
                                           .row(12, "inmemorydata", I, "Local Data", K::Number)
                                           .done();
    return schema;
}

// The panel's geometry is shifted by one tag, after its alignment.
const RecordSchema& Panel()
{
    // The blocks are laid end to end: alignment 1, geometry 2 to 5, tab order 6, font 7 to 14,
    // colour 15, and further on border 20 to 23 with "pscale" at 24. Lengthening a shared block
    // would make it run into the tag after it, and Find() would then return whichever field was
    // added first.
    static const RecordSchema schema = Schema(form_kind::Panel, "dpanel")
                                           .add(1, "align", B)
                                           .geometry(2)
                                           .add(6, "taborder0", I)
                                           .font(7)
                                           .add(15, "color", L)
                                           .add(16, "caption", S)
                                           .add(17, "vscrollflag", I)
                                           .add(18, "hscrollflag", I)
                                           .add(19, "picture", S)
                                           .border(20)
                                           .add(24, "pscale", I)
                                           .add(25, "tname", S)
                                           .add(26, "showcaption", B)
                                           .add(27, "name", S)
                                           .add(28, "contentheight", I, Unindexed)
                                           .add(29, "contentwidth", I, Unindexed)
                                           .add(30, "detailzone", B, Unindexed)
                                           .done();
    return schema;
}

// The old group record: a panel and its data group in one record, read from older files
// and never written (a form read from it is written back as a group and a panel). The
// group's tags stand for those of the data-group record of the same name.
const RecordSchema& OldGroup()
{
    // Given to all the fields below, so a new one must carry it too, or it would be treated
    // differently from the rest of the record.
    constexpr quint8 R = ReadOnly | Unindexed;
    // Font (21 to 28) and border (40 to 43) are spelled out because font() and border() cannot
    // pass flags on. To match a group's value with the data-group record go by name, not by
    // number: "expr" is 12 here and 1 there, "tname" 13 here and 2 there. Gaps such as 6 to 11 are
    // not listed, so Find() returns null for them.
    static const RecordSchema schema = Schema(form_kind::OldGroup, "oldgroup")
                                           .add(1, "align", B, R)
                                           .geometry(2, false, R)
                                           .add(12, "expr", S, R)
                                           .add(13, "tname", S, R)
                                           .add(16, "task", B, R)
                                           .add(18, "kind", B, R)
                                           .add(19, "rid", I, R)
                                           .add(20, "taborder0", I, R)
                                           .add(21, "fontname", S, R)
                                           .add(22, "fontcolor", L, R)
                                           .add(23, "fontsize", I, R)
                                           .add(24, "fontheight", I, R)
                                           .add(25, "fontbold", B, R)
                                           .add(26, "fontitalic", B, R)
                                           .add(27, "fontunderline", B, R)
                                           .add(28, "fontstrikeout", B, R)
                                           .add(29, "formdf", S, R)
                                           .add(30, "tabledf", S, R)
                                           .add(31, "color", L, R)
                                           .add(32, "caption", S, R)
                                           .add(33, "vscrollflag", I, R)
                                           .add(34, "labelflag", I, R)
                                           .add(35, "hscrollflag", I, R)
                                           .add(36, "picture", S, R)
                                           .add(37, "showtype", I, R)
                                           .add(40, "bevelinner", B, R)
                                           .add(41, "bevelouter", B, R)
                                           .add(42, "bevelwidth", I, R)
                                           .add(43, "borderwidth", B, R)
                                           .add(44, "pscale", I, R)
                                           .add(46, "ufield", S, R)
                                           .add(47, "utable", S, R)
                                           .done();
    return schema;
}

// The font block starts at 8 and ends at 15, and the next listed tag is 20; 16 to 19 are unknown
// to Find(). No field has a caption, so this table offers nothing to Row() or ByCaption().
const RecordSchema& CommandButton()
{
    static const RecordSchema schema = Schema(form_kind::CommandButton, "commandbtn")
                                           .geometry()
                                           .add(5, "comstr", S)
                                           .add(6, "caption", S)
                                           .add(7, "shortcutexp", S)
                                           .font(8)
                                           .add(20, "bitmapf", S)
                                           .add(21, "taborder0", I)
                                           .add(22, "name", S)
                                           .done();
    return schema;
}

// ".borderwidth" twice: tag 24 (int, the inspector's) and tag 49 (byte, of the border
// block). Tags 50 to 52 are the selection list's format: a count, then one name and one
// width per column, written in pairs.
const RecordSchema& EditField()
{
    using K = InspectorKind;
    static const RecordSchema schema = Schema(form_kind::EditField, "edit")
                                           .geometry(1, true)
                                           .row(5, "lcaption", S, "Prompt", K::Text)
                                           .add(6, "etype", B)
                                           .add(7, "fid", I)
                                           .add(8, "tno", I, ReadOnly)
                                           .add(9, "taborder0", I)
                                           .font(10, true)
                                           .row(18, "editform", S, "Editing Form", K::Text)
                                           .row(19, "fun", S, "Function", K::Text)
                                           .row(21, "dec", I, "Decimals", K::Number)
                                           .row(22, "memofun", S, "MemoFun", K::Text)
                                           .row(23, "printflag", I, "Printed", K::YesNo)
                                           .row(24, "borderwidth", I, "Border Width", K::Number)
                                           .row(25, "name", S, "Name", K::Text)
                                           .row(27, "labwidth", I, "Prompt Width", K::Number)
                                           .row(28, "lookuplist", S, "Selection List", K::Text)
                                           .row(29, "required", B, "Required", K::YesNo)
                                           .row(30, "typ", B, "Type", K::Choice)
                                           .row(31, "password", I, "Password", K::YesNo)
                                           .row(32, "onbeforeexitproc", S, "BeforeExit", K::Text)
                                           .row(33, "row", I, "Line", K::Number)
                                           .add(34, "prow", I)
                                           .row(35, "pcol", I, "Print Col", K::Number)
                                           .row(36, "fmt", S, "Format", K::Text)
                                           .row(37, "fldname", S, "Data Source", K::Choice)
                                           .add(38, "tblname", S)
                                           .add(39, "fkname", S)
                                           .add(40, "memo_tname", S, ReadOnly)
                                           .add(41, "memo_fname0", S, ReadOnly)
                                           .add(42, "memo_mline", I, ReadOnly)
                                           .row(43, "color", I, "Color", K::Dialog)
                                           .row(44, "bordercolor", I, "Border Color", K::Dialog)
                                           .row(45, "tbllist", S, "TBL List", K::Text)
                                           .border(46, true)
                                           .add(49, "borderwidth", B)
                                           .row(50, "selcount", I, "Selection List Format", K::Text)
                                           .add(51, "selfields", S, Repeated)
                                           .add(52, "selwidths", I, Repeated)
                                           .row(53, "editmask", S, "Edit Mask", K::Text, Unindexed)
                                           .row(54, "foreignedit", I, "Foreign Edit", K::YesNo, Unindexed)
                                           .row(55, "alignment", B, "Alignment", K::Choice, Unindexed)
                                           .row(56, "selectionsql", S, "Selection SQL", K::Text, Unindexed)
                                           .row(58, "nowtime", I, "Now Time", K::YesNo, Unindexed)
                                           .row(59, "multiselectsep", S, "Multi Select Sep", K::Text, Unindexed)
                                           .row(60, "exclzone", I, "Excl Zone", K::YesNo, Unindexed)
                                           .row(61, "explainvalue", I, "Explain Value", K::YesNo, Unindexed)
                                           .row(62, "hyperlink", I, "Hyperlink", K::YesNo, Unindexed)
                                           .row(63, "callphone", I, "Call Phone", K::YesNo, Unindexed)
                                           .done();
    return schema;
}

// Two values look alike: "width" (tag 3, caption "Width") is the size of the control, "width1"
// (tag 5, caption "Pen Width") that of the pen. Code that looks them up by name or caption has to
// use the exact text.
const RecordSchema& Shape()
{
    using K = InspectorKind;
    // The font runs from 12 to 19 and the bevels from 22 to 24. The border width is added apart at
    // 25, with a caption, because the block with rows stops at the bevel width. In EditField the
    // captioned border width is an int at tag 24, so neither tag nor kind can be carried over from
    // one to the other.
    static const RecordSchema schema = Schema(form_kind::Shape, "shape")
                                           .geometry(1, true)
                                           .row(5, "width1", I, "Pen Width", K::Number)
                                           .row(6, "color", L, "Color", K::Choice)
                                           .row(7, "shape", B, "Type", K::Choice)
                                           .row(8, "text", S, "Text", K::Text)
                                           .row(9, "imagefile", S, "Bitmap", K::Text)
                                           .row(10, "name", S, "Name", K::Text)
                                           .row(11, "pencolor", L, "Pen Color", K::Dialog)
                                           .font(12, true)
                                           .row(20, "fillcolor", L, "Fill Color", K::Dialog)
                                           .row(21, "stretch1", B, "Stretched", K::YesNo)
                                           .border(22, true)
                                           .row(25, "borderwidth", B, "Border Width", K::Number)
                                           .row(26, "toptext", S, "Top Text", K::Text, Unindexed)
                                           .row(27, "align", B, "Position", K::Choice, Unindexed)
                                           .done();
    return schema;
}

// Each column list is one record per column, so the n-th occurrence is column n; the list
// writes the column count (tag 6) before each of them.
const RecordSchema& DataList()
{
    // With three columns there are three records of tag 9, and the third holds the width of the
    // third column. Leaving out a record for one column would shift the values of the columns
    // after it, so an empty value must still take its place. Geometry starts at 40 here, so tags 1
    // to 4 are option bytes. The numbering has gaps, for instance from 55 to 100, and a new tag
    // must avoid the numbers in use.
    static const RecordSchema schema = Schema(form_kind::DataList, "dlist")
                                           .add(1, "uselocators", B)
                                           .add(2, "usecaptions", B)
                                           .add(3, "usevscroll", B)
                                           .add(4, "usehscroll", B)
                                           .add(6, "dfieldcount", I)
                                           .add(7, "dfields", I, Repeated)
                                           .add(8, "captions", S, Repeated)
                                           .add(9, "colwidths", I, Repeated)
                                           .add(10, "tfields", I, Repeated)
                                           .add(11, "colcolors", L, Repeated | Unindexed)
                                           .add(19, "color", L)
                                           .add(20, "editforms", S, Repeated)
                                           .add(21, "funs", S, Repeated)
                                           .add(22, "taborder0", I)
                                           .add(24, "decs", I, Repeated)
                                           .add(25, "lookuplists", S, Repeated)
                                           .add(26, "rowheight", I)
                                           .add(28, "fldnames", S, Repeated)
                                           .add(29, "tblnames", S, Repeated)
                                           .add(30, "fmts", S, Repeated)
                                           .add(31, "groups", I, Repeated | Unindexed)
                                           .add(32, "alignments", B, Repeated | Unindexed)
                                           .geometry(40)
                                           .add(44, "align", B)
                                           .add(45, "rowheight0", I)
                                           .add(46, "uselines", B)
                                           .add(47, "wraptext", B, Unindexed)
                                           .add(48, "grouplines", B, Unindexed)
                                           .add(51, "cellselect", B, Unindexed)
                                           .add(52, "stretchpercent", I, Unindexed)
                                           .add(53, "uniformcolwidth", I, Unindexed)
                                           .add(54, "fixedrows", I, Unindexed)
                                           .add(55, "groupbox", B, Unindexed)
                                           .add(100, "name", S, Unindexed)
                                           .done();
    return schema;
}

// Pages and bands are stored under the same kind word, form_kind::ReportPage, so that word alone
// does not say which of the two tables applies; the schema words, "reppanel0" here and "reppanel"
// for the band, do differ.
const RecordSchema& ReportPage()
{
    using K = InspectorKind;
    // Choosing the wrong table of the two misreads data: tag 25 is a text here but an int in
    // ReportBand, and tag 26 is the "picture" text here but the int "tlines" there. Geometry has
    // no captions here, so Row(1) raises for a page and works for a band.
    static const RecordSchema schema = Schema(form_kind::ReportPage, "reppanel0")
                                           .geometry()
                                           .row(8, "dataname", S, "Data Name", K::Text)
                                           .row(9, "pwidth", I, "Page Width", K::Number)
                                           .row(10, "pheight", I, "Page Height", K::Number)
                                           .row(11, "lmargin", I, "Left Margin", K::Number)
                                           .row(12, "rmargin", I, "Right Margin", K::Number)
                                           .row(13, "tmargin", I, "Top Margin", K::Number)
                                           .row(14, "bmargin", I, "Bottom Margin", K::Number)
                                           .add(15, "rname", S)
                                           .add(16, "qparam", B)
                                           .add(17, "plegma", B)
                                           .add(23, "page_tlines", I)
                                           .add(24, "page_tcols", I)
                                           .add(25, "startlines", S, Repeated | ReadOnly | Unindexed)
                                           .add(26, "picture", S)
                                           .add(27, "stiles", I)
                                           .add(100, "continouspage", I)
                                           .add(101, "printrotbmp", I)
                                           .add(102, "printdatetime", I)
                                           .done();
    return schema;
}

// Shares its kind word with ReportPage, so a lookup by kind has to tell the two apart by something
// else.
const RecordSchema& ReportBand()
{
    using K = InspectorKind;
    // Tags 8 and 15 mean the same as in ReportPage, but others do not: 19 to 21 exist only here,
    // and 25 is the group's order number. The four line lists, 20, 21, 27 and 28, are Repeated, so
    // each may arrive as several records and needs a list to collect them.
    static const RecordSchema schema = Schema(form_kind::ReportPage, "reppanel")
                                           .geometry(1, true)
                                           .row(6, "ptype", B, "Band", K::Choice)
                                           .row(8, "dataname", S, "Data Name", K::Text)
                                           .add(15, "rname", S)
                                           .row(19, "fomad", S, "Group Field", K::Text)
                                           .add(20, "beforelines", S, Repeated | ReadOnly | Unindexed)
                                           .add(21, "afterlines", S, Repeated | ReadOnly | Unindexed)
                                           .row(25, "group_id", I, "Group Order", K::Number)
                                           .add(26, "tlines", I)
                                           .add(27, "afterdisplines", S, Repeated | ReadOnly | Unindexed)
                                           .add(28, "beforedisplines", S, Repeated | ReadOnly | Unindexed)
                                           .row(29, "pgbrk_after", B, "New Page After", K::YesNo)
                                           .row(30, "reccount", I, "Records", K::Number)
                                           .add(31, "xoffset", I)
                                           .add(32, "yoffset", I)
                                           .done();
    return schema;
}

// "expr" and "text" are separate fields: the expression at tag 5 has an inspector row, while the
// text at tag 6 has none and is reached through Find() only.
const RecordSchema& ReportCell()
{
    using K = InspectorKind;
    // The geometry (1 to 4) and the font (10 to 17) come from the shared blocks; "col" and "row"
    // follow directly at 18 and 19. The cell's place is thus held in two ways, by position and by
    // column and row, and "ptop" and "pleft" at 26 and 27 are further fields without captions.
    static const RecordSchema schema = Schema(form_kind::ReportCell, "cell")
                                           .geometry(1, true)
                                           .row(5, "expr", S, "Expression", K::Text)
                                           .add(6, "text", S)
                                           .row(7, "cname", S, "Name", K::Text)
                                           .row(8, "alignment", B, "Text Alignment", K::Choice)
                                           .row(9, "fmt", S, "Format", K::Text)
                                           .font(10, true)
                                           .row(18, "col", I, "Column", K::Number)
                                           .row(19, "row", I, "Row", K::Number)
                                           .add(20, "toform", B)
                                           .add(21, "memoline", I)
                                           .add(22, "relabs", I)
                                           .add(23, "recoffset", I)
                                           .add(24, "descr", S)
                                           .row(25, "varheight", I, "Variable Height", K::YesNo)
                                           .add(26, "ptop", I)
                                           .add(27, "pleft", I)
                                           .done();
    return schema;
}

const RecordSchema& Navigator()
{
    using K = InspectorKind;
    // Marks the values kept once per button, such as hint, key and width. Fields without it, such
    // as "align" or "color", hold one value for the whole navigator.
    constexpr quint8 Each = Repeated | PerButton;
    // Captions need care here: "Name" belongs to the per-button "bnames" (tag 40), while the
    // navigator's own name (tag 28) has the caption "T Name". In the same way "Position" is tag 10
    // and "B Position" tag 43. The bevels take 14 to 16, so the border width follows at 17, and
    // the font fills 20 to 27 just before the name at 28.
    static const RecordSchema schema = Schema(form_kind::Navigator, "nav")
                                           .geometry(1, true)
                                           .row(5, "funs", S, "Expression", K::Text, Each)
                                           .row(6, "visible1", I, "Display", K::Choice, Each)
                                           .row(7, "bitmaps", S, "Picture", K::Text, Each)
                                           .row(8, "hints", S, "Hint", K::Text, Each)
                                           .row(9, "keys", S, "Key", K::Text, Each)
                                           .row(10, "align", B, "Position", K::Choice)
                                           .row(11, "horizontal", B, "Horiz/Vert", K::Choice)
                                           .row(12, "bcaptions", S, "Text", K::Text, Each)
                                           .row(13, "noweb", I, "No Web = 1", K::Number, Each)
                                           .border(14, true)
                                           .row(17, "borderwidth", B, "Border Width", K::Number)
                                           .row(18, "color", L, "Color", K::Dialog)
                                           .row(19, "btncount", I, "Buttons Count", K::Number)
                                           .font(20, true)
                                           .row(28, "name", S, "T Name", K::Text, Unindexed)
                                           .row(40, "bnames", S, "Name", K::Text, Each | Unindexed)
                                           .row(41, "bwidths", I, "B Width", K::Number, Each | Unindexed)
                                           .row(42, "bheights", I, "B Height", K::Number, Each | Unindexed)
                                           .row(43, "baligns", B, "B Position", K::Choice, Each | Unindexed)
                                           .done();
    return schema;
}

// The label's text is "caption" at tag 6 and its name is "lname" at 18, not "name" as in most
// other kinds that have one. Tags 5 and 7 are not listed.
const RecordSchema& Label()
{
    using K = InspectorKind;
    // The bevel fields have the tags and kinds that border(20, true) would give, yet are written
    // out because their captions have no space: "BevelInner", not "Bevel Inner". ByCaption()
    // compares the exact text, so using the shared block instead would break lookups by these
    // captions.
    static const RecordSchema schema = Schema(form_kind::Label, "label")
                                           .geometry(1, true)
                                           .row(6, "caption", S, "Caption", K::Text)
                                           .row(8, "alignment", B, "Position", K::Choice)
                                           .row(9, "color", I, "Color", K::Dialog)
                                           .font(10, true)
                                           .row(18, "lname", S, "Name", K::Text)
                                           .row(19, "hint", S, "Hint", K::Text)
                                           .row(20, "bevelinner", B, "BevelInner", K::Choice)
                                           .row(21, "bevelouter", B, "BevelOuter", K::Choice)
                                           .row(22, "bevelwidth", I, "BevelWidth", K::Number)
                                           .row(23, "borderwidth", B, "BorderWidth", K::Number)
                                           .row(24, "exclzone", I, "Excl Zone", K::Choice, Unindexed)
                                           .done();
    return schema;
}

const RecordSchema& ProgressBar()
{
    // Holds nothing but its place, with captions, so ByCaption("Top") gives tag 1 and
    // ByCaption("Height") tag 4.
    static const RecordSchema schema = Schema(form_kind::ProgressBar, "progbar").geometry(1, true).done();
    return schema;
}

const RecordSchema& ProgressMemo()
{
    // The name takes tag 5, the first one free after the geometry block.
    static const RecordSchema schema = Schema(form_kind::ProgressMemo, "progmemo")
                                           .geometry(1, true)
                                           .row(5, "name", S, "Name", InspectorKind::Text)
                                           .done();
    return schema;
}

const RecordSchema& Notes()
{
    // Tag 5 is a byte here but a text in ProgressMemo. A tag has a meaning only together with its
    // kind, so the table must be chosen before a value is read.
    static const RecordSchema schema = Schema(form_kind::Notes, "notes")
                                           .geometry(1, true)
                                           .row(5, "align", B, "Position", InspectorKind::Choice)
                                           .done();
    return schema;
}

const RecordSchema& ToolBar()
{
    // A toolbar has no stored geometry: tag 1 is the alignment byte and tag 2 the name. Code that
    // takes tags 1 to 4 for top, left, width and height would be wrong for this kind and for
    // Splitter.
    static const RecordSchema schema = Schema(form_kind::ToolBar, "toolbar")
                                           .row(1, "align", B, "Position", InspectorKind::Choice)
                                           .row(2, "name", S, "Name", InspectorKind::Text)
                                           .done();
    return schema;
}

const RecordSchema& Splitter()
{
    // Its fields equal those of ToolBar, but it has its own kind and word. The two tables are
    // separate objects, so a field added to one does not appear in the other.
    static const RecordSchema schema = Schema(form_kind::Splitter, "splitter")
                                           .row(1, "align", B, "Position", InspectorKind::Choice)
                                           .row(2, "name", S, "Name", InspectorKind::Text)
                                           .done();
    return schema;
}

// The generic component: a plain control's published properties as name and value pairs.
const RecordSchema& Component()
{
    using K = InspectorKind;
    constexpr quint8 U = Unindexed;
    // The n-th "propname" belongs to the n-th "propvalue". They are separate records with separate
    // tags, so a reader has to keep the order of both lists, and a writer must write a value even
    // when it is empty, or the later pairs no longer match. The geometry has no captions, unlike
    // name and class.
    static const RecordSchema schema = Schema(form_kind::Component, "component")
                                           .geometry(1, false, U)
                                           .row(5, "name", S, "Name", K::Text, U)
                                           .row(6, "class", S, "Type", K::Text, U)
                                           .add(7, "propname", S, Repeated | U)
                                           .add(8, "propvalue", S, Repeated | U)
                                           .done();
    return schema;
}

// The media player and the browser page name themselves before their geometry.
const RecordSchema& MediaPlayer()
{
    constexpr quint8 U = Unindexed;
    // With the name at tag 1 the geometry moves to 2 to 5, so "Top" is tag 2. Asking
    // ByCaption("Top") gives the right tag for this kind as well as for those that start at 1.
    static const RecordSchema schema = Schema(form_kind::MediaPlayer, "mediaplayer")
                                           .row(1, "name", S, "Name", InspectorKind::Text, U)
                                           .geometry(2, true, U)
                                           .done();
    return schema;
}

namespace {
// A control that stores its place only: top, left, width, height and its Align.
RecordSchema PlaceOnly(quint16 kind, const char* word)
{
    // Builds a new table on each call; the four functions below keep the result in a static of
    // their own, so it happens once per kind. A field added here would appear in all four kinds,
    // and a control that needs more than its place must get its own table, as Browser does.
    constexpr quint8 U = Unindexed;
    return Schema(kind, word).geometry(1, true, U).row(5, "align", B, "Position", InspectorKind::Choice, U).done();
}
}  // namespace

const RecordSchema& Scheduler()
{
    // The table is a copy of its own, so its address differs from those of the other place-only
    // kinds and can stand for this kind.
    static const RecordSchema schema = PlaceOnly(form_kind::Scheduler, "scheduler");
    return schema;
}

const RecordSchema& Camera()
{
    static const RecordSchema schema = PlaceOnly(form_kind::Camera, "camera");
    return schema;
}

const RecordSchema& MetricChart()
{
    static const RecordSchema schema = PlaceOnly(form_kind::MetricChart, "metricchart");
    return schema;
}

const RecordSchema& MetricDashboard()
{
    // The word is "metric", not "metricdashboard"; it is also the word that error messages from
    // Row() and ByCaption() show for this kind.
    static const RecordSchema schema = PlaceOnly(form_kind::MetricDashboard, "metric");
    return schema;
}

const RecordSchema& Browser()
{
    using K = InspectorKind;
    constexpr quint8 U = Unindexed;
    // PlaceOnly does not fit because the name comes first: geometry is 2 to 5 and the alignment 6,
    // where PlaceOnly has 1 to 4 and 5. The address is a Str field, so one longer than 255
    // characters is cut when it is written.
    static const RecordSchema schema = Schema(form_kind::Browser, "browser")
                                           .row(1, "name", S, "Name", K::Text, U)
                                           .geometry(2, true, U)
                                           .row(6, "align", B, "Position", K::Choice, U)
                                           .row(7, "address", S, "Address", K::Text, U)
                                           .row(8, "statusbar", B, "Status Bar", K::YesNo, U)
                                           .done();
    return schema;
}

// The list is kept by hand: a kind added above without an entry here is not found by code that
// walks All().
const std::vector<const RecordSchema*>& All()
{
    // The first call builds all the tables it points to. They are finished before the list is, so
    // at program exit the list is destroyed first and its pointers do not dangle. ReportPage
    // stands before ReportBand, and both have the same kind, so a search by kind that stops at the
    // first match ends at the page.
    static const std::vector<const RecordSchema*> all{
        &Form(),       &DataGroup(), &Panel(),    &OldGroup(),    &CommandButton(),
        &EditField(),  &Shape(),     &DataList(), &ReportPage(),  &ReportBand(),
        &ReportCell(), &Navigator(), &Label(),    &ProgressBar(), &ProgressMemo(),
        &Notes(),      &ToolBar(),   &Splitter(), &Component(),   &MediaPlayer(),
        &Browser(),    &Scheduler(), &Camera(),   &MetricChart(), &MetricDashboard()};
    return all;
}

}  // namespace record_schema

}  // namespace zentra
