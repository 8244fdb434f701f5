// The built-in functions that find forms and controls, read what the user sees on them,
// and ask the user.

#include "builtins/forms/form_command_families.h"

#include "builtins/builtin_ports.h"
#include "builtins/forms/form_access.h"
#include "builtins/forms/input_form.h"
#include "core/context/gui_mode.h"
#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "platform/ui/application.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/procedure.h"
#include "script/script_error.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QPrinterInfo>

namespace zentra {

namespace {

// GetDataName and GetTableName compare the form's tag with this value and answer an empty text for
// forms that carry another one.
constexpr qint64 kOpenFormTag = -111;  // forms the form service opened

// Addresses are handed over as texts: as numbers they would go through the number format
// and could lose digits on their way into the next call.
void setHandle(FunctionCall& call, const TComponent* component)
{
    call.result = AddressOf(component);
    call.typeCode = 1;
}

// Stores a text result under type code 1, the same code that handles get, so a script receives
// both as texts.
void setText(FunctionCall& call, const QString& text)
{
    call.result = text;
    call.typeCode = 1;
}

// Modes without a case here give an empty text; FormTask still reports their number.
QString modeName(TTask task)
{
    switch (task) {
    case TTask::ptAppend: return QStringLiteral("ptAppend");
    case TTask::ptEdit: return QStringLiteral("ptEdit");
    case TTask::ptDelete: return QStringLiteral("ptDelete");
    case TTask::ptBrowse: return QStringLiteral("ptBrowse");
    case TTask::ptReport: return QStringLiteral("ptReport");
    case TTask::ptGeneral: return QStringLiteral("ptGeneral");
    case TTask::ptSelect: return QStringLiteral("ptSelect");
    default: return {};
    }
}

// The form at the address, or the top form for 0 or an empty text.
TDForm* formOrTop(const QString& address)
{
    if (HandleArg(address) == 0)
        return TopRunForm();
    // A nonzero address that leads to no form does not fall back to the top form.
    return FormAt(address);
}

// Shared by the GetEdited functions. It gives null when there is no top form or no field is being
// edited, and those functions then answer an empty text.
TEdit1* editedField()
{
    TDForm* top = TopRunForm();
    return top ? top->CurrentEdit() : nullptr;
}

// A form panel (TDPanel) by address, with its data group; none for anything else.
TDataPanel* panelGroup(const QString& address)
{
    // The cast also turns a null component into null, so a dead address and a component of another
    // class end the same way.
    auto* panel = dynamic_cast<TDPanel*>(ComponentAt(address));
    return panel ? panel->Group : nullptr;
}

// The named child control among the controls of `parent`, at any depth.
TControl* childControlNamed(const TWinControl& parent, const QString& name)
{
    // Direct children are checked before the search goes deeper, so a control on the form itself
    // wins over one of the same name inside a nested panel. Names are compared with case here.
    for (int i = 0; i < parent.ControlCount(); ++i)
        if (parent.Controls(i)->Name() == name)
            return parent.Controls(i);
    for (int i = 0; i < parent.ControlCount(); ++i)
        if (auto* win = dynamic_cast<TWinControl*>(parent.Controls(i)))
            if (TControl* found = childControlNamed(*win, name))
                return found;
    return nullptr;
}

// The form the element at the address belongs to (its owner chain), or none.
TDForm* owningForm(TComponent* component)
{
    // The walk starts at the component itself, so a form passed in is its own answer.
    for (TComponent* c = component; c; c = c->Owner())
        if (auto* form = dynamic_cast<TDForm*>(c))
            return form;
    return nullptr;
}

// A field's value from the form, or else from the form that opened it.
QString previousFieldValue(TDForm* form, const QString& field)
{
    // Climbs the chain of callers until a form has the field. That form's text is returned even
    // when it is empty, and a null form gives an empty text at once.
    for (TDForm* f = form; f; f = f->Caller())
        if (TEdit1* edit = f->FindFieldEdit(field))
            return edit->Source().GetFieldText();
    return {};
}

// The newest open run-time form whose first data group shows the table.
TDForm* newestFormOfTable(const QString& table)
{
    TDForm* newest = nullptr;
    for (int i = 0; i < Screen()->FormCount(); ++i) {
        auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i));
        // The comparison gives nonzero for a different name, so this skips forms of other tables
        // along with other windows and forms without data groups.
        if (!form || form->DataGroups().empty()
            || form->DataGroups().front()->Table.compare(table, Qt::CaseInsensitive))
            continue;
        // With equal opening times the form later in the screen's list wins, because the test
        // accepts equality.
        if (!newest || form->OpenedAt() >= newest->OpenedAt())
            newest = form;
    }
    return newest;
}

