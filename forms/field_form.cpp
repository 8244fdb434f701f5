/*
 * Finds the form a field belongs to and takes a field's edit into its group's data.
 * AcceptFieldLine may first have to append the edited row, since a line can lie beyond the last
 * record of the offline copy.
 */
#include "forms/field_form.h"

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/ztable.h"

namespace zentra {

TDForm* FieldForm(const TEdit1& field)
{
    // The group's host is asked first; the owner chain serves a field with no group, or one whose
    // host component is no TDForm.
    if (const TDataPanel* group = field.Source().Group)
        if (auto* form = dynamic_cast<TDForm*>(group->Host().FormComponent()))
            return form;
    for (TComponent* owner = field.Owner(); owner; owner = owner->Owner())
        if (auto* form = dynamic_cast<TDForm*>(owner))
            return form;
    return nullptr;
}

void AcceptFieldLine(TEdit1& field)
{
    TDSource& source = field.Source();
    TDataPanel* group = source.Group;
    if (!group || group->Task != TTask::ptBrowseEdit)
        return;
    TZFlatTable* copy = group->OfflineRows();
    if (copy && !field.ShownValue().isEmpty()) {
        const int target = group->TopLine() + std::max(source.LineNumber, 0);
        for (int rows = copy->recordCount(); rows <= target; ++rows) {
            // A new line goes after the rows shown above it (the copy keeps their order).
            group->MainTable()->AppendOffline();
            copy->post();
            if (group->LinkRelation) {
                group->WriteLinkKey(group->TableAt(0));
            } else if (db::Field* link = copy->findField(group->OwnLinkField)) {
                // A group tied by its link expression carries the parent's value itself.
                copy->edit();
                link->setAsString(group->LinkValue);
                copy->post();
            }
        }
    }
    if (source.LookupKind == 0 || source.LookupKind == 1)
        source.AcceptEdit();
}

}  // namespace zentra
