/*
 * Puts a plain framework control where a designer element was laid out and lets the two take turns
 * on the form. While a record is read, the geometry, name and class come first, the class creates
 * the inner control, and the name and value pairs after it are applied to that control. The end of
 * loading attaches the event handlers and hides the element; switching design mode swaps which of
 * the two is seen and enabled. Events go as text arguments to the runtime of the form that owns
 * the element, and are dropped when there is no such form or runtime.
 */
#include "controls/element_component.h"

#include "controls/element_progress.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/log_sink.h"
#include "platform/ui/grids.h"
#include "platform/ui/std_controls.h"
#include "script/engine.h"
#include "script/object_registry.h"
#include "storage/resources/res_stream.h"

#include <QRegularExpression>

namespace zentra {

namespace {

const QStringList kInnerClasses{QStringLiteral("TStringGrid"), QStringLiteral("TPanel"), QStringLiteral("TMemo")};

// The cast is unchecked, so these helpers may only be given a control that really is a
// TZComponent. That holds for the record and inspector functions below, which belong to this
// class.
TZComponent& component(TControl& c)
{
    return static_cast<TZComponent&>(c);
}
const TZComponent& component(const TControl& c)
{
    return static_cast<const TZComponent&>(c);
}

// Cuts an entry of PropertyList at its first colon or opening bracket: "Width:Integer" gives
// "Width". An entry with neither is returned whole.
QString entryName(const QString& entry)
{
    const qsizetype end = entry.indexOf(QRegularExpression(QStringLiteral("[:(]")));
    return end < 0 ? entry : entry.left(end);
}

// The sender must be a TControl, as the first cast is unchecked. The second step matters because a
// base part may lie at another address than the object: the number is that of the TComponent part.
// Null gives "0".
QString addressOf(const TObject* object)
{
    return QString::number(quintptr(static_cast<const TComponent*>(static_cast<const TControl*>(object))));
}

}  // namespace

const TClassInfo* TZComponent::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TZComponent, TZPanel>("TZComponent", [](PropBuilder<TZComponent>&) {});
    return info;
}

TZComponent::TZComponent(TComponent* owner) : TZPanel(owner) {}

const ElementRecord& TZComponent::Record() const
{
    using Z = TZComponent;
    // One static record serves all instances, so its functions get the control as an argument.
    // Tags 1 to 6 need to arrive before the pairs: CreateInner uses the bounds and the name it
    // finds at that moment.
    static const ElementRecord record(
        record_schema::Component(),
        {
            GeometryTag<TControl>(1, 0),
            GeometryTag<TControl>(2, 1),
            GeometryTag<TControl>(3, 2),
            GeometryTag<TControl>(4, 3),
            TagOf<Z>(
                5, [](const Z& z) { return z.ElementName; },
                [](Z& z, const QVariant& v) { z.ElementName = v.toString(); }),
            TagOf<Z>(
                6, [](const Z& z) { return z.InnerClass; },
                [](Z& z, const QVariant& v) {
                    z.InnerClass = v.toString();
                    // The inner control has to exist before the first value of tag 8 arrives, else
                    // the value has nothing to be set on and is dropped.
                    z.CreateInner();
                }),
            // The property pairs, written together: each value is set on the inner control
            // under the name before it.
            {7, nullptr, [](TControl& c, const QVariant& v, int) { component(c).m_pendingProperty = v.toString(); },
             [](const TControl& c, TRes& res) { component(c).writeProperties(res); }},
            {8, nullptr,
             [](TControl& c, const QVariant& v, int) {
                 TZComponent& z = component(c);
                 if (!z.Inner() || z.m_pendingProperty.isEmpty())
                     return;
                 try {
                     // A value the property refuses is only traced, so the remaining pairs of the
                     // record are still applied.
                     SetPropTextByName(z.Inner(), z.m_pendingProperty, v.toString());
                 } catch (const std::exception& e) {
                     LogTrace(QStringLiteral("Component %1: %2").arg(z.ElementName, QString::fromUtf8(e.what())));
                 }
             }},
        });
    return record;
}

