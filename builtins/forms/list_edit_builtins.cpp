// The script commands that edit through lists and record lines: the columns a list lets
// the user type into, tree lists and their new children, the line commands of record-line
// panels (insert above, up, down, delete), the columns a paste never writes, and the
// browse filter of a form's list.

#include "builtins/forms/form_command_families.h"

#include "builtins/builtin_ports.h"
#include "builtins/forms/form_access.h"
#include "controls/dlist.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/paste_protection.h"
#include "platform/base/log_sink.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/keys.h"
#include "script/builtin_args.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "storage/tables/ztable.h"

#include <QApplication>

namespace zentra {

namespace {

// The list a script names by a form (its first data group's list) or a panel (its own).
TDList* listOf(TComponent* target)
{
    if (auto* panel = dynamic_cast<TDPanel*>(target))
        return dynamic_cast<TDList*>(FindGroupList(*panel));
    if (auto* form = dynamic_cast<TDForm*>(target))
        return FirstDataList(*form);
    return nullptr;
}

TDList* formList(const QString& address)
{
    TDForm* form = FormAt(address);
    return form ? FirstDataList(*form) : nullptr;
}

void beep()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

// What the line commands work on: the top form, its current field and the data group of
// the panel that holds the focus, with the table of the lines the form edits (none for a
// group without lines: the commands then only beep).
struct LineTarget {
    TDForm* form = nullptr;
    TEdit1* field = nullptr;
    TDPanel* panel = nullptr;
    TDataPanel* group = nullptr;
    TZTable* table = nullptr;
    int line() const { return field ? std::max(field->Source().LineNumber, 0) : 0; }
};

LineTarget lineTarget()
{
    LineTarget t;
    t.form = TopRunForm();
    if (!t.form)
        return t;
    t.field = t.form->CurrentEdit();
    TControl* focused = t.field ? static_cast<TControl*>(t.field) : Screen()->ActiveControl();
    for (TControl* c = focused; c && !t.panel; c = c->Parent())
        t.panel = dynamic_cast<TDPanel*>(c);
    t.group = t.panel ? t.panel->Group : nullptr;
    // Only a group whose records the form edits has lines to move.
    t.table = t.group && t.group->OfflineRows() ? t.group->MainTable() : nullptr;
    return t;
}

// The lines shown again after a change of their rows, the same screen line current.
void showLinesAgain(const LineTarget& t, bool keepPosition)
{
    t.group->WriteLinkKey(t.group->TableAt(0));
    t.group->ShowRecord(-2);
    if (keepPosition) {
        t.group->First();
        t.group->MoveBy(t.group->TopLine() + t.line());
        if (t.field)
            t.field->Source().ShowValue();
    }
    if (auto* list = dynamic_cast<TDList*>(FindGroupList(*t.panel)))
        list->Navigate(list_move::Reload);
}

// Insert above, up, down: the line operations of the group's offline rows.
void lineCommand(const QString& name, bool (TZTable::*operation)(), int focusDelta)
{
    const LineTarget t = lineTarget();
    if (!t.table) {
        beep();
        return;
    }
    if (!(t.table->*operation)()) {
        LogTrace(QStringLiteral("%1: the line does not move").arg(name));
        return;
    }
    showLinesAgain(t, focusDelta == 0);
    if (focusDelta != 0) {
        bool handled = false;
        t.panel->FocusFieldOnLine(focusDelta < 0 ? VK_UP : VK_DOWN, handled, focusDelta, t.field);
    }
}

}  // namespace

void RegisterListEditCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();

    // --- Editing in the grid ---
    // SetEditableFields(form or panel, field 1 … field 11)
    c.add(QStringLiteral("SetEditableFields"), UpTo(Takes(Handle), Text, 11), [](CommandCall& call) {
        TDList* list = listOf(ComponentAt(call.args.at(0)));
        if (!list)
            return;
        list->SetEditableFields(call.args.texts(1, 11));
    });

    // --- Tree lists ---
    // SetTreeView(form, tree table, text 3, text 4, code field, level field, flag field)
    c.add(QStringLiteral("SetTreeView"), UpTo(Takes(Handle), Text, 6), [](CommandCall& call) {
        TDList* list = formList(call.args.at(0));
        if (!list)
            return;
        TListTree& tree = list->Tree;
        tree.On = true;
        tree.Table = call.args.at(1);
        tree.Text3 = call.args.at(2);
        tree.Text4 = call.args.at(3);
        tree.CodeField = call.args.at(4);
        tree.LevelField = call.args.at(5);
        tree.FlagField = call.args.at(6);
        list->ShowAsTree();
    });
    c.add(QStringLiteral("TreeNewChild"), Takes(Handle), [](CommandCall& call) {
        if (TDList* list = formList(call.args.at(0)))
            list->InsertTreeChild();
    });
    // A tree's records keep their codes: moving one among its brothers changes nothing.
    c.add(QStringLiteral("TreeChildUp"), Takes(Handle), [](CommandCall&) {});
    c.add(QStringLiteral("TreeChildDown"), Takes(Handle), [](CommandCall&) {});

    // --- Record lines ---
    c.add(QStringLiteral("BrowseEditInsert"), Takes(),
          [](CommandCall&) { lineCommand(QStringLiteral("BrowseEditInsert"), &TZTable::InsertOffline, 0); });
    c.add(QStringLiteral("BrowseEditUp"), Takes(),
          [](CommandCall&) { lineCommand(QStringLiteral("BrowseEditUp"), &TZTable::MoveOfflineUp, -1); });
    c.add(QStringLiteral("BrowseEditDown"), Takes(),
          [](CommandCall&) { lineCommand(QStringLiteral("BrowseEditDown"), &TZTable::MoveOfflineDown, 1); });
    c.add(QStringLiteral("BrowseEditDelete"), Takes(), [](CommandCall&) {
        const LineTarget t = lineTarget();
        if (!t.table) {
            beep();
            return;
        }
        t.group->DeleteRecord();
        showLinesAgain(t, true);
    });
    // BrowseDragDrop(): the top form's first panel is picked up; released over the lines
    // of a form that edits them, its rows are added there (controls/list_drag_drop). A
    // report form's page holds drawn cells, not rows: nothing is picked up from it. Errors are ignored.
    c.add(QStringLiteral("BrowseDragDrop"), Takes(), [](CommandCall&) {
        TDForm* form = TopRunForm();
        if (!form)
            return;
        if (form->Mode() == TTask::ptReport) {
            LogTrace(QStringLiteral("BrowseDragDrop: a report page is no source of rows to drag"));
            return;
        }
        if (TDPanel* panel = form->GroupPanel(0))
            AppDrag::Begin(panel);
    });

    // --- Paste ---
    // ProtectOnPaste(form, table, field): a paste never writes that column.
    c.add(QStringLiteral("ProtectOnPaste"), Takes(Handle, Text, Text), [](CommandCall& call) {
        if (TDForm* form = FormAt(call.args.at(0)))
            TPasteProtection::Of(*form, true)->Pairs.emplace_back(call.args.at(1), call.args.at(2));
    });

    // --- Filters ---
    // BrowseFilter(condition): the current form's list filtered by its search fields and
    // the condition, from its first record.
    c.add(QStringLiteral("BrowseFilter"), Takes(Text), [](CommandCall& call) {
        const BuiltinPorts& ports = Ports();
        TDForm* form = CallRunForm(call);
        if (form && ports.BrowseFilter)
            ports.BrowseFilter(form, call.args.at(0), list_move::First);
    });
}

}  // namespace zentra
