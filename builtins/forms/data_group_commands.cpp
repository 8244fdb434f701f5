// The commands that move through, reload and mark the records a form shows. A data group
// shown on record lines moves by its panel's browse bar (the same scroll codes a data
// list takes: 0 back, 1 forward, 4 stay, 6 first, 7 last); a group of single fields
// moves its rows and shows the record.

#include "builtins/forms/form_command_families.h"

#include "builtins/forms/form_access.h"
#include "controls/dlist.h"
#include "core/context/gui_mode.h"
#include "forms/data_list_port.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_runtime.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/ui/application.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"

#include <QCoreApplication>

namespace zentra {

namespace {

TDPanel* panelOf(TDataPanel& group)
{
    return dynamic_cast<TDPanel*>(group.View());
}

// Moves the group by a scroll code and shows where it is.
void navigate(TDataPanel& group, int code)
{
    TDPanel* panel = panelOf(group);
    // A group shown as a data list moves through its list, which pages its rows.
    if (panel)
        if (auto* list = dynamic_cast<TDList*>(FindGroupList(*panel))) {
            list->Navigate(code);
            return;
        }
    if (panel && panel->VertBar && group.MaxLine() > 1) {
        int position = code == 4 ? group.TopLine() : panel->VertBar->Position();
        panel->VertBar->Scroll(code, position);
        return;
    }
    db::Dataset* rows = group.MainRows();
    if (!rows)
        return;
    switch (code) {
    case 0: group.Prior(); break;
    case 1: group.Next(); break;
    case 6: group.First(); break;
    case 7: group.Last(); break;
    default: break;
    }
    if (rows->eof() && !rows->isEmpty())
        rows->last();
    if (group.Task == TTask::ptBrowse) {
        if (panel)
            panel->LoadLines(-2);
    } else {
        group.ShowRecord(-2);
    }
}

// The form's first data group moved, in interactive runs; every failure is swallowed.
void browse(CommandCall& call, int code)
{
    if (!IsGuiMode())
        return;
    try {
        TDForm* form = CallRunForm(call);
        if (form && !form->DataGroups().empty())
            navigate(*form->DataGroups().front(), code);
    } catch (...) {
        // A browse key a script presses on a form that cannot move is no script error;
        // the trace keeps why it did not move.
        LogTrace(QStringLiteral("browse: ") + CurrentExceptionMessage());
    }
}

// The rows of a browsing group read again, its current record kept where it still is.
void reloadGroup(TDataPanel& group)
{
    db::Dataset* rows = group.MainRows();
    if (!rows || !group.BrowseLike())
        return;
    const int recNo = rows->recNo();
    rows->close();
    rows->open();
    if (recNo > 0 && recNo <= rows->recordCount())
        rows->setRecNo(recNo);
    navigate(group, 4);
}

TDForm* formOf(TComponent* component)
{
    for (TComponent* c = component; c; c = c->Owner())
        if (auto* form = dynamic_cast<TDForm*>(c))
            return form;
    return nullptr;
}

template <class Body>
void swallowing(Body body)
{
    try {
        body();
    } catch (...) {
        // These commands drive the screen for the script; a screen that cannot follow
        // does not stop the script, and the trace says why.
        LogTrace(QStringLiteral("data group command: ") + CurrentExceptionMessage());
    }
}

}  // namespace

void ReloadFormRows(TDForm& form)
{
    for (TDataPanel* group : form.DataGroups())
        reloadGroup(*group);
}

void RegisterDataGroupCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();

    c.add(QStringLiteral("BrowseFirst"), Takes(), [](CommandCall& call) { browse(call, 6); });
    c.add(QStringLiteral("BrowseLast"), Takes(), [](CommandCall& call) { browse(call, 7); });
    c.add(QStringLiteral("BrowseNext"), Takes(), [](CommandCall& call) { browse(call, 1); });
    c.add(QStringLiteral("BrowsePrior"), Takes(), [](CommandCall& call) { browse(call, 0); });
    // Only a report page has two views; a form without one has nothing to toggle.
    c.add(QStringLiteral("ChangeView"), Takes(), [](CommandCall&) {});

    // The group named by argument 1 finds the key in the field of the same name and shows
    // the record it finds.
    c.add(QStringLiteral("ReloadBrowser"), Takes(Handle, Text, Text), [](CommandCall& call) {
        swallowing([&] {
            TDForm* form = FormAt(call.args.at(0));
            if (!form || form->Mode() != TTask::ptBrowse)
                return;
            TDataPanel* group = GroupNamed(*form, call.args.at(1));
            db::Dataset* rows = group ? group->MainRows() : nullptr;
            if (rows && rows->locate(call.args.at(1), {call.args.at(2)}))
                navigate(*group, 4);
        });
    });
    c.add(QStringLiteral("RefreshRow"), Takes(Handle, Text), [](CommandCall& call) {
        TDForm* form = FormAt(call.args.at(0));
        if (!form || form->Mode() != TTask::ptBrowse)
            return;
        if (TDataPanel* group = GroupNamed(*form, call.args.at(1)))
            navigate(*group, 4);
    });
    // One record read again by key and shown in the group list's current row ("1": the key
    // is a text, else a number), as after another form saved it.
    c.add(QStringLiteral("RefreshActiveRow"), Takes(Handle, Text, Text).Optional({Flag}), [](CommandCall& call) {
        TDForm* form = FormAt(call.args.at(0));
        TDataPanel* group = form ? GroupNamed(*form, call.args.at(1)) : nullptr;
        auto* panel = group ? dynamic_cast<TDPanel*>(group->View()) : nullptr;
        if (auto* list = panel ? dynamic_cast<TDList*>(FindGroupList(*panel)) : nullptr)
            list->RefreshActiveRow(call.args.at(2), call.args.at(3) == u"1");
    });
    c.add(QStringLiteral("Refresh"), Takes(Handle), [](CommandCall& call) {
        if (TDForm* form = formOf(ComponentAt(call.args.at(0))))
            ReloadFormRows(*form);
    });

