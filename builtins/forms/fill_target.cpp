/*
 * Holds one process-wide mark, so marking a second field replaces the first, and FillMarkedEdit
 * acts on whichever was marked last.
 */
#include "builtins/forms/fill_target.h"

#include "platform/ui/component.h"
#include "platform/ui/std_controls.h"

namespace zentra {

namespace {

// Forms live on the main thread, and so does the mark.
struct FillTarget {
    TRef<TCustomEdit> edit;
    QString mode;
};

FillTarget& fillTarget()
{
    static FillTarget target;
    return target;
}

}  // namespace

void MarkFillTarget(TCustomEdit* target, const QString& mode)
{
    fillTarget().edit = target;
    fillTarget().mode = mode;
}

void FillMarkedEdit(const QString& text)
{
    TCustomEdit* edit = fillTarget().edit.get();
    // The mark refers to the field without owning it, so a destroyed field shows up here as null.
    if (!edit)
        return;
    if (fillTarget().mode == u"append")
        edit->SetText(edit->Text() + text);
    else if (fillTarget().mode == u"replace")
        edit->SetText(text);
}

}  // namespace zentra
