/*
 * Works out which small buttons stand at a field's right edge, puts the form's shared set of them
 * there and carries out their clicks. PlanSideButtons only calculates from the field and its
 * binding; ShowSideButtons applies the result to the buttons kept in the form's TFieldUiState, and
 * a click runs the action planned for that button. Foreign-key editing spans two calls joined by
 * the same state: OpenForeignForm notes the field and raises a flag, and ReturnForeignKey takes a
 * key only while both stand. Clicks do nothing on a field without a form.
 */
#include "forms/field_buttons.h"

#include "core/command_text.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_form.h"
#include "forms/field_lookup_list.h"
#include "forms/field_multi_select.h"
#include "forms/form_host.h"
#include "platform/base/day_number.h"
#include "platform/base/log_sink.h"
#include "platform/format/date_text.h"
#include "platform/ui/focus_helper.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "script/engine.h"
#include "storage/schema/schema_model.h"

namespace zentra {

namespace {

FormHost* runtimeOf(const TEdit1& field)
{
    TDForm* form = FieldForm(field);
    return form ? form->Host() : nullptr;
}

bool designing(const TEdit1& field)
{
    TDForm* form = FieldForm(field);
    return !form || form->Designing();
}

TRef<TButton>& slotOf(TFieldUiState& ui, SideButtonSlot slot)
{
    switch (slot) {
    case SideButtonSlot::NowExplain: return ui.NowExplainButton;
    case SideButtonSlot::Phone: return ui.PhoneButton;
    case SideButtonSlot::Hyperlink: return ui.HyperlinkButton;
    case SideButtonSlot::DropDown: return ui.DropDownButton;
    case SideButtonSlot::Ellipsis: return ui.EllipsisButton;
    }
    return ui.DropDownButton;
}

void runAction(SideButtonAction action, TEdit1& field)
{
    switch (action) {
    case SideButtonAction::Now: NowClick(field); break;
    case SideButtonAction::Explain: ExplainClick(field); break;
    case SideButtonAction::Phone: CallPhoneClick(field); break;
    case SideButtonAction::Hyperlink: HyperlinkClick(field); break;
    case SideButtonAction::DropDown: DropDownClick(field); break;
    case SideButtonAction::OpenForeign: OpenForeignForm(field); break;
    }
}

}  // namespace

std::vector<SideButtonPlace> PlanSideButtons(const TEdit1& field, bool interactive)
{
    const int h = field.Height();
    const int r = field.Left() + field.Width();
    const int top = field.Top();
    // Example: a field at left 100, top 50, 200 wide and 21 high has r = 300, so this place is 21
    // x 20 at (279, 51), inside the field's right end.
    const TRect beside = Bounds(r - h, top + 1, h, h - 1);
    const TDSource& source = field.Source();
    std::vector<SideButtonPlace> plan;
    if (field.NowTime == 1)
        plan.push_back({SideButtonSlot::NowExplain, SideButtonAction::Now, QStringLiteral("!"), beside});
    if (field.CallPhone == 1)
        plan.push_back({SideButtonSlot::Phone, SideButtonAction::Phone, QString(), beside});
    if (field.Hyperlink == 1)
        plan.push_back({SideButtonSlot::Hyperlink, SideButtonAction::Hyperlink, QStringLiteral("!"), beside});
    if (field.ExplainValue == 1)
        plan.push_back({SideButtonSlot::NowExplain, SideButtonAction::Explain, QStringLiteral("!"), beside});
    if (interactive && !field.MultiSelectSep.isEmpty())
        plan.push_back({SideButtonSlot::DropDown, SideButtonAction::DropDown, QString(), Bounds(r - h, top, h, h - 1)});
    // With ForeignEdit two buttons are needed: the drop-down moves one button width further left
    // (to 258 in the example above) and "..." takes the edge. This row also replaces the
    // multi-select one, since both use the DropDown slot.
    if (!source.SelectionList.isEmpty() || source.LookupKind == 1) {
        const bool foreign = field.ForeignEdit == 1;
        plan.push_back({SideButtonSlot::DropDown, SideButtonAction::DropDown, QString(),
                        foreign ? Bounds(r - 2 * h, top + 1, h, h - 1) : beside});
        if (foreign)
            plan.push_back({SideButtonSlot::Ellipsis, SideButtonAction::OpenForeign, QStringLiteral("..."), beside});
    }
    // A later row in the same slot takes the slot over.
    std::vector<SideButtonPlace> placed;
    // The takeover is written in place: the slot keeps its first position in the order, while
    // action, caption and bounds become the later row's. With NowTime and ExplainValue both 1, a
    // single "!" remains and it explains.
    for (const SideButtonPlace& place : plan) {
        auto same =
            std::find_if(placed.begin(), placed.end(), [&](const SideButtonPlace& p) { return p.slot == place.slot; });
        if (same != placed.end())
            *same = place;
        else
            placed.push_back(place);
    }
    return placed;
}

void ShowSideButtons(TDForm& form, TEdit1& field)
{
    const std::vector<SideButtonPlace> plan = PlanSideButtons(field, !form.NoUserInterface());
    TFieldUiState& ui = form.FieldUi();
    // Walks over the slots, not over the plan, because a button left from the field entered before
    // must be hidden when this field has no use for it.
    for (SideButtonSlot slot : {SideButtonSlot::NowExplain, SideButtonSlot::Phone, SideButtonSlot::Hyperlink,
                                SideButtonSlot::DropDown, SideButtonSlot::Ellipsis}) {
        TRef<TButton>& button = slotOf(ui, slot);
        auto place = std::find_if(plan.begin(), plan.end(), [&](const SideButtonPlace& p) { return p.slot == slot; });
        if (place == plan.end()) {
            if (button)
                button->SetVisible(false);
            continue;
        }
        if (!button) {
            auto* made = new TGlowButton(&form);
            // A helper of the field: a click acts for the field, which keeps the keys, so
            // Enter and Tab after a choice from its list go on from the field.
            made->SetTabStop(false);
            made->Font()->SetSize(10);
            made->SetCursor(crHandPoint);
            button = made;
        }
        // The buttons are shared between fields, so parent, caption, font style, bounds, tag and
        // click are set again on each call. The planned bounds are in the coordinates of the
        // field's parent, so the button has to sit on that parent.
        button->SetParent(field.Parent());
        button->SetCaption(place->caption.isEmpty() ? QStringLiteral("\u25BE") : place->caption);
        const bool bold = !place->caption.isEmpty() || slot == SideButtonSlot::Phone;
        button->Font()->SetStyle(bold ? FontStyle(fsBold) : 0);
        button->SetBoundsRect(place->bounds);
        button->SetTag(qint64(reinterpret_cast<quintptr>(&field)));
        // The handler outlives this call, so it holds a TRef instead of the reference to the
        // field, and a click that finds it empty does nothing. The action is copied because the
        // plan is local.
        const TRef<TEdit1> alive(&field);
        const SideButtonAction action = place->action;
        button->OnClick = [alive, action](TObject*) {
            if (TEdit1* f = alive.get())
                runAction(action, *f);
        };
        button->SetVisible(true);
        button->BringToFront();
        LeaveFocusWith(*button, field.Editor());
    }
}

void NowClick(TEdit1& field)
{
    FormHost* runtime = runtimeOf(field);
    if (designing(field) || !field.Enabled() || !runtime)
        return;
    const FormatSettings& format = runtime->Engine().format();
    const double now = daynum::fromDateTime(runtime->Now());
    TDSource& source = field.Source();
    // Only a Date binding gets the date; any other type gets the text of the long time format.
    // Both the shown text and the value hold it before PostValue and ShowValue run.
    const QString text =
        source.FieldType == ftype::Date ? DateToStr(now, format) : FormatDateTime(format.longTimeFormat, now, format);
    source.SetShownText(text);
    source.ValueText = text;
    source.PostValue();
    source.ShowValue();
    AcceptFieldLine(field);
}

void ExplainClick(TEdit1& field)
{
    FormHost* runtime = runtimeOf(field);
    if (designing(field) || !runtime)
        return;
    const QString text = field.Explanation.isEmpty() ? QStringLiteral("There is no explaination!") : field.Explanation;
    if (runtime->Ports.ShowUserMessage)
        runtime->Ports.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), text);
}