// Runs as the writer of tag 7 and writes the tag 8 values too, which is why tag 8 has no writer of
// its own. Without an inner control no pair is written.
void TZComponent::writeProperties(TRes& res) const
{
    if (!Inner())
        return;
    const RecordSchema& s = record_schema::Component();
    for (const QString& entry : PropertyList) {
        const QString name = entryName(entry);
        QString value;
        try {
            if (FindPublishedProperty(Inner(), name).kind == TTypeKind::Method)
                continue;  // events are wired by name, not stored
            value = GetPropTextByName(Inner(), name);
        } catch (const std::exception&) {
            continue;  // a property the class cannot give as text is not stored
        }
        // The name must precede its value: the reader keeps the name in m_pendingProperty until
        // the value comes.
        WriteTagValue(res, 7, s.Find(7)->kind, name);
        WriteTagValue(res, 8, s.Find(8)->kind, value);
    }
}

const ElementInspector& TZComponent::Inspector() const
{
    // The rows of the inner control's properties follow these two; the inspector reads
    // them through PropertyList, as the designer's "Accept" applies every changed row.
    const RecordSchema& s = record_schema::Component();
    static const ElementInspector inspector{{FieldRow(
                                                 s.Row(5), [](const TControl& c) { return component(c).ElementName; },
                                                 [](TControl& c, const QString& text) {
                                                     component(c).ElementName = text;
                                                     component(c).CreateInner();
                                                 }),
                                             FieldRow(
                                                 s.Row(6), [](const TControl& c) { return component(c).InnerClass; },
                                                 [](TControl& c, const QString& text) {
                                                     component(c).InnerClass = text;
                                                     component(c).CreateInner();
                                                 })},
                                            {},
                                            true};
    return inspector;
}

// The component's record has no font tags, so the plain style set here is not changed again by the
// reading.
void TZComponent::BeforeLoad()
{
    Font()->SetStyle(0);
}

// An inner control that exists is kept, with its class and name; a further call then only moves it
// to the element's present parent and bounds. With a class outside kInnerClasses nothing is made
// and the call ends quietly.
void TZComponent::CreateInner()
{
    if (!m_inner && kInnerClasses.contains(InnerClass)) {
        const TClassInfo* info = FindClass(InnerClass);
        TControl* inner = info ? dynamic_cast<TControl*>(info->Create(Owner())) : nullptr;
        if (!inner)
            return;
        m_inner = inner;
        if (!ElementName.isEmpty()) {
            // The element gives way first, so that it and the inner control do not hold one name
            // under the same owner. With class "TMemo" and name "Notes", the element becomes
            // "TMemo_Notes" and the inner control "Notes".
            SetName(InnerClass + u'_' + ElementName);
            inner->SetName(ElementName);
        }
        buildPropertyList();
    }
    if (!m_inner)
        return;
    m_inner->SetParent(Parent());
    m_inner->SetBoundsRect(BoundsRect());
    m_inner->BringToFront();
    m_inner->SetVisible(true);
}

// Properties without a setter are left out, so writeProperties stores no value that could not be
// set again on loading. Events are listed with or without one, since writeProperties skips them by
// kind.
void TZComponent::buildPropertyList()
{
    PropertyList.clear();
    if (!m_inner)
        return;
    for (const TPropInfo* prop : m_inner->ClassInfo()->Properties()) {
        if (prop->kind == TTypeKind::Method)
            PropertyList << prop->name + EventSignatureText(*prop);
        else if (prop->set)
            PropertyList << prop->name + u':' + prop->typeName;
    }
}

// Called from Loaded alone, so an inner control made through the inspector has no handlers from
// here. Only a string grid also gets the cell drawing handler.
void TZComponent::wireEvents()
{
    if (!m_inner)
        return;
    m_inner->OnClick = [this](TObject* sender) { runScript(QStringLiteral("OnClick"), {addressOf(sender)}); };
    if (auto* grid = dynamic_cast<TStringGrid*>(m_inner.get()))
        grid->OnDrawCell = [this](TObject* sender, int col, int row, TRect rect, TGridDrawState state) {
            runDrawCell(sender, col, row, rect, state);
        };
}

