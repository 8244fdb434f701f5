#include "controls/element_progress.h"

#include "forms/form_elements.h"
#include "platform/ui/forms.h"

namespace zentra {

namespace {

ElementTags geometryTags()
{
    return {GeometryTag(1, 0), GeometryTag(2, 1), GeometryTag(3, 2), GeometryTag(4, 3)};
}

std::vector<ElementRow> geometryRows()
{
    return {GeometryRow(QStringLiteral("Top"), 0), GeometryRow(QStringLiteral("Left"), 1),
            GeometryRow(QStringLiteral("Width"), 2), GeometryRow(QStringLiteral("Height"), 3)};
}

ElementRow alignRow()
{
    return ChoiceRow(
        QStringLiteral("Position"), AlignChoices(), [](const TControl& c) { return int(c.Align()); },
        [](TControl& c, int v) { c.SetAlign(TAlign(v)); });
}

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

quint16 TProgBar1::RecordKind() const
{
    return form_kind::ProgressBar;
}

const ElementTags& TProgBar1::RecordTags() const
{
    static const ElementTags tags = geometryTags();
    return tags;
}

const ElementInspector& TProgBar1::Inspector() const
{
    static const ElementInspector inspector{geometryRows()};
    return inspector;
}

void TProgBar1::SetDesigning(bool on)
{
    TDesignable::SetDesigning(on);
    SetEnabled(on);
}

const TClassInfo* TProgMemo1::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TProgMemo1, TMemo>("TProgMemo1", [](PropBuilder<TProgMemo1>&) {});
    return info;
}

TProgMemo1::TProgMemo1(TComponent* owner) : TMemo(owner) {}

quint16 TProgMemo1::RecordKind() const
{
    return form_kind::ProgressMemo;
}

const ElementTags& TProgMemo1::RecordTags() const
{
    static const ElementTags tags = [] {
        ElementTags t = geometryTags();
        t.push_back(NameTag(5));
        return t;
    }();
    return tags;
}

const ElementInspector& TProgMemo1::Inspector() const
{
    static const ElementInspector inspector = [] {
        std::vector<ElementRow> rows = geometryRows();
        rows.push_back(NameRow());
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

quint16 TSplitter1::RecordKind() const
{
    return form_kind::Splitter;
}

const ElementTags& TSplitter1::RecordTags() const
{
    static const ElementTags tags{AlignTag(1), NameTag(2)};
    return tags;
}

const ElementInspector& TSplitter1::Inspector() const
{
    static const ElementInspector inspector{{alignRow(), NameRow()}, {1, 0}};
    return inspector;
}

void TSplitter1::Loaded()
{
    SetHeight(10);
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

quint16 TToolBar1::RecordKind() const
{
    return form_kind::ToolBar;
}

const ElementTags& TToolBar1::RecordTags() const
{
    static const ElementTags tags{AlignTag(1), NameTag(2)};
    return tags;
}

const ElementInspector& TToolBar1::Inspector() const
{
    static const ElementInspector inspector = [] {
        ElementRow rename = NameRow();
        // A toolbar keeps its name when the new one is taken.
        rename.set = [](TControl& c, const QString& text) {
            try {
                c.SetName(text);
            } catch (const std::exception&) {  // the name is taken: the old one stays
            }
        };
        return ElementInspector{{alignRow(), rename}, {1, 0}};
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
