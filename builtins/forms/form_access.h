#pragma once
// How the script commands and functions on forms find what they act on. A form or a
// control reaches scripts as its address, a decimal text; an address is taken only when
// it names a live form of the screen or a component one of them (or the application)
// owns, so a stale or made-up address finds nothing and is never followed.

#include <QString>

namespace zentra {

class FormRuntime;
class ScriptEngine;
class TComponent;
class TControl;
class ProcessContext;
class TDForm;
class TZThread;
struct CommandCall;

// The address text of a component ("0" for none).
QString AddressOf(const TComponent* component);
// The live run-time form at that address, or none.
TDForm* FormAt(const QString& address);
// The live component at that address: a form of the screen, a component it owns at any
// depth, or one the application owns; none for 0 or an address nothing lives at.
TComponent* ComponentAt(const QString& address);

// The form runtime of the process, reached through its open forms; none while no
// run-time form is open.
FormRuntime* OpenFormsRuntime();
// The application's top form (its current form), or none.
TDForm* TopRunForm();
// The form of a command call: its own form when that is a run-time form, else the top
// form.
TDForm* CallRunForm(const CommandCall& call);
// The window form of a call (the form a command text runs for), else the top form.
TDForm* WindowRunForm(const CommandCall& call);

// The data group of a form a script names: by its source name as the form finds it, else
// by that name without its database prefix ("WORK.CUSTOMER" answers to "CUSTOMER") or by
// its panel's group name; none when no group answers.
class TDataPanel* GroupNamed(TDForm& form, const QString& name);

// The first component owned by `owner` (at any depth) whose name equals `name` exactly.
TComponent* FindOwnedComponent(const TComponent& owner, const QString& name);

// The object a script names by a handle of the object registry or by a component's
// address, with its script class (the nearest class of its ancestry that scripts know);
// false when it names nothing.
bool ScriptObjectAt(ScriptEngine& engine, const QString& handle, void*& object, const struct ScriptClass*& cls);

// The process's context (its settings, its help mode); raises a script error in a process
// without one.
ProcessContext& ScriptProcess();

}  // namespace zentra
