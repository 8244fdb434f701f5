/*
 * Turns script text into menus on live forms and controls, and runs commands by number. A handle
 * or address in the text is first resolved to a component by walking the open forms and what they
 * own, or through the engine's object registry. Menu text is then split into lines, parsed and
 * added as items, and the reason for an early stop travels back as a string that the caller
 * traces. Script menu blocks enter through BuildScriptMenu and script commands through the table
 * filled by RegisterMenuBuiltins; both load items by LoadMenuText. Windows, docks and the main
 * session are reached through the hooks in Ports().
 */
#include "builtins/forms/menu_builtins.h"

#include "builtins/forms/form_command_families.h"
#include "script/call_session.h"

#include "builtins/builtin_ports.h"
#include "builtins/forms/clipboard_active.h"
#include "builtins/forms/form_access.h"
#include "controls/element_nav.h"
#include "core/context/zthread.h"
#include "core/form_dock.h"
#include "core/menus/menu_item.h"
#include "core/menus/menu_text.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "forms/default_file.h"
#include "forms/dform.h"
#include "forms/form_config_window.h"
#include "forms/form_runtime.h"
#include "forms/hook_ports.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/tables/table_builtins.h"

#include <QRegularExpression>

namespace zentra {

namespace {

// Depth-first walk of the ownership tree. The address is only compared, and the pointer handed
// back comes from the walk itself, so a stale or invented number is not dereferenced.
TComponent* ownedBy(TComponent* owner, const void* address, int depth)
{
    if (owner == address)
        return owner;
    // The comparison comes before this limit: a component at depth 65 can still match, but what it
    // owns is not searched.
    if (depth > 64)
        return nullptr;
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (TComponent* found = ownedBy(owner->Components(i), address, depth + 1))
            return found;
    return nullptr;
}

// The live component at an address: a form or what a form owns.
TComponent* componentAt(const void* address)
{
    if (!address)
        return nullptr;
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (TComponent* found = ownedBy(Screen()->Forms(i), address, 0))
            return found;
    return nullptr;
}

// A component scripts name by its handle in the engine's registry or by its address (the
// forms and what they own); none for a text that names no live component.
TComponent* liveComponent(ScriptEngine& engine, const QString& text)
{
    // Zero means no component. Any other number is tried as a registry handle first, so when it
    // could be both a handle and an address, the registry entry wins.
    const qint64 handle = HandleArg(text);
    if (handle == 0)
        return nullptr;
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    // The registry hands out an untyped pointer, so its class must be known to descend from
    // TComponent before the casts. An entry of another class falls through to the address search.
    if (engine.objects().Lookup(QString::number(handle), object, cls) && object && cls
        && cls->inherits(QStringLiteral("TComponent")))
        return dynamic_cast<TComponent*>(static_cast<TObject*>(object));
    return componentAt(reinterpret_cast<const void*>(quintptr(handle)));
}

// Gives a menu a block's name when the name is free on its owner; a name the owner
// already uses, or one that is no component name, leaves the menu nameless.
void nameMenu(TComponent& menu, const QString& name)
{
    // A menu without an owner stays nameless too, since there is no owner in which to look the
    // name up.
    if (name.isEmpty() || !menu.Owner() || menu.Owner()->FindComponent(name))
        return;
    try {
        menu.SetName(name);
    } catch (...) {
        // A name that is no component name leaves the menu nameless, as said above.
    }
}

TDForm* liveForm(ScriptEngine& engine, const QString& text)
{
    // A text that names nothing and a component that is no form both give null, so callers need
    // one test only.
    return dynamic_cast<TDForm*>(liveComponent(engine, text));
}

void reportProblem(ScriptEngine& engine, const char* builtin, const QString& problem)
{
    // An empty problem means the text was read to its end. Otherwise the items read before the
    // stop are already in the menu; the trace does not undo them.
    if (!problem.isEmpty())
        engine.host().WriteTrace(QString::fromLatin1(builtin) + QStringLiteral(": the menu text stops early: ")
                                 + problem);
}

// A menu of the form named by the text, when it is one of that class.
template <class Menu>
Menu* namedMenu(TComponent* owner, const QString& name)
{
    // A line feed marks the value as menu text, not a name, so no lookup is made for it.
    if (!owner || name.isEmpty() || name.contains(u'\n'))
        return nullptr;
    return dynamic_cast<Menu*>(owner->FindComponent(name));
}

TDForm* topForm()
{
    // Null when the hook is not set, when there is no top form, or when that form has no run-time
    // form behind it.
    const BuiltinPorts& ports = Ports();
    HookFormPort* top = ports.HookTopForm ? ports.HookTopForm() : nullptr;
    return top ? top->RunForm() : nullptr;
}

void runCommand(const QString& command)
{
    // Without the hook the command is dropped without an error.
    if (const BuiltinPorts& ports = Ports(); ports.RunInMainSession)
        ports.RunInMainSession(command);
}

// Codes whose action is the form designer's: a client with a screen has the designer's own
// handler for them; here they can only say so.
bool designerCode(int code)
{
    static const QList<int> codes{11001, 11007, 11008, 11009, 11010, 11011, 11014, 11015, 11016, 11017, 11022, 11032,
                                  11035, 11066, 11067, 11068, 11069, 11071, 11078, 11085, 11086, 11087, 11090, 11091,
                                  11094, 11095, 11096, 11099, 11141, 11142, 11145, 11146, 11147, 11148, 11149};
    return codes.contains(code);
}

void menuExec(int code)
{
    // Handled codes return from inside the switch, so only unhandled ones reach the designer check
    // below. A code found in neither place does nothing.
    switch (code) {
    case 11124:
    case 11125: {
        TDForm* form = topForm();
        // The form travels as a decimal address inside the command text: for code 11124 and a form
        // at 4096 the command is "call CopyTrans(4096)", for 11125 "call PasteTrans(4096)".
        const QString address = QString::number(quintptr(static_cast<const void*>(form)));
        runCommand(QStringLiteral("call ")
                   + (code == 11124 ? QStringLiteral("CopyTrans(") : QStringLiteral("PasteTrans(")) + address
                   + QLatin1Char(')'));
        return;
    }
    case 11143: runCommand(QStringLiteral("call OpenFormTop(\"ptBrowse\";\"OV_PROOD.FM\";\"QRY.DATA\")")); return;
    case 11097: CopyToClipboardActive(); return;
    case 11098: PasteFromClipboardActive(); return;
    case 11128: FilterListBySelection(); return;
    case 11129: ClearListFilter(); return;
    case 11029: {
        // "Set as default form content": the top form's values start its next new record.
        TDForm* form = topForm();
        if (!form)
            throw EScriptError(QStringLiteral("MenuExec %1: no form is open whose content could be kept").arg(code));
        SaveFormDefaults(*form);
        return;
    }
    case 11106:
        // The configuration of the form opened last, without its layout page.
        if (TDForm* form = Ports().FormOpenedLast ? Ports().FormOpenedLast() : nullptr)
            WriteFormConfig(*form, false);
        else
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("Open a list first: its configuration is shown here"));
        return;
    default: break;
    }
    if (designerCode(code))
        throw EScriptError(
            QStringLiteral("MenuExec %1 belongs to the form designer, which works only in a client with a screen")
                .arg(code));
}

void popupAt(TPopupMenu* menu, const QString& x, const QString& y, bool strict)
{
    // Coordinates are read before the menu is tested, so strict reading applies even when there is
    // nothing to open. The numbers 2 and 3 are the places of x and y among the script's arguments,
    // counted from one.
    const int px = strict ? int(StrictInt(x, QStringLiteral("PopupMenuOpen"), 2)) : IntArg(x);
    const int py = strict ? int(StrictInt(y, QStringLiteral("PopupMenuOpen"), 3)) : IntArg(y);
    if (menu)
        menu->Popup(px, py);
}

// The pop-up menu of a control, made (owned by the control) when it has none.
TPopupMenu* popupOf(TControl& control)
{
    if (TPopupMenu* menu = control.PopupMenu())
        return menu;
    // Ownership by the control ties the menu's lifetime to it and lets the address search find the
    // menu later.
    auto* menu = new TPopupMenu(&control);
    control.SetPopupMenu(menu);
    return menu;
}

}  // namespace