// Only four characters are taken out, so a leading plus or brackets stay: "+1 23-45.6" becomes
// "skype:+123456?call".
QString PhoneCallAddress(const QString& shown)
{
    QString number = shown;
    for (QChar c : {u' ', u'-', u'.', u','})
        number.remove(c);
    return QStringLiteral("skype:") + number + QStringLiteral("?call");
}

void CallPhoneClick(TEdit1& field)
{
    FormHost* runtime = runtimeOf(field);
    if (designing(field) || !field.Enabled() || !runtime)
        return;
    if (runtime->Ports.OpenWithShell)
        runtime->Ports.OpenWithShell(PhoneCallAddress(field.Source().GetShownText()));
}

void HyperlinkClick(TEdit1& field)
{
    FormHost* runtime = runtimeOf(field);
    if (designing(field) || !runtime)
        return;
    if (runtime->Ports.OpenWithShell)
        runtime->Ports.OpenWithShell(field.EditorText());
}

void DropDownClick(TEdit1& field)
{
    TDForm* form = FieldForm(field);
    if (!form || form->Designing())
        return;
    // The field becomes the current one before the Enabled test, so a click at a disabled field
    // still selects it but opens nothing.
    form->SetCurrentField(&field);
    if (!field.Enabled())
        return;
    if (!field.MultiSelectSep.isEmpty()) {
        OpenMultiSelect(field);
        return;
    }
    TFieldUiState& ui = form->FieldUi();
    if (ui.ListOpen()) {
        CloseFieldList(*form, true);
        return;
    }
    OpenFieldList(*form, field, QStringLiteral("%"));
}

