// The last touches of opening a form: its controls become visible as its mode wants,
// then the open options a script queued just before (disable or hide fields, hide a tab,
// preset a value) are applied, so that one form file serves several situations; then the
// record's tool panels are added.

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_host.h"
#include "forms/tool_panel.h"
#include "platform/base/cast_by_type.h"
#include "platform/base/log_sink.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/std_controls.h"

#include <functional>

namespace zentra {

namespace {

// The field shows its editor, not its own (hidden) container.
void ShowEditor(TEdit1& field, bool toFront)
{
    field.SetVisible(false);
    // A field without an editor ends up with only its prompt showing, since its container is
    // hidden either way.
    if (TWinControl* editor = field.Editor()) {
        editor->SetVisible(true);
        if (toFront)
            editor->BringToFront();
    }
    if (TLabel* prompt = field.PromptLabel())
        prompt->SetVisible(true);
}

// Unlike ShowEditor, this leaves the prompt label untouched.
void HideWithEditor(TEdit1& field)
{
    field.SetVisible(false);
    if (TWinControl* editor = field.Editor())
        editor->SetVisible(false);
}

// The editor is a control of its own, so both must be switched for the field to act as one.
void SetFieldEnabled(TEdit1& field, bool on)
{
    field.SetEnabled(on);
    if (TWinControl* editor = field.Editor())
        editor->SetEnabled(on);
}

// Shows a group's panel by class: labels and fields; nested panels keep their own turn.
void ShowPanelControls(TDPanel& panel, bool editorsToFront)
{
    // Only direct children are visited, and a child that is neither a field nor a label keeps its
    // visibility.
    for (int i = 0; i < panel.ControlCount(); ++i) {
        TControl* child = panel.Controls(i);
        if (auto* field = CastByType<TEdit1>(child))
            ShowEditor(*field, editorsToFront);
        else if (CastByType<TLabel>(child))
            child->SetVisible(true);
    }
}

}  // namespace

// The order matters: the mode's pass makes editors visible, so options that hide them must run
// after it. Entries apply in queue order and later ones win: "DisableAllFields" followed by
// "EnableField;QTY" leaves QTY enabled, while the reverse order leaves it disabled.
void TDForm::ApplyOpenOptions()
{
    // The agents' coordination window leaves the queue to the next form.
    if (Name() == u"AgCoordFrm")
        return;
    // The first page is selected and its event fired before the queue is read, so the options are
    // applied on top of what the handler did.
    if (m_tabPager) {
        SelectPage(0);
        FireFormEvent(QStringLiteral("NotBk_OnTabClick1"));
    }
    const std::vector<TEdit1*> fields = DataFields();
    if (m_task == TTask::ptBrowse)
        for (TEdit1* field : fields)
            ShowEditor(*field, true);
    // Relies on the numbers of TTask: 0 to 3 (browse, edit, append, delete) enter here, while
    // ptBrowseEdit (5) or ptReport (6) leave the panels as they are. Browse gets both this pass
    // and the one above.
    if (int(m_task) <= int(TTask::ptDelete)) {
        if (TDPanel* first = GroupPanel(0))
            ShowPanelControls(*first, false);
        for (TDataPanel* group : m_dataGroups) {
            if (auto* panel = dynamic_cast<TDPanel*>(group->View())) {
                ShowPanelControls(*panel, false);
                panel->SetVisible(true);
            }
            // One level of child groups is covered. Their editors are brought to the front, those
            // of the parent group are not.
            for (TDataPanel* child : group->Children())
                if (auto* panel = dynamic_cast<TDPanel*>(child->View())) {
                    ShowPanelControls(*panel, true);
                    panel->SetVisible(true);
                }
        }
    }
    if (m_tabPager)
        m_tabPager->SetVisible(true);

    // The entries are copied before the host's list is cleared, so they serve this form once and
    // the next form does not inherit them. Without a host the queue is empty.
    QStringList queue;
    if (m_host) {
        queue = m_host->OpenOptions();
        m_host->OpenOptions().clear();
    }
    // Several fields may be bound to one name, and the option then reaches each of them. The match
    // is case-sensitive; an entry with no name, such as a bare "HideField", matches the fields
    // whose FieldName is empty.
    auto boundTo = [&fields](const QString& name) {
        std::vector<TEdit1*> bound;
        for (TEdit1* field : fields)
            if (field->Source().FieldName == name)
                bound.push_back(field);
        return bound;
    };
    for (const QString& entry : queue) {
        // "SetValue;STATUS;3;Open" gives the word SetValue, item2 STATUS, value 3 and shown text
        // Open. Missing parts read as empty strings, and a semicolon inside a value would start a
        // new part.
        const QStringList items = entry.split(u';');
        const QString word = items.value(0);
        const QString item2 = items.value(1);
        if (word == u"DisableAllFields") {
            for (TEdit1* field : fields)
                if (field->Typ != TEdType::etList && field->Typ != TEdType::etImage && field->Typ != TEdType::etTime)
                    SetFieldEnabled(*field, false);
        } else if (word == u"DisablePost") {
            m_postDisabled = true;
        } else if (word == u"DataCollect") {
            m_dataCollect = true;
            m_dataCollectId = item2;
        } else if (word == u"HideWindow") {
            // The form's visibility is not changed; it shrinks to one pixel at the origin.
            SetBounds(0, 0, 1, 1);
        } else if (word == u"EnableField") {
            for (TEdit1* field : boundTo(item2))
                if (field->Typ != TEdType::etList && field->Typ != TEdType::etImage && field->Typ != TEdType::etTime)
                    SetFieldEnabled(*field, true);
        } else if (word == u"DisableField") {
            // Works from a list of accepted types, where EnableField works from a list of excluded
            // ones, so the two do not cover the same fields.
            for (TEdit1* field : boundTo(item2)) {
                const TEdType t = field->Typ;
                if (t != TEdType::etEdit && t != TEdType::etCheck && t != TEdType::etMemo && t != TEdType::etCode)
                    continue;
                SetFieldEnabled(*field, false);
                // A later EnableField switches the memo on again but leaves this number at -1.
                if (t == TEdType::etMemo)
                    field->TabNumber = -1;
            }
        } else if (word == u"RequiredField") {
            for (TEdit1* field : boundTo(item2)) {
                field->Source().Required = 1;
                // Bold is added to the prompt's existing style, so italic or underline survives.
                if (TLabel* prompt = field->PromptLabel())
                    prompt->Font()->SetStyle(prompt->Font()->Style() | FontStyle(fsBold));
            }
        } else if (word == u"HideAllFields") {
            // Fields bound to neither a table field nor a variable stay visible.
            for (TEdit1* field : fields)
                if (!field->Source().FieldName.isEmpty() || !field->Source().VariableName.isEmpty())
                    HideWithEditor(*field);
        } else if (word == u"HideField") {
            for (TEdit1* field : boundTo(item2))
                HideWithEditor(*field);
        } else if (word == u"ShowField") {
            for (TEdit1* field : boundTo(item2))
                if (TWinControl* editor = field->Editor()) {
                    editor->SetVisible(true);
                    editor->BringToFront();
                }
        } else if (word == u"HideTab") {
            // Tabs are matched by caption, and the first match ends the search. A form without a
            // pager skips the loop.
            for (int i = 0; m_tabPager && i < m_tabPager->PageCount(); ++i)
                if (m_tabPager->Pages(i)->Caption() == item2) {
                    m_tabPager->Pages(i)->SetTabVisible(false);
                    break;
                }
        } else if (word == u"HideControl" || word == u"ShowControl") {
            const bool show = word == u"ShowControl";
            // Searches the owned components depth first. Hiding accepts only window controls and
            // labels, showing accepts any control; a component with the right name but the wrong
            // class does not stop the search, which goes on into its own components and then its
            // siblings.
            std::function<TControl*(TComponent*)> find = [&](TComponent* owner) -> TControl* {
                for (int i = 0; i < owner->ComponentCount(); ++i) {
                    TComponent* c = owner->Components(i);
                    auto* control = c->Name() == item2 ? CastByType<TControl>(c) : nullptr;
                    if (control && (show || CastByType<TWinControl>(c) || CastByType<TLabel>(c)))
                        return control;
                    if (TControl* inner = find(c))
                        return inner;
                }
                return nullptr;
            };
            if (TControl* control = find(this))
                control->SetVisible(show);
        } else if (word == u"SetValue") {
            const QString value = items.value(2);
            const QString shown = items.value(3);
            for (TEdit1* field : boundTo(item2)) {
                TDSource& source = field->Source();
                // With value 17 and shown text Smith, both texts are first 17, then the shown one
                // becomes Smith. The key is written once more at the end, so 17 stands whatever
                // setting the shown text did to it.
                source.SetFieldText(value);
                source.SetShownText(value);
                if (!shown.isEmpty()) {
                    // A looked-up field keeps the key and shows the text.
                    source.SetShownText(shown);
                    source.SetFieldText(value);
                }
                source.ShowValue();
                // A value that fails to post is logged, and the remaining fields and entries still
                // get their turn.
                try {
                    source.PostValue();
                } catch (const std::exception& e) {
                    LogError(e);
                }
            }
        }
        // "ParentCell", "NoCaption" and "NoToolbar" are consumed without effect here.
    }

    AddRecordToolPanels();
    ApplyDataCollect();
    // Raised last, so the tabs lie above the editors brought to the front earlier. Empty entries
    // in the list are skipped.
    for (TToolPanelTab* tab : m_toolPanelTabs) {
        if (!tab)
            continue;
        tab->SetVisible(true);
        tab->BringToFront();
    }
}

void TDForm::ApplyDataCollect()
{
    // Which fields a data collection names is read from its items table by the
    // data-collection layer, which is not written yet: until then the option is kept
    // (m_dataCollect, m_dataCollectId), no field changes, and the log says why.
    if (m_dataCollect)
        LogNotice(QStringLiteral("%1 was opened for the data collection %2; data collection (its collector form and "
                                 "the OV_DATACOLLECT tables) is not part of this system yet, so no field is marked")
                      .arg(m_resName, m_dataCollectId));
}

}  // namespace zentra
