/*
 * Makes a progress bar, a memo, a splitter and a toolbar of the framework usable as designable
 * form elements. Each class describes itself through two tables, a record of numbered tags and an
 * inspector of rows, both tied to the same schema. A table is built on the first call and then
 * shared by the instances of its class, so nothing belonging to one control may go into it. Loaded
 * and SetDesigning then set the state of the single control.
 */
#include "controls/element_progress.h"

#include "forms/form_elements.h"
#include "platform/ui/forms.h"

namespace zentra {

namespace {

// Tags 1 to 4 stand for geometry values 0 to 3. geometryRows pairs the same numbers, so the two
// have to change together.
ElementTags geometryTags()
{
    return {GeometryTag<TControl>(1, 0), GeometryTag<TControl>(2, 1), GeometryTag<TControl>(3, 2),
            GeometryTag<TControl>(4, 3)};
}

std::vector<ElementRow> geometryRows(const RecordSchema& s)
{
    return {GeometryRow(s.Row(1), 0), GeometryRow(s.Row(2), 1), GeometryRow(s.Row(3), 2), GeometryRow(s.Row(4), 3)};
}

// Reads schema row 1, so it fits only schemas that keep the alignment there, as the splitter's and
// toolbar's tags do. The chosen number is cast to TAlign unchecked.
ElementRow alignRow(const RecordSchema& s)
{
    return ChoiceRow(
        s.Row(1), AlignChoices(), [](const TControl& c) { return int(c.Align()); },
        [](TControl& c, int v) { c.SetAlign(TAlign(v)); });
}

// Copies the colour once; an element without a parent form keeps its own.
void takeFormColor(TControl& element)
{
    if (const TCustomForm* form = element.GetParentForm())
        element.SetColor(form->Color());
}

}  // namespace

const TClassInfo* TProgBar1::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TProgBar1, TProgressBar>("TProgBar1", [](PropBuilder<TProgBar1>&) {});
    return info;
}

TProgBar1::TProgBar1(TComponent* owner) : TProgressBar(owner)
{
    SetName(QStringLiteral("ProgressBar"));
}

const ElementRecord& TProgBar1::Record() const
{
    // Holds no name tag, because the constructor fixes the name; the memo's record adds one as tag
    // 5.
    static const ElementRecord record(record_schema::ProgressBar(), geometryTags());
    return record;
}

const ElementInspector& TProgBar1::Inspector() const
{
    static const ElementInspector inspector{geometryRows(record_schema::ProgressBar())};
    return inspector;
}

void TProgBar1::SetDesigning(bool on)
{
    TDesignable::SetDesigning(on);
    // The bar is enabled only while it is being designed; switching design mode off disables it.
    SetEnabled(on);
}

const TClassInfo* TProgMemo1::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TProgMemo1, TMemo>("TProgMemo1", [](PropBuilder<TProgMemo1>&) {});
    return info;
}

TProgMemo1::TProgMemo1(TComponent* owner) : TMemo(owner) {}

const ElementRecord& TProgMemo1::Record() const
{
    static const ElementRecord record(record_schema::ProgressMemo(), [] {
        ElementTags t = geometryTags();
        t.push_back(NameTag(5));
        return t;
    }());
    return record;
}

const ElementInspector& TProgMemo1::Inspector() const
{
    static const ElementInspector inspector = [] {
        const RecordSchema& s = record_schema::ProgressMemo();
        std::vector<ElementRow> rows = geometryRows(s);
        rows.push_back(NameRow(s.Row(5)));
        // The second list holds positions in rows, counted from 0: 4 is the name row pushed last,
        // put ahead of the four geometry rows.
        return ElementInspector{rows, {4, 0, 1, 2, 3}};
    }();
    return inspector;
}

void TProgMemo1::SetDesigning(bool on)
{
    TDesignable::SetDesigning(on);
    SetEnabled(on);
}

void TProgMemo1::Loaded()
{
    SetScrollBars(ssVertical);
    Lines()->Clear();
}

const TClassInfo* TSplitter1::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TSplitter1, TSplitter>("TSplitter1", [](PropBuilder<TSplitter1>&) {});
    return info;
}

TSplitter1::TSplitter1(TComponent* owner) : TSplitter(owner) {}

const ElementRecord& TSplitter1::Record() const
{
    static const ElementRecord record(record_schema::Splitter(), {AlignTag(1), NameTag(2)});
    return record;
}

const ElementInspector& TSplitter1::Inspector() const
{
    const RecordSchema& s = record_schema::Splitter();
    static const ElementInspector inspector{{alignRow(s), NameRow(s.Row(2))}, {1, 0}};
    return inspector;
}

void TSplitter1::Loaded()
{
    SetHeight(10);
    // The width depends on the alignment, which must be set by now. Other alignments leave the
    // width as it was.
    if (Align() == alLeft || Align() == alRight)
        SetWidth(5);
    SetMinSize(100);
    takeFormColor(*this);
}

const TClassInfo* TToolBar1::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TToolBar1, TToolBar>("TToolBar1", [](PropBuilder<TToolBar1>&) {});
    return info;
}

TToolBar1::TToolBar1(TComponent* owner) : TToolBar(owner) {}

const ElementRecord& TToolBar1::Record() const
{
    static const ElementRecord record(record_schema::ToolBar(), {AlignTag(1), NameTag(2)});
    return record;
}

const ElementInspector& TToolBar1::Inspector() const
{
    static const ElementInspector inspector = [] {
        const RecordSchema& s = record_schema::ToolBar();
        // Only the setter of the standard name row is replaced. A refused name raises nothing to
        // the caller, who has to read the name back to see which one holds.
        ElementRow rename = NameRow(s.Row(2));
        // A toolbar keeps its name when the new one is taken.
        rename.set = [](TControl& c, const QString& text) {
            try {
                c.SetName(text);
            } catch (const std::exception&) {  // the name is taken: the old one stays
            }
        };
        return ElementInspector{{alignRow(s), rename}, {1, 0}};
    }();
    return inspector;
}

void TToolBar1::Loaded()
{
    SetButtonWidth(100);
    SetButtonHeight(100);
    takeFormColor(*this);
}

}  // namespace zentra
