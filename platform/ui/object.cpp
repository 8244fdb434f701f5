/*
 * Gives access by name to classes and to the properties of live objects. Each TClassInfo holds
 * what its own class declares and links to its parent, and lookups climb that chain from the
 * object's class towards TObject, so the nearest declaration wins. Class, property and enum names
 * compare without regard to case. Two process-wide tables, classes by name and event parameter
 * lists by type name, are each guarded by a mutex of their own.
 */
#include "platform/ui/object.h"

#include <QHash>
#include <QMutex>

namespace zentra {

// The position in the list is the value, so names must stand in the order of their values,
// starting at 0. Unknown names give -1.
int TEnumInfo::ValueOf(QStringView name) const
{
    for (int i = 0; i < names.size(); ++i)
        if (name.compare(names[i], Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TClassInfo::TClassInfo(QString name, const TClassInfo* parent, Factory factory)
    : m_name(std::move(name)), m_parent(parent), m_factory(std::move(factory))
{}

// A class inherits from itself here, and a null argument gives false.
bool TClassInfo::InheritsFrom(const TClassInfo* other) const
{
    for (const TClassInfo* c = this; c; c = c->m_parent)
        if (c == other)
            return true;
    return false;
}

bool TClassInfo::InheritsFrom(QStringView className) const
{
    for (const TClassInfo* c = this; c; c = c->m_parent)
        if (className.compare(c->m_name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Ancestors' properties come first, then this class's own in order of declaration. The pointers
// lead into the classes' own m_props, so they hold only while those lists stay unchanged.
std::vector<const TPropInfo*> TClassInfo::Properties() const
{
    std::vector<const TPropInfo*> result = m_parent ? m_parent->Properties() : std::vector<const TPropInfo*>{};
    for (const auto& p : m_props) {
        // A redeclared property replaces the ancestor's in place.
        auto it = std::find_if(result.begin(), result.end(),
                               [&](const TPropInfo* q) { return q->name.compare(p.name, Qt::CaseInsensitive) == 0; });
        if (it != result.end())
            *it = &p;
        else
            result.push_back(&p);
    }
    return result;
}

// A class without a text form of its own takes the nearest ancestor's; null when the chain has
// none.
const TPropTextForm* TClassInfo::TextForm() const
{
    for (const TClassInfo* c = this; c; c = c->m_parent)
        if (c->m_textForm)
            return c->m_textForm;
    return nullptr;
}

// Resolved like TextForm, so a derived class without its own factory gets the peer of its nearest
// ancestor that has one.
TPeerFactory TClassInfo::PeerFactory() const
{
    for (const TClassInfo* c = this; c; c = c->m_parent)
        if (c->m_peerFactory)
            return c->m_peerFactory;
    return nullptr;
}

// Agrees with Properties on redeclared names: the search meets the derived class's entry before
// the ancestor's.
const TPropInfo* TClassInfo::FindProperty(QStringView name) const
{
    for (const TClassInfo* c = this; c; c = c->m_parent)
        for (const auto& p : c->m_props)
            if (name.compare(p.name, Qt::CaseInsensitive) == 0)
                return &p;
    return nullptr;
}

namespace {
struct ClassRegistry {
    QMutex mutex;
    QHash<QString, const TClassInfo*> byName;  // lower-case
};
ClassRegistry& registry()
{
    // Built at the first call, so classes can register during static initialisation whatever the
    // order of the source files.
    static ClassRegistry r;
    return r;
}
}  // namespace

void RegisterClass(const TClassInfo* info)
{
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    // A later class whose name differs at most in case replaces the earlier entry.
    r.byName.insert(info->Name().toLower(), info);
}

void RegisterStandardClasses();  // standard_classes.cpp

const TClassInfo* FindClass(QStringView name)
{
    // Runs once, at the first lookup, and has to stay ahead of the lock: RegisterClass takes the
    // same mutex, which is not recursive, so registering under the lock would hang.
    static const bool once = (RegisterStandardClasses(), true);
    (void)once;
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.byName.value(name.toString().toLower(), nullptr);
}

const TClassInfo* TObject::StaticClassInfo()
{
    // Built by hand because the root has no parent to give DefineClass. Like other class infos it
    // has to outlive its users, and nothing here deletes it.
    static const TClassInfo* info = [] {
        auto* ci = new TClassInfo(QStringLiteral("TObject"), nullptr);
        RegisterClass(ci);
        return ci;
    }();
    return info;
}

const TClassInfo* TPersistent::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TPersistent, TObject>("TPersistent", [](PropBuilder<TPersistent>&) {});
    return info;
}

// The base version copies nothing and always raises; a null source is named "nil" in the message.
void TPersistent::Assign(const TPersistent* source)
{
    throw EPropertyError(QStringLiteral("Cannot assign a %1 to a %2")
                             .arg(source ? source->ClassName() : QStringLiteral("nil"), ClassName()));
}

// --- typed and text access ---

const TPropInfo& FindPublishedProperty(const TObject* obj, QStringView name)
{
    if (!obj)
        throw EPropertyError(QStringLiteral("Object is not assigned"));
    // The search starts at the object's run-time class, not at the type of the pointer. A missing
    // property raises, so callers get a valid reference and need no check.
    const TPropInfo* p = obj->ClassInfo()->FindProperty(name);
    if (!p)
        throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(name));
    return *p;
}

QVariant GetPropValue(const TObject* obj, QStringView name)
{
    return FindPublishedProperty(obj, name).get(obj);
}

void SetPropValue(TObject* obj, QStringView name, const QVariant& value)
{
    const TPropInfo& p = FindPublishedProperty(obj, name);
    // A property is read-only when it has no setter; writing it raises instead of being ignored.
    if (!p.set)
        throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(p.name));
    p.set(obj, value);
}

namespace {
struct SignatureTable {
    QMutex mutex;
    // Keyed by the event's type name, with the parameter list as it appears in a handler's
    // declaration.
    QHash<QString, QString> byType{
        {"TNotifyEvent", "(Sender: TObject)"},
        {"TCloseEvent", "(Sender: TObject; var Action: TCloseAction)"},
        {"TCloseQueryEvent", "(Sender: TObject; var CanClose: Boolean)"},
        {"TDrawCellEvent", "(Sender: TObject; ACol: Integer; ARow: Integer; Rect: TRect; State: TGridDrawState)"},
        {"TKeyEvent", "(Sender: TObject; var Key: Word; Shift: TShiftState)"},
        {"TKeyPressEvent", "(Sender: TObject; var Key: Char)"},
        {"TMouseEvent", "(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X: Integer; Y: Integer)"},
        {"TMouseMoveEvent", "(Sender: TObject; Shift: TShiftState; X: Integer; Y: Integer)"},
        {"TMouseWheelEvent",
         "(Sender: TObject; Shift: TShiftState; WheelDelta: Integer; const MousePos: TPoint; var Handled: Boolean)"},
        {"TSelectCellEvent", "(Sender: TObject; ACol: Integer; ARow: Integer; var CanSelect: Boolean)"},
        {"TSetEditEvent", "(Sender: TObject; ACol: Integer; ARow: Integer; const Value: string)"},
        {"TTVChangedEvent", "(Sender: TObject; Node: TTreeNode)"},
        {"TTVChangingEvent", "(Sender: TObject; Node: TTreeNode; var AllowChange: Boolean)"},
        {"TTVExpandedEvent", "(Sender: TObject; Node: TTreeNode)"},
        {"TTVExpandingEvent", "(Sender: TObject; Node: TTreeNode; var AllowExpansion: Boolean)"},
        {"TTabChangingEvent", "(Sender: TObject; var AllowChange: Boolean)"},
    };
};
SignatureTable& signatures()
{
    static SignatureTable table;
    return table;
}
}  // namespace

QString EventSignatureText(const TPropInfo& prop)
{
    // Properties that are not events give an empty text, while an event of an unregistered type
    // gives "()".
    if (prop.kind != TTypeKind::Method)
        return QString();
    auto& t = signatures();
    QMutexLocker lock(&t.mutex);
    return t.byType.value(prop.typeName, QStringLiteral("()"));
}

void RegisterEventSignature(const QString& typeName, const QString& parameters)
{
    auto& t = signatures();
    QMutexLocker lock(&t.mutex);
    // Registering a type again replaces its text, built-in entries included. Unlike class names,
    // these keys must match in case.
    t.byType.insert(typeName, parameters);
}

}  // namespace zentra