namespace {

// Only the getter is filled in. It receives the bare address of the registered object, so each
// reader must cast it to the type that was registered with the class.
ScriptProperty readOnly(const char* name, std::function<qint64(void*)> read)
{
    ScriptProperty p;
    p.name = QLatin1String(name);
    p.kind = PropKind::Integer;
    p.typeName = QStringLiteral("Integer");
    p.get = [read](void* object) {
        PropValue v;
        v.i = read(object);
        return v;
    };
    return p;
}

// What a draw-cell procedure reads of the cell: its rectangle ("TRect": Left, Top, Right,
// Bottom, Width, Height) and its state ("TGridDrawState": gdSelected, gdFocused, gdFixed,
// each 1 or 0).
const ScriptClass* drawRectClass()
{
    // Built on first use and kept by the static pointer, so the address given to the registry
    // stays valid while the program runs.
    static const auto cls = [] {
        auto c = std::make_shared<ScriptClass>();
        c->name = QStringLiteral("TRect");
        const auto r = [](void* o) -> const TRect& { return *static_cast<const TRect*>(o); };
        c->properties = {readOnly("Left", [r](void* o) { return r(o).Left; }),
                         readOnly("Top", [r](void* o) { return r(o).Top; }),
                         readOnly("Right", [r](void* o) { return r(o).Right; }),
                         readOnly("Bottom", [r](void* o) { return r(o).Bottom; }),
                         readOnly("Width", [r](void* o) { return r(o).Width(); }),
                         readOnly("Height", [r](void* o) { return r(o).Height(); })};
        return c;
    }();
    return cls.get();
}

const ScriptClass* drawStateClass()
{
    static const auto cls = [] {
        auto c = std::make_shared<ScriptClass>();
        c->name = QStringLiteral("TGridDrawState");
        const auto bit = [](TGridDrawStateBit b) {
            // Shifts the wanted bit down to position 0 and masks the rest. A state of 5 gives 1
            // for bit positions 0 and 2, and 0 for position 1.
            return [b](void* o) -> qint64 { return (*static_cast<const TGridDrawState*>(o) >> b) & 1; };
        };
        c->properties = {readOnly("gdSelected", bit(gdSelected)), readOnly("gdFocused", bit(gdFocused)),
                         readOnly("gdFixed", bit(gdFixed))};
        return c;
    }();
    return cls.get();
}

}  // namespace

// The rectangle and the state are copies that scripts reach by handle only while the
// procedure runs: the handles name nothing afterwards.
void TZComponent::runDrawCell(TObject* sender, int col, int row, const TRect& rect, TGridDrawState state)
{
    // The same conditions as in runScript, tested here already because the registry is reached
    // through the runtime.
    auto* form = dynamic_cast<TDForm*>(Owner());
    if (!form || !form->Runtime() || ElementName.isEmpty())
        return;
    ObjectRegistry& objects = form->Runtime()->Engine().objects();
    TRect cell = rect;
    TGridDrawState cellState = state;
    const qint64 rectHandle = objects.Register(&cell, drawRectClass());
    const qint64 stateHandle = objects.Register(&cellState, drawStateClass());
    runScript(QStringLiteral("OnDrawCell"), {addressOf(sender), QString::number(col), QString::number(row),
                                             QString::number(rectHandle), QString::number(stateHandle)});
    // Both addresses must leave the registry before the locals go out of scope. A script error
    // does not skip this, as runScript catches standard exceptions itself.
    objects.Unregister(&cell);
    objects.Unregister(&cellState);
}

void TZComponent::runScript(const QString& procedure, const QStringList& arguments)
{
    auto* form = dynamic_cast<TDForm*>(Owner());
    if (!form || !form->Runtime() || ElementName.isEmpty())
        return;
    // The form's procedure "<name>.<event>" is run as a form event: a statement "call
    // <name>.<event>(...)" would be taken for a member of an object variable and never reach
    // the form's procedures.
    Arguments values;
    const int count = int(arguments.size());
    for (int i = 0; i < count; ++i)
        values[i] = arguments[i];
    try {
        // For the element "Notes" and the procedure "OnClick" this fires "Notes.OnClick". An error
        // is logged below and does not pass into the control's event code.
        form->FireFormEvent(ElementName + u'.' + procedure, count, values);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

// Runs after LoadFromRes has made the element visible, so hiding it here has the last word.
void TZComponent::Loaded()
{
    wireEvents();
    SetVisible(false);
    SendToBack();
    if (m_inner)
        m_inner->SetVisible(true);
    // The qualified call leaves out this class's own override, which would also change bounds and
    // enabled states.
    TDesignable::SetDesigning(false);
}

void TZComponent::SetDesigning(bool on)
{
    TDesignable::SetDesigning(on);
    if (m_inner) {
        m_inner->SetVisible(!on);
        m_inner->SetEnabled(!on);
        // The element may have been moved or resized while designing; the inner control takes over
        // its final place here.
        if (!on)
            m_inner->SetBoundsRect(BoundsRect());
    }
    SetVisible(on);
    SetEnabled(on);
    if (!on)
        SendToBack();
}

}  // namespace zentra
