/*
 * Enlarges the first data list of a browse form to the form's client area, after checking that
 * nothing lies to its right or below it.
 */
#include "shell/list_page_fit.h"

#include "controls/dlist.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_task.h"

namespace zentra {

void FitListToForm(TCustomForm& form)
{
    auto* listForm = dynamic_cast<TDForm*>(&form);
    if (!listForm || listForm->Mode() != TTask::ptBrowse)
        return;
    TDList* list = FirstDataList(*listForm);
    TDPanel* panel = list ? list->Panel() : nullptr;
    // Only a visible, unaligned panel directly on the form qualifies, as its position is then in
    // the form's own coordinates.
    if (!panel || panel->Parent() != &form || !panel->Visible() || panel->Align() != alNone)
        return;
    // A list at left 8 and 400 wide has its right edge at 408: a control starting at 408 stops the
    // stretching, one above the list at 300 does not.
    const int right = panel->Left() + panel->Width(), bottom = panel->Top() + panel->Height();
    for (int i = 0; i < form.ControlCount(); ++i) {
        TControl* other = form.Controls(i);
        if (other != panel && other->Visible() && other->Align() == alNone
            && (other->Left() >= right || other->Top() >= bottom))
            return;
    }
    // Never narrower than drawn: a page smaller than the form keeps its columns in reach.
    panel->SetBounds(panel->Left(), panel->Top(), std::max(form.ClientWidth() - 2 * panel->Left(), panel->Width()),
                     std::max(form.ClientHeight() - 2 * panel->Top(), panel->Height()));
    // Set after the new bounds, so that the anchors hold the new margins.
    panel->SetAnchors(AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akRight) | AnchorBit(akBottom));
}

}  // namespace zentra
