#pragma once
// The classes scripts reach by name through the property bridge (RegisterScriptClasses):
// the application object behind "_app", queries, and the component model's classes
// (panels, labels, memos, fonts, string lists, trees) with their published properties and
// the further members of string lists; and the objects CreateObject makes.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

class Arguments;
class ScriptEngine;
class TClassInfo;
class TComponent;
class ProcessContext;
class TObject;
struct ScriptClass;

// Script classes of the component model, made once per class, and the components scripts
// made or reached: registered until they are freed, owned here when made without owner.
class TScriptClasses {
public:
    explicit TScriptClasses(ScriptEngine& engine);
    ~TScriptClasses();
    TScriptClasses(const TScriptClasses&) = delete;
    TScriptClasses& operator=(const TScriptClasses&) = delete;

    // The script class of a component-model class (and of its ancestors), registered with
    // the engine; none for none.
    const ScriptClass* ClassFor(const TClassInfo* info);
    // Registers an object reached through `via` (which keeps it alive) and returns it as
    // the property bridge's object.
    void* Reach(TObject* object, TObject* via);
    QString HandleOf(TObject* object);
    // CreateObject of a control class: named t1, owner t2, parent t3; "-1" when the class
    // is unknown.
    QString CreateControl(const QString& className, const QStringList& texts);
    // CreateObject of a series, chart part or setting: owned by the object `ownerText`
    // names (a null text: by nobody, so by these classes), named `name`; "-1" when the
    // class is unknown.
    QString CreatePart(const QString& className, const QString& ownerText, const QString& name);
    // CreateObject of a pen, brush or font: owned by these classes; "-1" for another class.
    QString CreateGraphic(const QString& className);

private:
    class Watcher;
    const ScriptClass* classForLocked(const TClassInfo* info);
    void addMembers(ScriptClass& cls);
    bool addChartMembers(ScriptClass& cls);
    bool addGridMembers(ScriptClass& cls);
    bool addCanvasMembers(ScriptClass& cls);
    static void addMethod(ScriptClass& cls, const QString& text,
                          std::function<QString(TObject& object, const Arguments& args)> run);
    double number(const QString& text) const;
    TObject* objectOf(const QString& text);
    void forget(TComponent* component);

    // Tree nodes are no objects of the component model: each is registered with the node
    // list that holds it, and used only while that list still holds it.
    QString nodeHandle(class TTreeNode* node, class TTreeNodes* nodes, TObject* via);
    class TTreeNode* liveNode(void* object);
    std::shared_ptr<ScriptClass> m_nodeClass;
    QHash<void*, class TTreeNodes*> m_nodeLists;

    ScriptEngine& m_engine;
    std::recursive_mutex m_lock;
    QHash<const TClassInfo*, std::shared_ptr<ScriptClass>> m_classes;
    QSet<TComponent*> m_components;
    QHash<void*, TComponent*> m_reachedVia;  // object -> the component that holds it
    std::unique_ptr<Watcher> m_watcher;
    std::vector<std::unique_ptr<TObject>> m_unowned;
};

// Registers the application object (the process's context as scripts reach it), the query class, the classes of the component model
// and the CreateObject factory with the engine. The classes object must outlive the engine's
// use of them.
void RegisterScriptClasses(ScriptEngine& engine, ProcessContext& process, TScriptClasses& classes);

}  // namespace zentra
