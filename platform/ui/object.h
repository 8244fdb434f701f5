#pragma once
// Root classes of the component model and their run-time type information: every class
// publishes a table of properties that scripts, form files and the property inspector
// read and write by name, as typed values or as text.

#include "platform/base/exception.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace zentra {

class TObject;
class TPersistent;
class TComponent;
class TControl;
class TControlPeer;
struct TPropInfo;

// A property could not be read or written: unknown name, read-only, or a text that does
// not parse for the property's type. The property keeps its old value.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

enum class TTypeKind { Integer, Char, Enumeration, Float, String, Set, Class, Method };

// Names of an enumeration's values by ordinal (also the element type of a set).
struct TEnumInfo {
    QString typeName;
    QStringList names;
    // Ordinal of a value name (case-insensitive), -1 when unknown.
    int ValueOf(QStringView name) const;
};

// How the values of a property type read and write as text. Every kind has one
// (`KindTextForm`); a value type with a text of its own brings its form (`TPropType`: TColor,
// TCursor), and an object property takes the form its class names (fonts, lists of lines),
// else it reads and writes the name of the component it refers to.
struct TPropTextForm {
    QString (*read)(const TObject* obj, const TPropInfo& prop);
    // Throws EPropertyError and changes nothing when the text does not fit.
    void (*write)(TObject* obj, const TPropInfo& prop, const QString& text);
};
const TPropTextForm& KindTextForm(TTypeKind kind);
// Text forms that write through the property's setter call this first.
void RequireWritable(const TPropInfo& prop);  // throws EPropertyError

// A value type with a text form of its own, named where the type is defined.
struct TPropType {
    QString name;
    TPropTextForm text;
};

class TClassInfo;

struct TPropInfo {
    QString name;
    TTypeKind kind = TTypeKind::Integer;
    QString typeName;                     // "Integer", "TColor", "TCursor", "TFont", ...
    const TEnumInfo* enumInfo = nullptr;  // enumeration or set element type
    // Values: Integer qint64, Char QChar, Enumeration int, Float double, String QString,
    // Set quint32 bit mask, Class TObject*, Method bool (a handler is assigned).
    std::function<QVariant(const TObject*)> get;
    std::function<void(TObject*, const QVariant&)> set;  // empty: read-only
    const TPropTextForm* text = nullptr;                 // null: the form of the kind
    // Object properties: the class the property holds (called on use, so two classes may
    // refer to each other).
    const TClassInfo* (*objectClass)() = nullptr;
};

// Makes the Qt peer of a control (qt_*.cpp). `parent` is the widget of the control's
// parent, null for a control without a parent: only a window has a peer then, and other
// factories return null.
using TPeerFactory = std::unique_ptr<TControlPeer> (*)(TControl* control, QWidget* parent);

class TClassInfo {
public:
    using Factory = std::function<TComponent*(TComponent* owner)>;
    TClassInfo(QString name, const TClassInfo* parent, Factory factory = {});

    const QString& Name() const { return m_name; }
    const TClassInfo* Parent() const { return m_parent; }
    bool InheritsFrom(const TClassInfo* other) const;
    bool InheritsFrom(QStringView className) const;
    // Own and inherited properties, the ancestors' first, each in declaration order.
    std::vector<const TPropInfo*> Properties() const;
    const TPropInfo* FindProperty(QStringView name) const;  // case-insensitive
    // Creates an instance (components only), null for classes that cannot be created.
    TComponent* Create(TComponent* owner) const { return m_factory ? m_factory(owner) : nullptr; }

    void AddProperty(TPropInfo info) { m_props.push_back(std::move(info)); }
    TPropInfo& LastProperty() { return m_props.back(); }

    // The text form of properties that hold an object of this class: the class's own or
    // its nearest ancestor's; null when none names one.
    const TPropTextForm* TextForm() const;
    void SetTextForm(const TPropTextForm* form) { m_textForm = form; }
    // The peer factory of controls of this class: the class's own or its nearest
    // ancestor's. Each control class names its factory where it defines its class, so a
    // layer that adds controls adds their peers the same way.
    TPeerFactory PeerFactory() const;
    void SetPeerFactory(TPeerFactory factory) { m_peerFactory = factory; }

private:
    QString m_name;
    const TClassInfo* m_parent;
    Factory m_factory;
    std::vector<TPropInfo> m_props;
    const TPropTextForm* m_textForm = nullptr;
    TPeerFactory m_peerFactory = nullptr;
};

// Classes that can be found by name (form files, scripts, the inspector).
void RegisterClass(const TClassInfo* info);
const TClassInfo* FindClass(QStringView name);