    c.add(QStringLiteral("LoadEditFields"), Takes(Handle), [](CommandCall& call) {
        swallowing([&] {
            TDForm* form = FormAt(call.args.at(0));
            if (!form || !form->Runtime())
                return;
            for (TDataPanel* group : form->DataGroups())
                group->ResetFields(0);
            form->Runtime()->LoadEditFields(form, -1);
        });
    });
    c.add(QStringLiteral("ReLoadEditFields"), Takes(Handle).Optional({Handle, Whole}), [](CommandCall& call) {
        swallowing([&] {
            TDForm* form = FormAt(call.args.at(0));
            if (!form || !form->Runtime())
                return;
            if (call.count == 1) {
                for (TDataPanel* group : form->DataGroups())
                    group->ShowRecord(-2);
                form->Runtime()->LoadEditFields(form, -1);
            } else if (call.count == 3) {
                auto* panel = dynamic_cast<TDPanel*>(ComponentAt(call.args.at(1)));
                const int line = IntArg(call.args.at(2), 0);
                if (panel && panel->Group)
                    panel->Group->ShowRecord(line);
                form->Runtime()->LoadEditFields(form, line);
            }
        });
    });
    c.add(QStringLiteral("ReLoadEditFields1"), Takes(Handle), [](CommandCall& call) {
        swallowing([&] {
            if (TDForm* form = FormAt(call.args.at(0)))
                for (TDataPanel* group : form->DataGroups())
                    group->ShowRecord(-2);
        });
    });
    c.add(QStringLiteral("SelectDeselectRow"), Takes(Text), [](CommandCall& call) {
        TDForm* form = CallRunForm(call);
        if (form && form->Mode() == TTask::ptBrowse && !form->DataGroups().empty())
            form->DataGroups().front()->ToggleMark(call.args.at(0));
    });
    // Deletes the group's records while the in-memory table still has rows (at most as
    // many rounds as it had rows, so a table that does not shrink cannot hold the loop).
    c.add(QStringLiteral("TDeleteAll_sl"), Takes(Handle, Handle), [](CommandCall& call) {
        StrictInt(call.args.at(0), QStringLiteral("TDeleteAll_sl"), 1);
        StrictInt(call.args.at(1), QStringLiteral("TDeleteAll_sl"), 2);
        auto* panel = dynamic_cast<TDPanel*>(ComponentAt(call.args.at(0)));
        const auto table = storage_handles::Find<TZFlatTable>(call.args.at(1));
        if (!panel || !panel->Group || !table)
            return;
        TDataPanel& group = *panel->Group;
        group.First();
        for (int rounds = table->recordCount(); rounds > 0 && table->recordCount() > 0; --rounds) {
            group.DeleteRecord();
            group.Next();
        }
    });
    c.add(QStringLiteral("PanelLoadOrder"), Takes(Handle, Text), [](CommandCall& call) {
        StrictInt(call.args.at(0), QStringLiteral("PanelLoadOrder"), 1);
        auto* panel = dynamic_cast<TDPanel*>(ComponentAt(call.args.at(0)));
        if (panel && panel->Group)
            panel->Group->LoadOrder = call.args.at(1);
    });
    // With a panel its group reads its rows again and goes to the first; without one the
    // first group of the current form goes to its first record.
    c.add(QStringLiteral("LoadRows"), Takes().Optional({Handle}), [](CommandCall& call) {
        swallowing([&] {
            QCoreApplication::processEvents();
            if (HandleArg(call.args.at(0)) != 0) {
                auto* panel = dynamic_cast<TDPanel*>(ComponentAt(call.args.at(0)));
                if (panel && panel->Group) {
                    reloadGroup(*panel->Group);
                    navigate(*panel->Group, 6);
                }
                return;
            }
            TDForm* form = TopRunForm();
            if (form && !form->DataGroups().empty())
                navigate(*form->DataGroups().front(), 6);
        });
    });
    c.add(QStringLiteral("AdjustControls"), Takes(Handle), [](CommandCall& call) {
        auto* panel = dynamic_cast<TDPanel*>(ComponentAt(call.args.at(0)));
        if (!panel)
            return;
        panel->Invalidate();
        if (panel->Group)
            navigate(*panel->Group, 4);
    });
}

}  // namespace zentra
