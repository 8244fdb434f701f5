/*
 * Builds a form's Records menu, whose items add, delete or save through the form's list, its line
 * panels or its host. Which items appear is settled once, from the form's mode and panels as the
 * menu is built. The actions look up their list, panel or host again on each click, so they follow
 * the focus and mode of that moment. The menu goes to the dock, if there is one, only after its
 * items are added.
 */
#include "forms/record_menu.h"

#include "core/form_dock.h"
#include "core/users/user_interaction.h"
#include "forms/data_list_port.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_host.h"
#include "forms/form_records.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"

#include <functional>

namespace zentra {

namespace {

// The panels of the form's groups, nested ones included, that show record lines.
std::vector<TDPanel*> linePanels(TDForm& form)
{
    std::vector<TDPanel*> panels;
    // A std::function, because the lambda has to call itself. A group is visited before its
    // children, so an outer panel comes ahead of those nested in it.
    std::function<void(TDataPanel&)> visit = [&](TDataPanel& group) {
        if (auto* panel = dynamic_cast<TDPanel*>(group.View()); panel && panel->EditsLines())
            panels.push_back(panel);
        for (TDataPanel* child : group.Children())
            visit(*child);
    };
    for (TDataPanel* group : form.DataGroups())
        visit(*group);
    return panels;
}

// The lines the user works in: those of the focused field, else the first.
TDPanel* currentLines(TDForm& form)
{
    const std::vector<TDPanel*> panels = linePanels(form);
    if (TEdit1* field = form.CurrentEdit())
        for (TDPanel* panel : panels)
            if (field->Source().Group == panel->Group)
                return panel;
    // A focused field whose group has no line panel also ends up here, with the first panel.
    return panels.empty() ? nullptr : panels.front();
}

TDataListPort* browseList(TDForm& form)
{
    if (form.Mode() != TTask::ptBrowse)
        return nullptr;
    TDPanel* panel = form.GroupPanel(0);
    return panel ? FindGroupList(*panel) : nullptr;
}

}  // namespace

void AddRecordMenu(TDForm& form)
{
    FormHost* runtime = form.Host();
    TDataListPort* list = browseList(form);
    // ptBrowseEdit is ruled out separately, the same test that Ctrl+S passes in
    // TDPanel::HandleKeyMessage, so menu and key apply to the same modes.
    const bool edits = IsEditingTask(form.Mode()) && form.Mode() != TTask::ptBrowseEdit && !form.DataGroups().empty();
    if (!runtime || form.Designing() || (!list && !edits))
        return;
    TMainMenu* menu = form.Menu();
    if (!menu) {
        menu = new TMainMenu(&form);
        form.SetMenu(menu);
    }
    auto* top = new TMenuItem(&form);
    top->SetCaption(form.Translate(QStringLiteral("Records")));
    menu->Items()->Add(top);
    const TRef<TDForm> target(&form);
    const auto add = [&](const char* caption, TShortCut shortcut, std::function<void(TDForm&)> action) {
        auto* item = new TMenuItem(&form);
        item->SetCaption(form.Translate(QLatin1String(caption)));
        item->SetShortCut(shortcut);
        // Captured by copy, since this function's locals are gone by the time of a click; the form
        // is tested before the action runs.
        item->OnClick = [target, action](TObject*) {
            if (target)
                action(*target.get());
        };
        top->Add(item);
    };
    if (list) {
        add("New", TShortCut(scCtrl | 'N'), [](TDForm& f) {
            if (TDataListPort* l = browseList(f))
                l->NewRecord();
        });
        add("Delete", TShortCut(scCtrl | VK_DELETE), [](TDForm& f) {
            if (TDataListPort* l = browseList(f))
                l->DeleteCurrentRecord();
        });
    }
    if (edits) {
        if (!linePanels(form).empty()) {
            // The same keys as in TDPanel::HandleKeyMessage, which acts on its own panel; here
            // currentLines() has to choose one.
            add("New line", TShortCut(scCtrl | 'N'), [](TDForm& f) {
                if (TDPanel* lines = currentLines(f))
                    lines->AddLine();
            });
            add("Delete line", TShortCut(scCtrl | VK_DELETE), [](TDForm& f) {
                if (TDPanel* lines = currentLines(f))
                    lines->DeleteLine();
            });
        }
        // A stored record opened for editing can be deleted from where it is shown: asked
        // first, then saved as a deletion (its lines go with it, as from a form opened to delete).
        if (form.Mode() == TTask::ptEdit)
            add("Delete record", TShortCut(), [](TDForm& f) {
                FormHost* r = f.Host();
                // The mode may have changed since the menu was built. The question stands last in
                // the chain, so it is put to the user only when the deletion can go ahead.
                if (!r || f.Mode() != TTask::ptEdit
                    || !UserAtScreen().Ask(QStringLiteral("DLG_ATTENTION"),
                                           QStringLiteral("QUESTION_TO_PROCEED_DELETION"), {},
                                           QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO")))
                    return;
                // The mark has to be set before the close, whose save carries out the deletion;
                // DeletionAgreed passes on the answer just given.
                MarkRecordForDeletion(f);
                r->CloseForm(&f, FormCloseRequest{.Save = true, .DeletionAgreed = true});
            });
        add("Save", TShortCut(scCtrl | 'S'), [](TDForm& f) {
            if (FormHost* r = f.Host())
                r->CloseForm(&f, FormCloseRequest{.Save = true});
        });
    }
    // A docked form shows no menu bar of its own: the menu becomes its row of buttons.
    if (FormDock* dock = runtime->Dock())
        dock->BuildMenuPanel(&form, menu);
}

}  // namespace zentra
