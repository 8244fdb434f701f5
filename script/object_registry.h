#pragma once
// Live objects that scripts may name, with their class. Scripts hold objects as handle
// texts: the decimal id that the registry gave the object, "0" for none. A handle that
// names no live object (or one of another class than expected) is a script error.
// Each class describes its published properties (read and written as texts by name)
// and the further members it offers scripts.

#include "script/lexer.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

enum class PropKind { Integer, Color, Cursor, Char, Enum, Float, String, Set, Class, Method, Other };

// A property value in the form its kind needs.
struct PropValue {
    qint64 i = 0;            // Integer, Color, Cursor, Char (code), Enum (ordinal), Set (bits)
    double f = 0;            // Float
    QString s;               // String
    void* object = nullptr;  // Class: the object held; Method: non-null when a handler is set
};

struct ScriptClass;

struct ScriptProperty {
    QString name;
    PropKind kind = PropKind::Other;
    QString typeName;          // "Integer", "TColor", "TAlign", "TFont", "TNotifyEvent"
    QStringList elementNames;  // names of an enumeration or of a set's elements, by ordinal
    QString signature;         // an event's parameter list: "(Sender: TObject)"
    std::function<PropValue(void* object)> get;
    std::function<void(void* object, const PropValue& value)> set;  // none: not written
};

// A member that is no published property: read (or called) and written by name.
struct ScriptMember {
    QString name;
    QString memberText;  // as the member list shows it: "Add(txt)", "Text : String"
    // Reads or calls the member; may name the next object of a path.
    std::function<QString(void* object, const Arguments& args, void*& next)> get;
    std::function<void(void* object, const QString& value, const Arguments& args)> set;
};

struct ScriptClass {
    QString name;
    const ScriptClass* parent = nullptr;
    std::vector<ScriptProperty> properties;  // in declaration order, the parent's first
    std::vector<ScriptMember> members;

    const ScriptProperty* findProperty(const QString& propertyName) const;
    const ScriptMember* findMember(const QString& memberName) const;
    bool inherits(const QString& className) const;
};

class ObjectRegistry {
public:
    // Classes found by name (member lists, the object factory).
    void RegisterClass(std::shared_ptr<ScriptClass> cls);
    const ScriptClass* FindClass(const QString& name) const;

    // An object becomes nameable by scripts; returns its handle (the same one when it is
    // registered already). The owner unregisters it before it dies.
    qint64 Register(void* object, const ScriptClass* cls);
    void Unregister(void* object);
    // The handle of a registered object, 0 for none or an unregistered one.
    qint64 HandleOf(void* object) const;
    // The object of a handle text; false when it names no live object (or one that is not
    // of the expected class, when a class name is given).
    bool Lookup(const QString& handle, void*& object, const ScriptClass*& cls,
                const QString& expectedClass = QString()) const;
    // As Lookup; raises EScriptError naming the handle when there is no such object.
    void* Require(const QString& handle, const QString& expectedClass, const ScriptClass** cls = nullptr) const;

    // Objects another layer keeps under handles of its own (the data sets of the storage
    // layer), with the class they show scripts; asked for a handle not registered here.
    using ForeignLookup = std::function<bool(qint64 handle, void*& object, const ScriptClass*& cls)>;
    void SetForeignLookup(ForeignLookup lookup);

    // The application object, which "_app" paths start from.
    void SetApplication(void* object, const ScriptClass* cls);
    void* application() const;
    const ScriptClass* applicationClass() const;

    // The object factory of CreateObject: class name → maker of a new object's handle.
    using Factory = std::function<QString(const QStringList& texts)>;
    void RegisterFactory(const QString& className, Factory factory);
    QString CreateScriptObject(const QString& className, const QStringList& texts) const;

private:
    struct Entry {
        void* object;
        const ScriptClass* cls;
    };
    mutable std::mutex m_lock;
    QHash<qint64, Entry> m_byHandle;
    QHash<void*, qint64> m_byObject;
    QHash<QString, std::shared_ptr<ScriptClass>> m_classes;
    QHash<QString, Factory> m_factories;
    ForeignLookup m_foreign;
    void* m_app = nullptr;
    const ScriptClass* m_appClass = nullptr;
};

}  // namespace zentra
