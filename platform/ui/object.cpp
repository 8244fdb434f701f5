#include "platform/ui/object.h"

#include "platform/ui/component.h"
#include "platform/ui/graphics.h"
#include "platform/ui/strings.h"

#include <QHash>
#include <QMutex>

namespace zentra {

int TEnumInfo::ValueOf(QStringView name) const
{
    for (int i = 0; i < names.size(); ++i)
        if (name.compare(names[i], Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TClassInfo::TClassInfo(QString name, const TClassInfo* parent, Factory factory)
    : m_name(std::move(name)), m_parent(parent), m_factory(std::move(factory))
{
}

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
    QHash<QString, const TClassInfo*> byName;   // lower-case
};
ClassRegistry& registry()
{
    static ClassRegistry r;
    return r;
}
}  // namespace

void RegisterClass(const TClassInfo* info)
{
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    r.byName.insert(info->Name().toLower(), info);
}

void RegisterStandardClasses();   // standard_classes.cpp

const TClassInfo* FindClass(QStringView name)
{
    static const bool once = (RegisterStandardClasses(), true);
    (void)once;
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.byName.value(name.toString().toLower(), nullptr);
}

const TClassInfo* TObject::StaticClassInfo()
{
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

void TPersistent::Assign(const TPersistent* source)
{
    throw EPropertyError(QStringLiteral("Cannot assign a %1 to a %2")
                             .arg(source ? source->ClassName() : QStringLiteral("nil"), ClassName()));
}

// --- typed and text access ---

static const TPropInfo& findProp(const TObject* obj, QStringView name)
{
    if (!obj)
        throw EPropertyError(QStringLiteral("Object is not assigned"));
    const TPropInfo* p = obj->ClassInfo()->FindProperty(name);
    if (!p)
        throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(name));
    return *p;
}

QVariant GetPropValue(const TObject* obj, QStringView name)
{
    return findProp(obj, name).get(obj);
}

void SetPropValue(TObject* obj, QStringView name, const QVariant& value)
{
    const TPropInfo& p = findProp(obj, name);
    if (!p.set)
        throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(p.name));
    p.set(obj, value);
}

namespace {
struct SignatureTable {
    QMutex mutex;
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
    t.byType.insert(typeName, parameters);
}

QString SetToString(const TEnumInfo& info, quint32 bits)
{
    QStringList names;
    for (int i = 0; i < 32 && i < info.names.size(); ++i)
        if (bits & (1u << i))
            names << info.names[i];
    return u'[' + names.join(u',') + u']';
}

quint32 StringToSet(const TEnumInfo& info, const QString& text)
{
    // After the first "[" (the whole text without one), up to the first "]".
    QString body = text;
    int open = body.indexOf(u'[');
    if (open >= 0)
        body = body.mid(open + 1);
    int close = body.indexOf(u']');
    body = close >= 0 ? body.left(close) : (open >= 0 ? QString() : body);
    quint32 bits = 0;
    for (QString item : body.split(u',')) {
        item.remove(u' ');
        if (item.isEmpty())
            break;
        int v = info.ValueOf(item);
        if (v < 0 || v > 31)
            throw EPropertyError(QStringLiteral("'%1' is not a member of %2").arg(item, info.typeName));
        bits |= 1u << v;
    }
    return bits;
}

QString GetPropText(const TObject* obj, const TPropInfo& prop)
{
    QVariant v = prop.get(obj);
    switch (prop.kind) {
    case TTypeKind::Integer:
        if (prop.typeName == QLatin1String("TColor"))
            return ColorToString(TColor(v.toLongLong()));
        if (prop.typeName == QLatin1String("TCursor"))
            return CursorToString(TCursor(v.toLongLong()));
        return QString::number(v.toLongLong());
    case TTypeKind::Char:
        return QString::number(v.value<QChar>().unicode());
    case TTypeKind::Enumeration: {
        int i = v.toInt();
        return prop.enumInfo && i >= 0 && i < prop.enumInfo->names.size() ? prop.enumInfo->names[i] : QString::number(i);
    }
    case TTypeKind::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case TTypeKind::String:
        return v.toString();
    case TTypeKind::Set:
        return prop.enumInfo ? SetToString(*prop.enumInfo, v.toUInt()) : QString::number(v.toUInt());
    case TTypeKind::Class: {
        TObject* o = v.value<TObject*>();
        if (!o)
            return QString();
        if (auto* f = dynamic_cast<TFont*>(o))
            return f->ToText();
        if (auto* l = dynamic_cast<TStrings*>(o))
            return l->Text();
        if (auto* c = dynamic_cast<TComponent*>(o))
            return c->Name();
        return QStringLiteral("[Unknown]");
    }
    case TTypeKind::Method:
        return v.toBool() ? QStringLiteral("[Unknown]") : QString();
    }
    return QStringLiteral("[Unknown]");
}

// A component named `name` as seen from `from`: among its owner's components, then up the
// owner chain (a form's controls refer to the form's other components and to the form).
static TComponent* resolveComponent(const TObject* from, const QString& name)
{
    auto* c = dynamic_cast<const TComponent*>(from);
    for (const TComponent* scope = c ? c->Owner() : nullptr; scope; scope = scope->Owner()) {
        if (scope->Name().compare(name, Qt::CaseInsensitive) == 0)
            return const_cast<TComponent*>(scope);
        if (TComponent* found = scope->FindComponent(name))
            return found;
    }
    return nullptr;
}

void SetPropText(TObject* obj, const TPropInfo& prop, const QString& text)
{
    if (!prop.set && prop.kind != TTypeKind::Class)
        throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(prop.name));
    QVariant value;
    switch (prop.kind) {
    case TTypeKind::Integer:
        if (prop.typeName == QLatin1String("TColor")) {
            value = QVariant::fromValue<qint64>(StringToColor(text));
        } else if (prop.typeName == QLatin1String("TCursor")) {
            value = QVariant::fromValue<qint64>(StringToCursor(text));
        } else {
            bool ok = false;
            qint64 n = text.trimmed().toLongLong(&ok);
            if (!ok && text.trimmed().startsWith(u'$'))
                n = text.trimmed().mid(1).toLongLong(&ok, 16);
            if (!ok)
                throw EPropertyError(QStringLiteral("'%1' is not a valid integer value").arg(text));
            value = QVariant::fromValue<qint64>(n);
        }
        break;
    case TTypeKind::Char:
        if (text.isEmpty())
            throw EPropertyError(QStringLiteral("A character is needed for %1").arg(prop.name));
        value = QVariant::fromValue(text[0]);
        break;
    case TTypeKind::Enumeration: {
        int v = prop.enumInfo ? prop.enumInfo->ValueOf(QStringView(text).trimmed()) : -1;
        if (v < 0)
            throw EPropertyError(QStringLiteral("'%1' is not a value of %2").arg(text, prop.typeName));
        value = v;
        break;
    }
    case TTypeKind::Float: {
        bool ok = false;
        double d = text.trimmed().toDouble(&ok);
        if (!ok)
            throw EPropertyError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        value = d;
        break;
    }
    case TTypeKind::String:
        value = text;
        break;
    case TTypeKind::Set:
        if (!prop.enumInfo)
            throw EPropertyError(QStringLiteral("Property %1 cannot be set from text").arg(prop.name));
        value = QVariant::fromValue<quint32>(StringToSet(*prop.enumInfo, text));
        break;
    case TTypeKind::Class: {
        TObject* current = prop.get(obj).value<TObject*>();
        // An owned font is written through its own text form.
        if (auto* f = dynamic_cast<TFont*>(current)) {
            f->FromText(text);
            return;
        }
        // So is an owned list of lines: its whole text.
        if (auto* l = dynamic_cast<TStrings*>(current)) {
            l->SetText(text);
            return;
        }
        if (!prop.set)
            throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(prop.name));
        TObject* target = nullptr;
        if (!text.trimmed().isEmpty()) {
            target = resolveComponent(obj, text.trimmed());
            if (!target)
                throw EPropertyError(QStringLiteral("%1 is not assigned").arg(text.trimmed()));
        }
        value = QVariant::fromValue(target);
        break;
    }
    case TTypeKind::Method:
        throw EPropertyError(QStringLiteral("Event %1 cannot be set from text").arg(prop.name));
    }
    prop.set(obj, value);
}

QString GetPropTextByName(const TObject* obj, QStringView name)
{
    return GetPropText(obj, findProp(obj, name));
}

void SetPropTextByName(TObject* obj, QStringView name, const QString& text)
{
    SetPropText(obj, findProp(obj, name), text);
}

}  // namespace zentra