// clang-format off (the formatter would take the macro body for a free function)
#define ZENTRA_CLASS                                       \
public:                                                    \
    static const ::zentra::TClassInfo* StaticClassInfo();  \
    const ::zentra::TClassInfo* ClassInfo() const override \
    {                                                      \
        return StaticClassInfo();                          \
    }
// clang-format on

class TObject {
public:
    virtual ~TObject() = default;
    static const TClassInfo* StaticClassInfo();
    virtual const TClassInfo* ClassInfo() const { return StaticClassInfo(); }
    const QString& ClassName() const { return ClassInfo()->Name(); }
    bool InheritsFrom(QStringView className) const { return ClassInfo()->InheritsFrom(className); }
};

// An object with published properties (fonts, pens, string lists, components).
class TPersistent : public TObject {
    ZENTRA_CLASS
public:
    // Copies the published state of another object of a compatible class.
    virtual void Assign(const TPersistent* source);
};

// Typed access by property name; throws EPropertyError.
const TPropInfo& FindPublishedProperty(const TObject* obj, QStringView name);
QVariant GetPropValue(const TObject* obj, QStringView name);
void SetPropValue(TObject* obj, QStringView name, const QVariant& value);

// Text forms (see TPropTextForm): integers decimal; TColor as a colour name or "$00BBGGRR";
// TCursor as a cursor name; enumerations by value name; sets as "[fsBold,fsItalic]"; fonts
// as "Name,Size,[styles],Color"; string lists as their text (lines ended by CR LF);
// components by name (resolved among the owner's components);
// events read "" or "[Unknown]". A failed write throws EPropertyError and changes nothing.
QString GetPropText(const TObject* obj, const TPropInfo& prop);
void SetPropText(TObject* obj, const TPropInfo& prop, const QString& text);
QString GetPropTextByName(const TObject* obj, QStringView name);
void SetPropTextByName(TObject* obj, QStringView name, const QString& text);

// Parameter list of an event property, "(Sender: TObject; var Key: Word; Shift: TShiftState)";
// empty for a property that is not an event. Layers that add event types register theirs.
QString EventSignatureText(const TPropInfo& prop);
void RegisterEventSignature(const QString& typeName, const QString& parameters);

QString SetToString(const TEnumInfo& info, quint32 bits);
quint32 StringToSet(const TEnumInfo& info, const QString& text);  // throws EPropertyError

// Builds a class's information from its accessors: the property table, and what the class
// names for its objects (text form, peer factory).
template <class C>
class PropBuilder {
public:
    explicit PropBuilder(TClassInfo& info) : m_info(info) {}

