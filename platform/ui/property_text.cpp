// Property texts: each property reads and writes through the text form of its type, so a
// type with a text of its own is described once, where the type is defined.

#include "platform/ui/component.h"

namespace zentra {

namespace {

QString readInteger(const TObject* obj, const TPropInfo& prop)
{
    return QString::number(prop.get(obj).toLongLong());
}

// Decimal is tried first and a leading "$" switches to hexadecimal, so "31" and "$1F" both store
// 31. The setter runs only after a successful parse, which keeps the old value on bad text.
void writeInteger(TObject* obj, const TPropInfo& prop, const QString& text)
{
    RequireWritable(prop);
    bool ok = false;
    qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok && text.trimmed().startsWith(u'$'))
        n = text.trimmed().mid(1).toLongLong(&ok, 16);
    if (!ok)
        throw EPropertyError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    prop.set(obj, QVariant::fromValue<qint64>(n));
}

QString readChar(const TObject* obj, const TPropInfo& prop)
{
    return QString::number(prop.get(obj).value<QChar>().unicode());
}

void writeChar(TObject* obj, const TPropInfo& prop, const QString& text)
{
    RequireWritable(prop);
    // Must precede text[0], which an empty string does not have. The text is not trimmed, so a
    // single space counts as a character.
    if (text.isEmpty())
        throw EPropertyError(QStringLiteral("A character is needed for %1").arg(prop.name));
    prop.set(obj, QVariant::fromValue(text[0]));
}

QString readEnumeration(const TObject* obj, const TPropInfo& prop)
{
    int i = prop.get(obj).toInt();
    // An ordinal without a name reads as its number instead of indexing outside the list.
    return prop.enumInfo && i >= 0 && i < prop.enumInfo->names.size() ? prop.enumInfo->names[i] : QString::number(i);
}

void writeEnumeration(TObject* obj, const TPropInfo& prop, const QString& text)
{
    RequireWritable(prop);
    // A property without value names takes the same -1 path as an unknown name, so both end in the
    // error below.
    int v = prop.enumInfo ? prop.enumInfo->ValueOf(QStringView(text).trimmed()) : -1;
    if (v < 0)
        throw EPropertyError(QStringLiteral("'%1' is not a value of %2").arg(text, prop.typeName));
    prop.set(obj, v);
}

QString readFloat(const TObject* obj, const TPropInfo& prop)
{
    // Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 reads "0.3".
    return QString::number(prop.get(obj).toDouble(), 'g', 15);
}

void writeFloat(TObject* obj, const TPropInfo& prop, const QString& text)
{
    RequireWritable(prop);
    bool ok = false;
    double d = text.trimmed().toDouble(&ok);
    if (!ok)
        throw EPropertyError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    prop.set(obj, d);
}

QString readString(const TObject* obj, const TPropInfo& prop)
{
    return prop.get(obj).toString();
}

void writeString(TObject* obj, const TPropInfo& prop, const QString& text)
{
    RequireWritable(prop);
    prop.set(obj, text);
}

QString readSet(const TObject* obj, const TPropInfo& prop)
{
    quint32 bits = prop.get(obj).toUInt();
    return prop.enumInfo ? SetToString(*prop.enumInfo, bits) : QString::number(bits);
}

void writeSet(TObject* obj, const TPropInfo& prop, const QString& text)
{
    RequireWritable(prop);
    if (!prop.enumInfo)
        throw EPropertyError(QStringLiteral("Property %1 cannot be set from text").arg(prop.name));
    // StringToSet throws before the setter is called, so one unknown member leaves the whole set
    // as it was.
    prop.set(obj, QVariant::fromValue<quint32>(StringToSet(*prop.enumInfo, text)));
}

// A component named `name` as seen from `from`: among its owner's components, then up the
// owner chain (a form's controls refer to the form's other components and to the form).
TComponent* resolveComponent(const TObject* from, const QString& name)
{
    auto* c = dynamic_cast<const TComponent*>(from);
    // The nearest scope wins: each owner is tried by its own name, then by its components, before
    // moving outwards. An object that is no component, or has no owner, resolves nothing.
    for (const TComponent* scope = c ? c->Owner() : nullptr; scope; scope = scope->Owner()) {
        if (scope->Name().compare(name, Qt::CaseInsensitive) == 0)
            return const_cast<TComponent*>(scope);
        if (TComponent* found = scope->FindComponent(name))
            return found;
    }
    return nullptr;
}

// An object property whose class names no text form refers to a component by name.
QString readReference(const TObject* obj, const TPropInfo& prop)
{
    TObject* o = prop.get(obj).value<TObject*>();
    if (!o)
        return QString();
    if (auto* c = dynamic_cast<TComponent*>(o))
        return c->Name();
    return QStringLiteral("[Unknown]");
}

void writeReference(TObject* obj, const TPropInfo& prop, const QString& text)
{
    RequireWritable(prop);
    TObject* target = nullptr;
    // Blank text clears the reference by passing null to the setter. A name that resolves to
    // nothing throws instead.
    if (!text.trimmed().isEmpty()) {
        target = resolveComponent(obj, text.trimmed());
        if (!target)
            throw EPropertyError(QStringLiteral("%1 is not assigned").arg(text.trimmed()));
    }
    // The component found may be of the wrong class; the setter that PropBuilder::Object builds
    // checks this and throws before it touches the object.
    prop.set(obj, QVariant::fromValue(target));
}

const TPropTextForm* classTextForm(const TPropInfo& prop)
{
    return prop.objectClass ? prop.objectClass()->TextForm() : nullptr;
}

QString readObject(const TObject* obj, const TPropInfo& prop)
{
    const TPropTextForm* own = classTextForm(prop);
    return (own ? own->read : readReference)(obj, prop);
}

// No RequireWritable here: the chosen form decides, since a class's own form may change the held
// object without needing the property's setter. writeReference does its own check.
void writeObject(TObject* obj, const TPropInfo& prop, const QString& text)
{
    const TPropTextForm* own = classTextForm(prop);
    (own ? own->write : writeReference)(obj, prop, text);
}

QString readEvent(const TObject* obj, const TPropInfo& prop)
{
    return prop.get(obj).toBool() ? QStringLiteral("[Unknown]") : QString();
}

// Every path throws. Events published through PropBuilder::Event have no setter and fail as
// read-only; the second throw covers an event property that has one.
void writeEvent(TObject*, const TPropInfo& prop, const QString&)
{
    RequireWritable(prop);
    throw EPropertyError(QStringLiteral("Event %1 cannot be set from text").arg(prop.name));
}

// By TTypeKind.
constexpr TPropTextForm kKindForms[] = {
    {readInteger, writeInteger}, {readChar, writeChar}, {readEnumeration, writeEnumeration}, {readFloat, writeFloat},
    {readString, writeString},   {readSet, writeSet},   {readObject, writeObject},           {readEvent, writeEvent},
};
// KindTextForm indexes the table by kind, so entries must follow the order of TTypeKind. This
// catches a missing entry, not two swapped ones, and relies on Method staying the last kind.
static_assert(std::size(kKindForms) == size_t(TTypeKind::Method) + 1);

const TPropTextForm& textFormOf(const TPropInfo& prop)
{
    return prop.text ? *prop.text : KindTextForm(prop.kind);
}

}  // namespace

