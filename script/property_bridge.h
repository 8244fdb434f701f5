#pragma once
// Script access to object properties by name: the text forms of property values, dotted
// member paths from the application object or an object variable, the further members
// of a class, member lists, and the CreateObject factory.

#include "script/engine.h"
#include "script/object_registry.h"

namespace zentra {

class PropertyBridge : public MemberBridge {
public:
    PropertyBridge(ScriptEngine& engine, ObjectRegistry& registry) : m_engine(engine), m_registry(registry) {}

    QString GetMember(const QString& object, const QString& path, const Arguments& args) override;
    void SetMember(const QString& object, const QString& path, const QString& value, const Arguments& args) override;

    // The value of a property as text; next is the object a class-type property holds.
    QString GetPropText(void* object, const ScriptProperty& property, void*& next);
    // Sets a property from text; failures are traced (with "Show error History" 1).
    void SetPropText(void* object, const ScriptProperty& property, const QString& name, const QString& text);
    QString GetPropTextByName(void* object, const ScriptClass& cls, const QString& name);
    void SetPropTextByName(void* object, const ScriptClass& cls, const QString& name, const QString& text);

    // Paths keep their first segment (the prefix), which is skipped.
    QString GetObjectPathText(void* start, const ScriptClass* cls, const QString& path, const Arguments& args);
    void SetObjectPathText(void* start, const ScriptClass* cls, const QString& path, const QString& value,
                           const Arguments& args);

    QString GetUnpublishedMember(void* object, const ScriptClass* cls, const QString& member, const Arguments& args,
                                 void*& next);
    void SetUnpublishedMember(void* object, const ScriptClass* cls, const QString& member, const QString& value,
                              const Arguments& args);

    // Published properties of a registered class, then the texts of its other members;
    // count is the number of those member texts.
    QStringList GetClassMemberList(const QString& className, int& count) const;

private:
    void traceFailure(const QString& line);
    void startObject(const QString& object, void*& start, const ScriptClass*& cls);

    ScriptEngine& m_engine;
    ObjectRegistry& m_registry;
};

}  // namespace zentra