QStringList MenuTextLines(const QString& text)
{
    // The pair must come first in the pattern: "a\r\nb" then gives two lines, while matching the
    // carriage return alone first would put an empty line between them. An empty text still gives
    // one empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

QString LoadMenuText(TMenu& menu, TComponent* owner, const QStringList& lines)
{
    // Another kind of menu is left untouched, and the empty result reads as success to the
    // callers.
    if (!dynamic_cast<TMainMenu*>(&menu) && !dynamic_cast<TPopupMenu*>(&menu))
        return {};
    // Emptying happens before parsing, so a text that yields no items leaves a main menu empty.
    // Pop-up menus are not emptied here because PopupMenuMerge relies on adding; PopupMenuSet
    // therefore clears its menu itself.
    if (dynamic_cast<TMainMenu*>(&menu))
        menu.Items()->Clear();
    const MenuTextResult parsed = ParseMenuText(lines);
    // Items parsed before a problem are added all the same. The click handler is taken from the
    // ports now, so that hook has to be set before menus are built.
    AddMenuNodes(owner, menu.Items(), parsed.Items, TNotifyEvent(Ports().MenuItemClicked));
    return parsed.Problem;
}

void BuildScriptMenu(bool mainMenu, const QString& name, const void* reference, const QStringList& lines,
                     const std::function<void(const QString&)>& trace)
{
    // Only an address is accepted here; registry handles are not looked up as they are for the
    // commands.
    TComponent* target = componentAt(reference);
    QString problem;
    if (mainMenu) {
        auto* form = dynamic_cast<TDForm*>(target);
        if (!form)
            return;
        // Looking the name up first lets a block that runs again refill its earlier menu instead
        // of making a second one.
        TMainMenu* menu = namedMenu<TMainMenu>(form, name);
        if (!menu) {
            menu = new TMainMenu(form);
            nameMenu(*menu, name);
        }
        problem = LoadMenuText(*menu, form, lines);
        // A form that already shows another menu keeps it; the one just loaded then stays owned by
        // the form but is not attached.
        if (!form->Menu())
            form->SetMenu(menu);
        // Must follow the loading and attaching, since the panel is built from the menu the form
        // now has, which need not be the one loaded above.
        if (FormDock* dock = Ports().MainDock ? Ports().MainDock() : nullptr)
            dock->BuildMenuPanel(form, form->Menu());
    } else {
        auto* control = dynamic_cast<TControl*>(target);
        if (!control)
            return;
        TPopupMenu* menu = control->PopupMenu();
        if (!menu) {
            menu = new TPopupMenu1(control);
            nameMenu(*menu, name);
            control->SetPopupMenu(menu);
        }
        problem = LoadMenuText(*menu, control, lines);
    }
    if (!problem.isEmpty() && trace)
        trace(QStringLiteral("The menu block %1 stops early: %2").arg(name, problem));
}

QString MenuExecCommand(int code)
{
    // Code 11097 gives "call MenuExec(11097)", which comes back to menuExec through the command
    // registered below.
    return QStringLiteral("call MenuExec(") + QString::number(code) + QLatin1Char(')');
}

void RegisterMenuBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();

    c.add(QStringLiteral("MenuExec"), Takes(Whole), [](CommandCall& call) { menuExec(IntArg(call.args.at(0))); });
    // An action-map entry's command, run as its menu item would run it; an entry marked for
    // attention asks first.
    c.add(QStringLiteral("ExecuteActionMapItem"), Takes(Whole), [](CommandCall& call) {
        TZThread& session = CallSession(call);
        bool whole = false;
        // Only a parsed number goes into the SQL text below: " 12 " passes after trimming, while
        // "12x" or an empty text raises the error.
        const qint64 key = call.args.at(0).trimmed().toLongLong(&whole);
        if (!whole)
            throw EScriptError(
                QStringLiteral("ExecuteActionMapItem: \"%1\" is no action-map key").arg(call.args.at(0)));
        // Both columns arrive in one string separated by character 1, in the order of the SELECT:
        // command first, attention mark second. value() gives an empty string for a missing part,
        // so a result without a command ends quietly below.
        const QStringList row =
            SelectFrom(QStringLiteral("SELECT ACOMMAND, AATTENTION FROM OV_ACTMAP WHERE (OV_ACTMAP = %1)").arg(key),
                       &session)
                .split(QChar(1));
        const QString command = row.value(0);
        if (command.trimmed().isEmpty())
            return;
        // The question is put only when the mark is "1"; any answer but yes ends here and the
        // command does not run.
        if (row.value(1).trimmed() == u"1"
            && !UserAtScreen().Ask(QStringLiteral("Warning"), QStringLiteral("Are you sure you wand to continue?"), {},
                                   QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO")))
            return;
        call.engine.RunCommandText(command, call.form, &session);
    });

    c.add(QStringLiteral("SetMainMenu"), Takes(Text), [](CommandCall& call) {
        const BuiltinPorts& ports = Ports();
        if (!HasPort(bool(ports.SetMainMenu), "SetMainMenu", "the main menu"))
            return;
        ports.SetMainMenu(call.args.at(0));
        // Tool bars are prepared after the new menu is set. If their hook is missing, the menu
        // change still stands.
        if (HasPort(bool(ports.PrepareToolbars), "SetMainMenu", "the tool bars"))
            ports.PrepareToolbars();
    });

    // The form's menu of that name, a menu built from the text, or (any other text) none.
    c.add(QStringLiteral("MainMenuSet"), Takes(Handle, Text), [](CommandCall& call) {
        TDForm* form = liveForm(call.engine, call.args.at(0));
        if (!form)
            return;
        const QString& text = call.args.at(1);
        // The name is tried first, because the next test takes any single-line text as a request
        // to remove the menu; an empty text or an unknown name therefore detaches it.
        if (auto* named = namedMenu<TMainMenu>(form, text)) {
            form->SetMenu(named);
            return;
        }
        // Both characters are tested because MenuTextLines also breaks at a lone carriage return.
        if (!text.contains(u'\n') && !text.contains(u'\r')) {
            form->SetMenu(nullptr);
            return;
        }
        // The current menu is reused and its items replaced. If it was attached by name earlier,
        // that named menu itself gets the new content.
        TMainMenu* menu = form->Menu();
        if (!menu) {
            menu = new TMainMenu(form);
            form->SetMenu(menu);
        }
        reportProblem(call.engine, "MainMenuSet", LoadMenuText(*menu, form, MenuTextLines(text)));
    });

    // The top form's pop-up menu of that name, or one built from the text.
    c.add(QStringLiteral("PopupMenuSet"), Takes(Handle, Text), [](CommandCall& call) {
        auto* control = dynamic_cast<TControl*>(liveComponent(call.engine, call.args.at(0)));
        if (!control)
            return;
        const QString& text = call.args.at(1);
        // The name is looked up on the top form, which need not be the form that holds the
        // control.
        if (auto* named = namedMenu<TPopupMenu>(topForm(), text)) {
            control->SetPopupMenu(named);
            return;
        }
        TPopupMenu* menu = popupOf(*control);
        // Needed because LoadMenuText adds to a pop-up menu. A menu attached by name may serve
        // several controls, and they all see the replaced items.
        menu->Items()->Clear();
        reportProblem(call.engine, "PopupMenuSet", LoadMenuText(*menu, control, MenuTextLines(text)));
    });

    c.add(QStringLiteral("PopupMenuMerge"), Takes(Handle, Text), [](CommandCall& call) {
        TComponent* target = liveComponent(call.engine, call.args.at(0));
        // The handle may name the pop-up menu itself or a control that has one. Unlike
        // PopupMenuSet, a control without a menu gets none made.
        auto* menu = dynamic_cast<TPopupMenu*>(target);
        if (!menu)
            if (auto* control = dynamic_cast<TControl*>(target))
                menu = control->PopupMenu();
        if (!menu || call.args.at(1).isEmpty())
            return;
        // New items get the menu's own owner, even when the menu was reached through a control.
        reportProblem(call.engine, "PopupMenuMerge",
                      LoadMenuText(*menu, menu->Owner(), MenuTextLines(call.args.at(1))));
    });

    c.add(QStringLiteral("PopupMenuOpen"), Takes(Handle, Whole, Whole), [](CommandCall& call) {
        TDForm* form = liveForm(call.engine, call.args.at(0));
        popupAt(form ? form->PopupMenu() : nullptr, call.args.at(1), call.args.at(2), true);
    });

    c.add(QStringLiteral("Popup"), Takes(Handle).Optional({Whole, Whole}), [](CommandCall& call) {
        // The handle must name the pop-up menu itself; a form or control fails the cast and
        // nothing opens.
        auto* menu = dynamic_cast<TPopupMenu*>(liveComponent(call.engine, call.args.at(0)));
        popupAt(menu, call.args.at(1), call.args.at(2), false);
    });

    // Shared by both clearing commands: without the flag, a session with developer rights keeps
    // its menus. Only the items go; the menu object stays attached and can be filled again.
    const auto clear = [](CommandCall& call, bool evenForDevelopers) {
        if (!evenForDevelopers) {
            if (CallSession(call).State<UserRights>().Developer)
                return;
        }
        auto* control = dynamic_cast<TControl*>(liveComponent(call.engine, call.args.at(0)));
        if (control && control->PopupMenu())
            control->PopupMenu()->Items()->Clear();
    };
    // Captured by value because the commands run long after this function, and its local lambda,
    // are gone.
    c.add(QStringLiteral("PopupClear"), Takes().Optional({Handle}), [clear](CommandCall& call) { clear(call, false); });
    c.add(QStringLiteral("PopupClearFull"), Takes().Optional({Handle}),
          [clear](CommandCall& call) { clear(call, true); });

    c.add(QStringLiteral("NavClick"), Takes(Whole).Optional({Whole}), [](CommandCall& call) {
        const int index = IntArg(call.args.at(0));
        const int button = IntArg(call.args.at(1));
        // Buttons 0 to 18 are accepted, both ends included; 19 or -1 raises the range error before
        // the form is even looked at.
        if (button < 0 || button > 18)
            throw ERangeError(QStringLiteral("Range check error"));
        TDForm* form = LiveForm(call.form);
        // The index counts all components the form owns, not just navigator bars: with five
        // components, 0 to 4 are valid, and the cast below then rejects one that is no bar.
        if (!form || index < 0 || index >= form->ComponentCount())
            throw EScriptError(QStringLiteral("NavClick: the form has no component %1").arg(index));
        auto* bar = dynamic_cast<TNav*>(form->Components(index));
        if (!bar)
            throw EScriptError(QStringLiteral("NavClick: component %1 of the form is not a navigator bar").arg(index));
        bar->RunButton(button);
    });
}

}  // namespace zentra
