/*
 * Builds the browser form in code, loads the address and then shows it. The form stays in a
 * unique_ptr until the end, so if navigation raises it is destroyed before it was ever shown.
 */
#include "controls/browse_form.h"

#include "controls/element_browser.h"
#include "core/form_dock.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/log_sink.h"
#include "platform/ui/application.h"

#include <memory>

namespace zentra {

TDForm* OpenBrowsePage(FormRuntime& runtime, const QString& address, int mode, const QString& caption,
                       const QStringList& folders)
{
    if (FormDock* dock = runtime.Dock())
        dock->ChooseDockSide(DockSide::Main);
    auto form = std::make_unique<TDForm>(Application(), &runtime);
    form->SetResourceName(QStringLiteral("BrowseForm"));
    form->SetMode(TTask::ptGeneral);
    form->SetBorderStyle(bsNone);
    form->SetBorderIcons(biSystemMenu);
    form->SetBounds(form->Left(), form->Top(), 544, 375);
    form->SetCaption(address);
    auto* frame = new TBrowseFrame(form.get());
    frame->SetParent(form.get());
    frame->SetAlign(alClient);
    // Must come before Navigate, which needs to know where local pages may come from.
    frame->SetFolders(folders);
    frame->Navigate(address);
    // After Navigate, so the given caption has the last word over the address.
    if (!caption.isEmpty())
        form->SetCaption(caption);
    if (mode == 1)
        LogTrace(QStringLiteral("Browse: the browser page has no print preview; \"%1\" is shown").arg(address));
    form->MarkOpened();
    form->SetVisible(true);
    // From here the unique_ptr no longer deletes the form.
    return form.release();
}

}  // namespace zentra