    template <class R, class A>
    PropBuilder& Int(const char* name, R (C::*get)() const, void (C::*set)(A), const char* type = "Integer")
    {
        return add(
            name, TTypeKind::Integer, type, nullptr,
            [get](const TObject* o) { return QVariant::fromValue<qint64>((self(o)->*get)()); },
            [set](TObject* o, const QVariant& v) { (self(o)->*set)(static_cast<A>(v.toLongLong())); });
    }
    // An integer of a type with a text form of its own (ColorType(), CursorType()).
    template <class R, class A>
    PropBuilder& Int(const char* name, R (C::*get)() const, void (C::*set)(A), const TPropType& type)
    {
        return add(
            name, TTypeKind::Integer, type.name, nullptr,
            [get](const TObject* o) { return QVariant::fromValue<qint64>((self(o)->*get)()); },
            [set](TObject* o, const QVariant& v) { (self(o)->*set)(static_cast<A>(v.toLongLong())); }, &type.text);
    }
    template <class R>
    PropBuilder& IntRO(const char* name, R (C::*get)() const, const char* type = "Integer")
    {
        return add(name, TTypeKind::Integer, type, nullptr,
                   [get](const TObject* o) { return QVariant::fromValue<qint64>((self(o)->*get)()); }, {});
    }
    PropBuilder& Bool(const char* name, bool (C::*get)() const, void (C::*set)(bool));
    template <class R, class A>
    PropBuilder& Str(const char* name, R (C::*get)() const, void (C::*set)(A), const char* type = "String")
    {
        return add(
            name, TTypeKind::String, type, nullptr,
            [get](const TObject* o) { return QVariant(QString((self(o)->*get)())); },
            [set](TObject* o, const QVariant& v) { (self(o)->*set)(v.toString()); });
    }
    template <class E, class A>
    PropBuilder& Enum(const char* name, const TEnumInfo& info, E (C::*get)() const, void (C::*set)(A))
    {
        return add(
            name, TTypeKind::Enumeration, info.typeName, &info,
            [get](const TObject* o) { return QVariant(int((self(o)->*get)())); },
            [set](TObject* o, const QVariant& v) { (self(o)->*set)(static_cast<E>(v.toInt())); });
    }
    template <class R, class A>
    PropBuilder& Set(const char* name, const TEnumInfo& element, const char* type, R (C::*get)() const,
                     void (C::*set)(A))
    {
        return add(
            name, TTypeKind::Set, type, &element,
            [get](const TObject* o) { return QVariant::fromValue<quint32>((self(o)->*get)()); },
            [set](TObject* o, const QVariant& v) { (self(o)->*set)(static_cast<A>(v.toUInt())); });
    }
    template <class R, class A>
    PropBuilder& Float(const char* name, R (C::*get)() const, void (C::*set)(A))
    {
        return add(
            name, TTypeKind::Float, "Double", nullptr,
            [get](const TObject* o) { return QVariant(double((self(o)->*get)())); },
            [set](TObject* o, const QVariant& v) { (self(o)->*set)(static_cast<A>(v.toDouble())); });
    }
    // An object property; `set` may be null (read-only reference, e.g. an owned TFont that
    // is assigned through its own properties or through Assign).
    template <class T, class A>
    PropBuilder& Object(const char* name, const char* type, T* (C::*get)() const, void (C::*set)(A*))
    {
        std::function<void(TObject*, const QVariant&)> setter;
        if (set)
            setter = [set](TObject* o, const QVariant& v) {
                TObject* p = v.value<TObject*>();
                A* typed = dynamic_cast<A*>(p);
                if (p && !typed)
                    throw EPropertyError(QStringLiteral("Invalid property value"));
                (self(o)->*set)(typed);
            };
        add(
            name, TTypeKind::Class, type, nullptr,
            [get](const TObject* o) { return QVariant::fromValue<TObject*>(static_cast<TObject*>((self(o)->*get)())); },
            std::move(setter));
        m_info.LastProperty().objectClass = &T::StaticClassInfo;
        return *this;
    }
    template <class F>
    PropBuilder& Event(const char* name, const char* type, F C::*member)
    {
        return add(name, TTypeKind::Method, type, nullptr,
                   [member](const TObject* o) { return QVariant(bool(self(o)->*member)); }, {});
    }

    // How a property holding an object of this class reads and writes as text.
    PropBuilder& TextForm(const TPropTextForm& form)
    {
        m_info.SetTextForm(&form);
        return *this;
    }
    // The Qt peer that shows controls of this class in interactive mode.
    PropBuilder& Peer(TPeerFactory factory)
    {
        m_info.SetPeerFactory(factory);
        return *this;
    }

private:
    static const C* self(const TObject* o) { return static_cast<const C*>(o); }
    static C* self(TObject* o) { return static_cast<C*>(o); }
    PropBuilder& add(const char* name, TTypeKind kind, const QString& type, const TEnumInfo* info,
                     std::function<QVariant(const TObject*)> get, std::function<void(TObject*, const QVariant&)> set,
                     const TPropTextForm* text = nullptr)
    {
        m_info.AddProperty(
            TPropInfo{QString::fromLatin1(name), kind, type, info, std::move(get), std::move(set), text, nullptr});
        return *this;
    }
    TClassInfo& m_info;
};

template <class C>
PropBuilder<C>& PropBuilder<C>::Bool(const char* name, bool (C::*get)() const, void (C::*set)(bool))
{
    static const TEnumInfo boolean{QStringLiteral("Boolean"), {QStringLiteral("False"), QStringLiteral("True")}};
    return add(
        name, TTypeKind::Enumeration, boolean.typeName, &boolean,
        [get](const TObject* o) { return QVariant(int((self(o)->*get)())); },
        [set](TObject* o, const QVariant& v) { (self(o)->*set)(v.toInt() != 0); });
}

// Defines the class information of C (derived from Base) with the properties that
// `publish` adds, and registers it for lookup by name.
template <class C, class Base, class Fn>
const TClassInfo* DefineClass(const char* name, Fn publish)
{
    TClassInfo::Factory factory;
    if constexpr (std::is_base_of_v<TComponent, C> && std::is_constructible_v<C, TComponent*>)
        factory = [](TComponent* owner) -> TComponent* { return new C(owner); };
    auto* info = new TClassInfo(QString::fromLatin1(name), Base::StaticClassInfo(), std::move(factory));
    PropBuilder<C> builder(*info);
    publish(builder);
    RegisterClass(info);
    return info;
}

}  // namespace zentra

Q_DECLARE_METATYPE(zentra::TObject*)
