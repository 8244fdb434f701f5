/*
 * Turns the address text scripts hold into live objects, and picks the form a command acts on.
 * AddressOf writes a pointer as a decimal number; ComponentAt finds it again by walking the
 * ownership trees of the screen's forms and then the application's, while FormAt relies on
 * LiveForm. The form choosers fall back from the call's own form to the top form. ScriptObjectAt
 * asks the object registry first and tries component addresses second.
 */
#include "builtins/forms/form_access.h"

#include "core/context/process_context.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_runtime.h"
#include "platform/ui/application.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/object_registry.h"
#include "script/script_error.h"

namespace zentra {

namespace {

// Compares addresses only: nothing is read through `wanted` until it is found.
bool ownsAt(const TComponent& owner, const void* wanted, TComponent*& found)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        TComponent* c = owner.Components(i);
        if (static_cast<const void*>(c) == wanted) {
            found = c;
            return true;
        }
        if (ownsAt(*c, wanted, found))
            return true;
    }
    return false;
}

}  // namespace

QString AddressOf(const TComponent* component)
{
    return component ? QString::number(reinterpret_cast<quintptr>(component)) : QStringLiteral("0");
}

TDForm* FormAt(const QString& address)
{
    bool ok = false;
    // Empty or non-numeric text leaves ok false, so it ends as null just as "0" does.
    const quintptr value = address.trimmed().toULongLong(&ok);
    return ok && value ? LiveForm(reinterpret_cast<const void*>(value)) : nullptr;
}

TComponent* ComponentAt(const QString& address)
{
    bool ok = false;
    const quintptr value = address.trimmed().toULongLong(&ok);
    if (!ok || value == 0)
        return nullptr;
    const void* wanted = reinterpret_cast<const void*>(value);
    TComponent* found = nullptr;
    for (int i = 0; i < Screen()->FormCount(); ++i) {
        TComponent* form = Screen()->Forms(i);
        if (static_cast<const void*>(form) == wanted)
            return form;
        if (ownsAt(*form, wanted, found))
            return found;
    }
    // Only what the application owns can match; the application's own address finds nothing.
    if (ownsAt(*Application(), wanted, found))
        return found;
    return nullptr;
}

FormRuntime* OpenFormsRuntime()
{
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i)); form && form->Runtime())
            return form->Runtime();
    return nullptr;
}

TDForm* TopRunForm()
{
    FormRuntime* runtime = OpenFormsRuntime();
    return runtime ? runtime->FindTopForm() : nullptr;
}

TDForm* CallRunForm(const CommandCall& call)
{
    if (TDForm* own = LiveForm(call.form))
        return own;
    return TopRunForm();
}

TDForm* WindowRunForm(const CommandCall& call)
{
    if (TDForm* window = LiveForm(call.windowForm))
        return window;
    return CallRunForm(call);
}

TDataPanel* GroupNamed(TDForm& form, const QString& name)
{
    if (TDataPanel* group = form.FindDataGroup(name))
        return group;
    // This copy is a work queue: children are appended while it is walked, so groups are tried
    // level by level. The loop goes by index because the insert can reallocate the vector and
    // would invalidate iterators.
    std::vector<TDataPanel*> groups(form.DataGroups().begin(), form.DataGroups().end());
    for (size_t i = 0; i < groups.size(); ++i) {
        TDataPanel* group = groups[i];
        auto* panel = dynamic_cast<TDPanel*>(group->View());
        // The table name ignores letter case, but the panel's group name must match exactly.
        if (group->Table.section(u'.', -1).compare(name, Qt::CaseInsensitive) == 0
            || (panel && panel->DataGroupName == name))
            return group;
        groups.insert(groups.end(), group->Children().begin(), group->Children().end());
    }
    return nullptr;
}

TComponent* FindOwnedComponent(const TComponent& owner, const QString& name)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        TComponent* c = owner.Components(i);
        if (c->Name() == name)
            return c;
    }
    // Direct children were all tried first; now each subtree is searched completely before the
    // next, so a deep match under an early child beats a shallower one under a later child.
    for (int i = 0; i < owner.ComponentCount(); ++i)
        if (TComponent* deeper = FindOwnedComponent(*owner.Components(i), name))
            return deeper;
    return nullptr;
}

bool ScriptObjectAt(ScriptEngine& engine, const QString& handle, void*& object, const ScriptClass*& cls)
{
    if (engine.objects().Lookup(QString::number(HandleArg(handle)), object, cls) && object)
        return true;
    TComponent* component = ComponentAt(handle);
    if (!component)
        return false;
    // Climbs from the component's own class to its ancestors, so a class scripts don't know is
    // handled as its nearest known parent.
    for (const TClassInfo* info = component->ClassInfo(); info; info = info->Parent())
        if ((cls = engine.objects().FindClass(info->Name()))) {
            // Converted to TObject* before becoming void*, because users of the pointer, such as
            // the drawing commands, cast it back through TObject*.
            object = static_cast<TObject*>(component);
            return true;
        }
    return false;
}

ProcessContext& ScriptProcess()
{
    ProcessContext* context = ProcessContext::Instance();
    if (!context)
        throw EScriptError(QStringLiteral("There is no application object"));
    return *context;
}

}  // namespace zentra
