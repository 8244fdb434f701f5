/*
 * Turns a FormSpec into live form objects and can save them as a form file. BuildForm makes the
 * form, then AddGroup creates for each group a hidden TDataPanel for the data and a TDPanel that
 * shows it, fills the panel with fields and buttons, and calls itself for the child groups. Fields
 * receive names here, not schema positions; TDSource::Bind resolves those names later.
 */
#include "forms/form_builder.h"

#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"

#include <memory>

namespace zentra {

namespace {

// The parent decides where the button appears: AddGroup passes the group's panel, BuildForm the
// form itself.
void AddButton(TDForm& form, TWinControl* parent, const FormButtonSpec& b)
{
    auto* button = new TCommandBtn(&form);
    button->SetParent(parent);
    if (!b.Name.isEmpty())
        button->SetName(b.Name);
    button->ComStr = b.Command;
    button->SetDesignCaption(b.Caption);
    button->TabNumber = b.TabNumber;
    button->ShortcutText = b.Shortcut;
    button->SetBounds(b.Left, b.Top, b.Width, b.Height);
}

void AddGroup(TDForm& form, const FormGroupSpec& g, TDataPanel* parentGroup, TDPanel* parentPanel)
{
    // A nested group is numbered -1. A top-level one takes the count read before AddDataGroup adds
    // it, so with two groups present the next gets 2.
    auto* group = new TDataPanel(&form, form, parentGroup ? -1 : form.GroupCount());
    group->Table = g.Table;
    group->Task = g.Mode;
    group->LinkExpression = g.Link;
    group->DisplayType = quint8(g.DisplayType);
    group->SetVisible(false);
    if (parentGroup) {
        group->SetParent(parentGroup);
        parentGroup->AddChild(group);
    } else {
        form.AddDataGroup(group);
    }
    auto* panel = new TDPanel(&form);
    panel->SetParent(parentPanel ? static_cast<TWinControl*>(parentPanel) : &form);
    panel->Group = group;
    // Group and panel refer to each other, so both links must be set.
    group->SetView(panel);
    panel->DataGroupName = g.Table;
    panel->Title = g.Title;
    panel->ShowTitle = g.Title.isEmpty() ? 0 : 1;
    panel->SetBounds(g.Left, g.Top, g.Width, g.Height);
    panel->SetAlign(TAlign(g.Align));
    panel->DetailZone = g.DetailZone ? 1 : 0;
    panel->TabNumber = g.TabNumber;
    for (const FormFieldSpec& f : g.Fields) {
        auto* field = new TEdit1(panel);
        field->SetParent(panel);
        TDSource& source = field->Source();
        source.Group = group;
        // Bind searches by this name and GroupFieldName. A field City with Via CustNo gets CustNo
        // as its GroupFieldName; one with neither Via nor Table gets the group's Key.
        source.FieldName = f.Field;
        // A computed field names no column, so it is bound through none.
        if (!f.Field.isEmpty())
            source.GroupFieldName = f.Via.isEmpty() && f.Table.isEmpty() ? g.Key : f.Via;
        source.TableName = f.Table.isEmpty() ? g.Table : f.Table;
        source.LineNumber = f.Line;
        field->LCaption = f.Prompt;
        field->PromptWidth = f.PromptWidth;
        field->TabNumber = f.TabNumber;
        source.Required = f.Required ? 1 : 0;
        field->SetBounds(f.Left, f.Top, f.Width, f.Height);
        // A caption that yields no kind leaves the editor as it was constructed.
        if (const std::optional<TEdType> kind = EditKindFromCaption(f.Kind))
            field->SetEditKind(*kind);
        source.FunctionText = f.Function;
        source.EditingForm = f.EditingForm;
    }
    for (const FormButtonSpec& b : g.Buttons)
        AddButton(form, panel, b);
    // Children come after their parent's group and panel exist, because both are passed down as
    // parents.
    for (const FormGroupSpec& child : g.Children)
        AddGroup(form, child, group, panel);
}

}  // namespace

TDForm* BuildForm(FormRuntime& runtime, const FormSpec& spec)
{
    auto* form = new TDForm(nullptr, &runtime);
    form->Desc.FormTitle = spec.Title;
    form->SetBounds(0, 0, spec.Width, spec.Height);
    form->Desc.CodeLines = spec.Code;
    for (const FormGroupSpec& g : spec.Groups)
        AddGroup(*form, g, nullptr, nullptr);
    for (const FormButtonSpec& b : spec.Buttons)
        AddButton(*form, form, b);
    return form;
}

void WriteFormFile(FormRuntime& runtime, const FormSpec& spec, const QString& path)
{
    // BuildForm hands over ownership, so the form is freed here even if saving throws.
    const std::unique_ptr<TDForm> form(BuildForm(runtime, spec));
    SaveFormResource(*form, path, false);
}

}  // namespace zentra