// The i-th mark of a panel's group, or a range fault.
const QString& markAt(FunctionCall& call)
{
    // Checks the handle first and the index second, each with its own error. With three marks the
    // indexes 0 to 2 are valid, and 3 raises a range error. The result refers into the group's
    // list, so it must be used before the marks change.
    TDataPanel* group = panelGroup(call.args.at(0));
    if (!group)
        throw EScriptError(QStringLiteral("The handle %1 is no form panel").arg(call.args.at(0)));
    const int i = IntArg(call.args.at(1), 0);
    if (i < 0 || i >= int(group->MarkedKeys().size()))
        throw ERangeError();
    return group->MarkedKeys()[size_t(i)];
}

}  // namespace

// Adds the functions to the engine's table. The handlers keep no form between calls: they look up
// the top form or resolve an address text each time, since a form may have been closed in between.
// Most unknown handles lead to an empty, zero or false result rather than an error, and the
// functions that read single marks are the exception. A handler has to set the type code along
// with the result, which the small helpers above do in one step.
void RegisterFormFunctions(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& f = engine.functions();

    // --- Forms and their modes ---
    f.add(QStringLiteral("TopForm"), Takes().Returns(Handle),
          [](FunctionCall& call) { setHandle(call, TopRunForm()); });
    f.add(QStringLiteral("PreviousForm"), Takes().Optional({Handle}).Returns(Handle), [](FunctionCall& call) {
        call.typeCode = 1;
        call.result.clear();
        // An omitted argument and an empty one both mean the caller of the top form. A given
        // address that is no form leaves the result empty.
        if (call.count == 0 || call.args.at(0).isEmpty()) {
            if (TDForm* top = TopRunForm())
                call.result = AddressOf(top->Caller());
            return;
        }
        if (TDForm* form = FormAt(call.args.at(0)))
            call.result = AddressOf(form->Caller());
    });
    f.add(QStringLiteral("FByTableName"), Takes(Text).Returns(Handle),
          [](FunctionCall& call) { setHandle(call, newestFormOfTable(call.args.at(0))); });
    // The name is put in upper case before the lookup, so scripts may write it in any case.
    f.add(QStringLiteral("FByResName"), Takes(Text).Returns(Handle), [](FunctionCall& call) {
        FormRuntime* runtime = OpenFormsRuntime();
        setHandle(call, runtime ? runtime->FByResName(call.args.at(0).toUpper()) : nullptr);
    });
    f.add(QStringLiteral("FormTask"), Takes(Handle).Returns(Whole), [](FunctionCall& call) {
        call.typeCode = 3;
        TDForm* form = FormAt(call.args.at(0));
        // An unknown handle gives an empty text and not 0, because 0 is a mode number of its own,
        // as GetTableName below shows.
        call.result = form ? QString::number(int(form->Mode())) : QString();
    });
    f.add(QStringLiteral("FormTaskStr"), Takes(Handle).Returns(Text), [](FunctionCall& call) {
        TDForm* form = FormAt(call.args.at(0));
        setText(call, form ? modeName(form->Mode()) : QString());
    });
    // Forms opened from an activity are the workflow's; no other form has one.
    f.add(QStringLiteral("FormParentActivity"), Takes().Optional({Handle}).Returns(Whole), [](FunctionCall& call) {
        call.typeCode = 3;
        call.result.clear();
    });
    f.add(QStringLiteral("FormDisabledPost"), Takes(Handle).Returns(Flag), [](FunctionCall& call) {
        TDForm* form = FormAt(call.args.at(0));
        // A handle without a form reads as false, the same answer as for a form whose posting is
        // enabled.
        SetFlagResult(call, form && form->IsPostDisabled());
    });
    f.add(QStringLiteral("GetResName"), Takes(Handle).Returns(Text), [](FunctionCall& call) {
        TDForm* form = FormAt(call.args.at(0));
        setText(call, form ? form->ResourceName() : QString());
    });
    f.add(QStringLiteral("GetDataName"), Takes(Handle).Returns(Text), [](FunctionCall& call) {
        TDForm* form = FormAt(call.args.at(0));
        QString name;
        // Only forms with the service's tag, a mode number below 4 and at least one data group
        // have a data name; the group test must come before front() is used.
        if (form && form->Tag() == kOpenFormTag && int(form->Mode()) < 4 && !form->DataGroups().empty())
            name = form->DataGroups().front()->Table;
        setText(call, name);
    });
    f.add(QStringLiteral("GetTableName"), Takes(Handle).Returns(Text), [](FunctionCall& call) {
        TDForm* form = FormAt(call.args.at(0));
        QString name;
        if (form && form->Tag() == kOpenFormTag && !form->DataGroups().empty()) {
            // Modes 1 to 3 answer the first group's table, as GetDataName does. Mode 0 answers the
            // group's unique table instead, and other modes leave the name empty.
            const int mode = int(form->Mode());
            if (mode >= 1 && mode <= 3)
                name = form->DataGroups().front()->Table;
            else if (mode == 0)
                name = form->DataGroups().front()->UniqueTable;
        }
        setText(call, name);
    });

    // --- Finding objects ---
    f.add(QStringLiteral("FindComponent"), Takes(Handle, Text).Returns(Handle), [](FunctionCall& call) {
        const QString& owner = call.args.at(0);
        const QString& name = call.args.at(1);
        // Owner 0 and the application's own handle both search the components of the application;
        // GetApplication returns that handle.
        if (HandleArg(owner) == 0 || owner == call.engine.host().AppHandle()) {
            setHandle(call, Application()->FindComponent(name));
            return;
        }
        if (TDForm* form = FormAt(owner)) {
            setHandle(call, FindOwnedComponent(*form, name));
            return;
        }
        // If the owner is neither the application nor a form, its handle comes back unchanged as
        // the result.
        call.result = owner;
        call.typeCode = 1;
    });
    // Follows the nesting of controls on the form, while FindComponent above follows ownership. A
    // handle that is no form is returned as it came.
    f.add(QStringLiteral("FindChildControl"), Takes(Handle, Text).Returns(Handle), [](FunctionCall& call) {
        if (TDForm* form = FormAt(call.args.at(0))) {
            setHandle(call, childControlNamed(*form, call.args.at(1)));
            return;
        }
        call.result = call.args.at(0);
        call.typeCode = 1;
    });
    // Builds a handler that looks up a component of the top form. An empty name means that the
    // script passes it as the first argument; a fixed name serves functions without arguments,
    // such as GetProgressBar. The name is captured by value because the handler runs long after
    // this call has ended.
    const auto topComponent = [](const QString& name) {
        return [name](FunctionCall& call) {
            TDForm* top = TopRunForm();
            if (!top) {
                setText(call, QString());
                return;
            }
            setHandle(call, FindOwnedComponent(*top, name.isEmpty() ? call.args.at(0) : name));
        };
    };
    f.add(QStringLiteral("GetControl"), Takes(Text).Returns(Handle), topComponent({}));
    f.add(QStringLiteral("GetEditBox"), Takes(Text).Returns(Handle), topComponent({}));
    f.add(QStringLiteral("GetProgressBar"), Takes().Returns(Handle), topComponent(QStringLiteral("ProgressBar")));
    f.add(QStringLiteral("PByName"), Takes(Handle, Text).Returns(Handle), [](FunctionCall& call) {
        call.typeCode = 1;
        // Handle 0 is answered with the text "0" and does not stand for the top form here, unlike
        // in GetEdit.
        if (HandleArg(call.args.at(0)) == 0) {
            call.result = QStringLiteral("0");
            return;
        }
        TDForm* form = FormAt(call.args.at(0));
        TDataPanel* group = form ? GroupNamed(*form, call.args.at(1)) : nullptr;
        // A group whose view is not a TDPanel is treated like a group that was not found.
        call.result = AddressOf(group ? dynamic_cast<TDPanel*>(group->View()) : nullptr);
    });
    f.add(QStringLiteral("DPanels"), Takes(Handle, Whole).Returns(Handle), [](FunctionCall& call) {
        call.typeCode = 1;
        call.result.clear();
        TDForm* form = FormAt(call.args.at(0));
        const int i = IntArg(call.args.at(1), 0);
        // The index counts from 0: a form with two groups accepts 0 and 1, and other values leave
        // the empty result set above.
        if (form && i >= 0 && i < int(form->DataGroups().size()))
            call.result = AddressOf(form->GroupPanel(i));
    });
    // Only scheduler frames answer a property here; they come with the planning tools.
    f.add(QStringLiteral("GetControlProp"), Takes(Handle, Text).Returns(Text),
          [](FunctionCall& call) { setText(call, QString()); });
    f.add(QStringLiteral("GetApplication"), Takes().Returns(Handle),
          [](FunctionCall& call) { setText(call, call.engine.host().AppHandle()); });

    // --- Values of fields and controls ---
    f.add(QStringLiteral("GetEditText"), Takes(Handle).Optional({Text}).Returns(Text), [](FunctionCall& call) {
        TComponent* target = ComponentAt(call.args.at(0));
        QString text;
        // The handle may be a form, with the field named by the second argument, or the edit field
        // itself, where the second argument is ignored. Both ways read the editor's text, not the
        // stored field value.
        if (auto* form = dynamic_cast<TDForm*>(target)) {
            if (TEdit1* edit = form->FindFieldEdit(call.args.at(1)))
                text = edit->EditorText();
        } else if (auto* edit = dynamic_cast<TEdit1*>(target)) {
            text = edit->EditorText();
        }
        setText(call, text);
    });
    // The field found by form (0: the top form), group and field: "Str" its value, "Text"
    // what it shows.
    f.add(QStringLiteral("GetEdit"), Takes(Handle, Text, Text).Optional({Text}).Returns(Text), [](FunctionCall& call) {
        TDForm* form = formOrTop(call.args.at(0));
        QString text;
        if (form)
            if (TEdit1* edit = FindBoundField(*form, call.args.at(1), QString(), call.args.at(2))) {
                // The kind must match in case; another kind or an omitted one gives an empty text
                // even though the field was found.
                if (call.args.at(3) == u"Str")
                    text = edit->Source().GetFieldText();
                else if (call.args.at(3) == u"Text")
                    text = edit->Source().GetShownText();
            }
        setText(call, text);
    });
    f.add(QStringLiteral("GetEditedText"), Takes().Returns(Text), [](FunctionCall& call) {
        TEdit1* edit = editedField();
        setText(call, edit ? edit->EditorText() : QString());
    });
    // Reads the value from the field's source, whereas GetEditedText takes what stands in the
    // editor at that moment.
    f.add(QStringLiteral("GetEditedStr"), Takes().Returns(Text), [](FunctionCall& call) {
        TEdit1* edit = editedField();
        setText(call, edit ? edit->Source().GetFieldText() : QString());
    });
    f.add(QStringLiteral("GetEditedName"), Takes().Returns(Text), [](FunctionCall& call) {
        TEdit1* edit = editedField();
        setText(call, edit ? edit->Name() : QString());
    });
    // Gives the data name of the field, whereas GetEditedName gives the name of the control.
    f.add(QStringLiteral("GetEditedFieldName"), Takes().Returns(Text), [](FunctionCall& call) {
        TEdit1* edit = editedField();
        setText(call, edit ? edit->Source().FieldName : QString());
    });
    f.add(QStringLiteral("getfprevfield"), Takes(Text).Optional({Text}).Returns(Text), [](FunctionCall& call) {
        // Set before the checks so that a call without a user interface returns an empty text with
        // its type code.
        setText(call, QString());
        if (!IsGuiMode())
            return;
        if (call.count < 2) {
            call.result = previousFieldValue(TopRunForm(), call.args.at(0));
            return;
        }
        // The first argument is tried as a form address and then as a table name, where the newest
        // form of that table is taken. If neither fits, the null form gives an empty text.
        TDForm* form = FormAt(call.args.at(0));
        if (!form)
            form = newestFormOfTable(call.args.at(0));
        call.result = previousFieldValue(form, call.args.at(1));
    });
    // A variable of the script of the form an expression's element sits on.
    f.add(QStringLiteral("codevar"), Takes(Text).Returns(Text), [](FunctionCall& call) {
        setText(call, QString());
        if (!IsGuiMode() || !call.control)
            return;
        // The control is turned into an address text and resolved again by ComponentAt, the same
        // way as a handle coming from a script. If that yields no owning form, the control's
        // address itself is tried as a live form.
        TDForm* form = owningForm(ComponentAt(AddressOf(static_cast<const TComponent*>(call.control))));
        if (!form)
            form = LiveForm(call.control);
        if (!form || !form->Code())
            return;
        QString value;
        int type = 1;
        // A variable that the form's script does not have leaves the empty text set at the start.
        if (form->Code()->GetVar(call.args.at(0), value, type, 0))
            call.result = value;
    });
    f.add(QStringLiteral("TSelCount"), Takes(Handle).Returns(Whole), [](FunctionCall& call) {
        TDataPanel* group = panelGroup(call.args.at(0));
        // A handle that is no panel counts as 0 marks here, while reading a single mark through it
        // raises an error. Scripts can loop from 0 to this count less one.
        SetWholeResult(call, group ? group->MarkCount() : 0, 6);
    });
    f.add(QStringLiteral("TSelUField"), Takes(Handle).Returns(Text), [](FunctionCall& call) {
        TDataPanel* group = panelGroup(call.args.at(0));
        setText(call, group ? group->UniqueField : QString());
    });
    f.add(QStringLiteral("TSelValue"), Takes(Handle, Whole).Returns(Text),
          [](FunctionCall& call) { setText(call, markAt(call)); });
    // Marks are kept by key: a marked key's row and column are the list's, which a form
    // without a data list does not have.
    f.add(QStringLiteral("TSelRow"), Takes(Handle, Whole).Returns(Whole), [](FunctionCall& call) {
        // Called only for its checks: a wrong handle or index still raises, and a valid one is
        // answered with an empty text.
        markAt(call);
        setText(call, QString());
    });
    f.add(QStringLiteral("TSelCol"), Takes(Handle, Whole).Returns(Whole), [](FunctionCall& call) {
        markAt(call);
        setText(call, QString());
    });
    f.add(QStringLiteral("GetPageDisplayer"), Takes().Returns(Handle),
          [](FunctionCall& call) { setText(call, QString()); });

    // --- Dialogs and the user ---
    f.add(QStringLiteral("message_yes_no"), Takes().Rest(Text).Returns(Flag), [](FunctionCall& call) {
        QString text;
        // The arguments are joined without separators, so "Delete ", "A1" and "?" are shown as
        // "Delete A1?". The length is checked before the question is asked.
        for (int i = 0; i < call.count; ++i)
            text += call.args.at(i);
        CheckTextSize(text.size());
        ProcessContext& process = ScriptProcess();
        // Without a user interface or a user to ask, the answer stays yes, so a script running
        // unattended goes on along its yes branch.
        bool yes = true;
        if (IsGuiMode() && process.User)
            yes = process.User->Ask(QStringLiteral("DLG_ATTENTION"), QStringLiteral("A_USERS_MESSAGE"), {text},
                                    QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO"));
        SetFlagResult(call, yes);
    });
    f.add(QStringLiteral("Input"), Takes(Text, Text).Optional({Text, Text}).Returns(Text), [](FunctionCall& call) {
        ProcessContext& process = ScriptProcess();
        call.result =
            process.User ? process.User->InputText(call.args.at(0), call.args.at(1), call.args.at(2)) : QString();
        const QString& kind = call.args.at(3);
        // The kind only sets the type code, 6 for ftFloat, 9 for ftDate and 1 for the rest; the
        // text entered is passed on unconverted. Without a user to ask, the result is empty but
        // the code is still set.
        call.typeCode = kind == u"ftFloat" ? 6 : kind == u"ftDate" ? 9 : 1;
    });
    f.add(QStringLiteral("InputShow"), Takes().Returns(Flag),
          [](FunctionCall& call) { SetFlagResult(call, ScriptInputForm().Show()); });
    // Reads by name from the same input form that InputShow displays, so a script shows the form
    // first and fetches the entries afterwards.
    f.add(QStringLiteral("InputGet"), Takes(Text).Returns(Text),
          [](FunctionCall& call) { setText(call, ScriptInputForm().Value(call.args.at(0))); });
    f.add(QStringLiteral("SetScreenCursor"), Takes().Optional({Whole}).Returns(Whole), [](FunctionCall& call) {
        // Taken before the change, so the script gets the former cursor back and can restore it
        // later. Without an argument the call only reads the current one.
        const int before = int(Screen()->Cursor());
        if (call.count > 0 && !call.args.at(0).isEmpty()) {
            const qint32 cursor = IntArg(call.args.at(0), 0);
            // The value must fit a signed 16-bit number. For example, 40000 raises a range error
            // before the cast, and the cursor stays as it was.
            if (cursor < -32768 || cursor > 32767)
                throw ERangeError();
            Screen()->SetCursor(TCursor(cursor));
        }
        SetWholeResult(call, before);
    });
    f.add(QStringLiteral("LoadFromClipboard"), Takes().Returns(Text), [](FunctionCall& call) {
        // The clipboard needs a GUI application object. A process that runs with only a core
        // application gets an empty text instead of touching it.
        setText(call, qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                          ? QGuiApplication::clipboard()->text()
                          : QString());
    });
    f.add(QStringLiteral("getprinter"), Takes().Returns(Text),
          [](FunctionCall& call) { setText(call, QPrinterInfo::defaultPrinterName()); });
    // The port is a callback that may not be set; the test keeps an empty one from being called,
    // and the answer is then 0, or an empty text in GetErrorMsg.
    f.add(QStringLiteral("GetErrorFlag"), Takes().Returns(Whole),
          [](FunctionCall& call) { SetWholeResult(call, Ports().LastErrorFlag ? Ports().LastErrorFlag() : 0, 6); });
    f.add(QStringLiteral("GetErrorMsg"), Takes().Returns(Text),
          [](FunctionCall& call) { setText(call, Ports().LastErrorText ? Ports().LastErrorText() : QString()); });
}

}  // namespace zentra
