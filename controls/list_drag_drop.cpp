/*
 * Lets rows dragged from one form land in the lines of another. The hook handler passes a drop
 * message to DropRows, which climbs from the target control to its editing group, finds the source
 * panel's rows and appends them one by one to the target group's offline copy. Only that copy is
 * written. The group and its list are then shown again and the form is marked modified.
 */
#include "controls/list_drag_drop.h"

#include "forms/data_list_port.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_task.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/app_hook.h"
#include "storage/tables/flat_table.h"

namespace zentra {

namespace {

// The editing group a control belongs to: its own panel's, or a panel's it lies in.
TDPanel* dropPanel(TControl& target)
{
    // The nearest panel that has a group decides. If that group is not ptBrowseEdit the search
    // ends with null, and panels further out are not tried.
    for (TControl* c = &target; c; c = c->Parent())
        if (auto* panel = dynamic_cast<TDPanel*>(c); panel && panel->Group)
            return panel->Group->Task == TTask::ptBrowseEdit ? panel : nullptr;
    return nullptr;
}

db::Dataset* sourceRows(TComponent& source)
{
    auto* panel = dynamic_cast<TDPanel*>(&source);
    TDataPanel* group = panel ? panel->Group : nullptr;
    if (!group)
        return nullptr;
    // The offline copy goes before the main rows, which also lets DropRows see, by comparing
    // pointers, that a group was dropped on itself.
    if (TZFlatTable* copy = group->OfflineRows())
        return copy;
    return group->MainRows();
}

void copyRow(db::Dataset& from, TZFlatTable& to)
{
    to.append();
    try {
        // The target's fields lead the loop, so a source field it lacks is skipped, and a missing
        // or null value leaves the field as append() made it.
        for (int i = 0; i < to.fieldCount(); ++i) {
            db::Field& field = to.field(i);
            const db::Field* value = from.findField(field.fieldName());
            if (!value || value->isNull())
                continue;
            if (field.dataType() == db::FieldType::Memo || field.dataType() == db::FieldType::Blob)
                field.setValue(value->value());
            else
                field.setAsString(value->asString());
        }
        to.post();
    } catch (...) {
        // The half-filled record is dropped before the error goes on; rows posted by earlier calls
        // stay.
        to.cancel();
        throw;
    }
}

}  // namespace

bool DropRows(TControl& target, TComponent& source)
{
    TDPanel* panel = dropPanel(target);
    TDataPanel* group = panel ? panel->Group : nullptr;
    TZFlatTable* copy = group ? group->OfflineRows() : nullptr;
    db::Dataset* from = sourceRows(source);
    // With from equal to copy, the loop below would append to the very table it is walking.
    if (!copy || !from || !from->isActive() || from == copy)
        return false;
    const int remembered = from->recNo();
    for (from->first(); !from->eof(); from->next())
        copyRow(*from, *copy);
    if (remembered > 0)
        from->setRecNo(remembered);
    group->ShowRecord(-2);
    if (TDataListPort* list = FindGroupList(*panel))
        list->ReloadRows();
    if (auto* form = dynamic_cast<TDForm*>(panel->Owner()))
        form->SetModified(true);
    return true;
}

void InstallRowDrop()
{
    static const int installed = AppHook::Install([](TAppMessage& message, bool& handled) {
        if (message.Kind != TAppMessageKind::DragDrop || !message.Target || !message.DragSource)
            return;
        try {
            // When DropRows throws, this assignment is not reached and handled keeps the value it
            // came with.
            handled = DropRows(*message.Target, *message.DragSource);
        } catch (const std::exception& e) {
            LogTrace(QStringLiteral("the dropped rows were not added: ") + ExceptionMessage(e));
        }
    });
    (void)installed;
}

}  // namespace zentra
