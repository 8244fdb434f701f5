#include "script/object_registry.h"

#include "script/format_bridge.h"
#include "script/script_error.h"
#include "storage/tables/table_builtins.h"

namespace zentra {

const ScriptProperty* ScriptClass::findProperty(const QString& propertyName) const
{
    for (const ScriptClass* c = this; c; c = c->parent)
        for (const ScriptProperty& p : c->properties)
            if (p.name.compare(propertyName, Qt::CaseInsensitive) == 0)
                return &p;
    return nullptr;
}

const ScriptMember* ScriptClass::findMember(const QString& memberName) const
{
    for (const ScriptMember& m : members)
        if (m.name == memberName)
            return &m;
    return nullptr;
}

bool ScriptClass::inherits(const QString& className) const
{
    for (const ScriptClass* c = this; c; c = c->parent)
        if (c->name == className)
            return true;
    return false;
}

void ObjectRegistry::RegisterClass(std::shared_ptr<ScriptClass> cls)
{
    std::lock_guard lock(m_lock);
    m_classes.insert(cls->name, std::move(cls));
}

const ScriptClass* ObjectRegistry::FindClass(const QString& name) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_classes.constFind(name);
    return it == m_classes.cend() ? nullptr : it->get();
}

qint64 ObjectRegistry::Register(void* object, const ScriptClass* cls)
{
    if (!object)
        return 0;
    std::lock_guard lock(m_lock);
    const auto it = m_byObject.constFind(object);
    if (it != m_byObject.cend())
        return *it;
    // Ids come from the storage layer's handle map, so a handle never names both a
    // registered object and a data set.
    const qint64 handle = storage_handles::PutObject(typeid(ObjectRegistry), nullptr).toLongLong();
    m_byHandle.insert(handle, Entry{object, cls});
    m_byObject.insert(object, handle);
    return handle;
}

void ObjectRegistry::Unregister(void* object)
{
    std::lock_guard lock(m_lock);
    const auto it = m_byObject.find(object);
    if (it == m_byObject.end())
        return;
    storage_handles::Release(QString::number(*it));
    m_byHandle.remove(*it);
    m_byObject.erase(it);
    if (m_app == object) {
        m_app = nullptr;
        m_appClass = nullptr;
    }
}

qint64 ObjectRegistry::HandleOf(void* object) const
{
    std::lock_guard lock(m_lock);
    return object ? m_byObject.value(object, 0) : 0;
}

bool ObjectRegistry::Lookup(const QString& handle, void*& object, const ScriptClass*& cls,
                            const QString& expectedClass) const
{
    qint64 h = 0;
    if (!TryStrToInt64(handle, h) || h <= 0)
        return false;
    Entry found{nullptr, nullptr};
    ForeignLookup foreign;
    {
        std::lock_guard lock(m_lock);
        const auto it = m_byHandle.constFind(h);
        if (it != m_byHandle.cend())
            found = *it;
        else
            foreign = m_foreign;
    }
    if (!found.object && !(foreign && foreign(h, found.object, found.cls)))
        return false;
    if (!expectedClass.isEmpty() && !(found.cls && found.cls->inherits(expectedClass)))
        return false;
    object = found.object;
    cls = found.cls;
    return true;
}

void ObjectRegistry::SetForeignLookup(ForeignLookup lookup)
{
    std::lock_guard lock(m_lock);
    m_foreign = std::move(lookup);
}

void* ObjectRegistry::Require(const QString& handle, const QString& expectedClass, const ScriptClass** cls) const
{
    void* object = nullptr;
    const ScriptClass* c = nullptr;
    if (!Lookup(handle, object, c, expectedClass)) {
        if (expectedClass.isEmpty())
            throw EScriptError(QStringLiteral("The handle %1 names no live object").arg(handle));
        throw EScriptError(QStringLiteral("The handle %1 names no live object of class %2").arg(handle, expectedClass));
    }
    if (cls)
        *cls = c;
    return object;
}

void ObjectRegistry::SetApplication(void* object, const ScriptClass* cls)
{
    Register(object, cls);
    std::lock_guard lock(m_lock);
    m_app = object;
    m_appClass = cls;
}

void* ObjectRegistry::application() const
{
    std::lock_guard lock(m_lock);
    return m_app;
}

const ScriptClass* ObjectRegistry::applicationClass() const
{
    std::lock_guard lock(m_lock);
    return m_appClass;
}

void ObjectRegistry::RegisterFactory(const QString& className, Factory factory)
{
    std::lock_guard lock(m_lock);
    m_factories.insert(className, std::move(factory));
}

QString ObjectRegistry::CreateScriptObject(const QString& className, const QStringList& texts) const
{
    if (className == u"TDAppl")
        return QString::number(HandleOf(application()));
    Factory factory;
    {
        std::lock_guard lock(m_lock);
        factory = m_factories.value(className);
    }
    return factory ? factory(texts) : QStringLiteral("-1");
}

}  // namespace zentra