// With key 7, key field ID, form F and table T the arguments are ptEdit, F, WORK.T, 1 and 7=ID,
// the key standing before the field name. An empty key gives ptAppend and a last argument of =ID.
QString ForeignFormCommand(const QString& editingForm, const QString& table, const QString& key,
                           const QString& keyField)
{
    // The key comes from the record: as a literal it can never add a statement.
    const QStringList arguments{ScriptLiteral(key.isEmpty() ? QStringLiteral("ptAppend") : QStringLiteral("ptEdit")),
                                ScriptLiteral(editingForm), ScriptLiteral(QStringLiteral("WORK.") + table),
                                QStringLiteral("1"), ScriptLiteral(key + u'=' + keyField)};
    return QStringLiteral("call OpenFormTop(") + arguments.join(u',') + u')';
}

void OpenForeignForm(TEdit1& field)
{
    TDForm* form = FieldForm(field);
    if (!form || form->Designing() || !form->Host())
        return;
    TFieldUiState& ui = form->FieldUi();
    if (ui.ListOpen())
        CloseFieldList(*form, true);
    ui.ForeignField = &field;
    TDSource& source = field.Source();
    if (!field.Enabled() || source.LookupKind != 1 || !source.Group)
        return;
    TDataPanel* group = source.Group;
    // A field on a repeated line moves the group to its own row first: with TopLine 10 and
    // LineNumber 3 that is 13 rows on from the first. A negative LineNumber leaves the position
    // alone.
    if (source.LineNumber >= 0) {
        group->First();
        group->MoveBy(group->TopLine() + source.LineNumber);
    }
    const TSTable* table = group->TableAt(source.TableEntry);
    const QString tableName = table && group->SourceKind == TGroupSource::Application ? table->name : QString();
    const QString keyField = table && table->keyField ? table->keyField->name : QString();
    // Raised before either way of opening runs, so ReturnForeignKey already accepts a key that
    // comes back while the script is still running.
    ui.ForeignFormFlag = true;
    const QString eventName = QStringLiteral("Form_OpenFK_") + source.FieldName;
    // The form's own routine replaces the standard command: it gets the current value and the
    // editing form's name, and nothing more runs here after it.
    if (form->HasFormEvent(eventName)) {
        Arguments arguments;
        arguments[0] = source.ValueText;
        arguments[1] = source.EditingForm;
        form->FireFormEvent(eventName, 2, arguments);
        return;
    }
    FormHost& runtime = *form->Host();
    TZThread* session = form->Session();
    try {
        runtime.Engine().RunCommandText(ForeignFormCommand(source.EditingForm, tableName, source.ValueText, keyField),
                                        static_cast<TDForm*>(form), session);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void ReturnForeignKey(TDForm& caller, const QString& key)
{
    TFieldUiState& ui = caller.FieldUi();
    TEdit1* field = ui.ForeignField.get();
    if (!ui.ForeignFormFlag || !field || key.isEmpty())
        return;
    // Flag and field are cleared before the key is carried, so one opening takes one key. An empty
    // key leaves both standing, and a later one can still arrive.
    ui.ForeignFormFlag = false;
    ui.ForeignField = nullptr;
    CarryLookupKey(caller, *field, key);
    caller.SetModified(true);
}

}  // namespace zentra