// Writers call this before parsing, so a read-only property is reported as such even when the text
// is bad too.
void RequireWritable(const TPropInfo& prop)
{
    if (!prop.set)
        throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(prop.name));
}

const TPropTextForm& KindTextForm(TTypeKind kind)
{
    return kKindForms[size_t(kind)];
}

QString SetToString(const TEnumInfo& info, quint32 bits)
{
    QStringList names;
    // The mask has 32 bits, and a shift by 32 or more is undefined. With three names, bits 5 gives
    // the first and third; bits without a name are left out, and 0 gives "[]".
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
    // With "[" but no "]" the body is empty, which yields the empty set; text without brackets is
    // taken whole.
    body = close >= 0 ? body.left(close) : (open >= 0 ? QString() : body);
    quint32 bits = 0;
    for (QString item : body.split(u',')) {
        item.remove(u' ');
        // An empty item ends the list, so "[]" gives 0 and names after a doubled comma are not
        // read.
        if (item.isEmpty())
            break;
        int v = info.ValueOf(item);
        // Ordinals above 31 have no bit in the mask.
        if (v < 0 || v > 31)
            throw EPropertyError(QStringLiteral("'%1' is not a member of %2").arg(item, info.typeName));
        bits |= 1u << v;
    }
    return bits;
}

// `prop` must belong to the class of `obj` or an ancestor, because PropBuilder's accessors cast
// the object without a check.
QString GetPropText(const TObject* obj, const TPropInfo& prop)
{
    return textFormOf(prop).read(obj, prop);
}

void SetPropText(TObject* obj, const TPropInfo& prop, const QString& text)
{
    textFormOf(prop).write(obj, prop, text);
}

QString GetPropTextByName(const TObject* obj, QStringView name)
{
    return GetPropText(obj, FindPublishedProperty(obj, name));
}

void SetPropTextByName(TObject* obj, QStringView name, const QString& text)
{
    SetPropText(obj, FindPublishedProperty(obj, name), text);
}

}  // namespace zentra
