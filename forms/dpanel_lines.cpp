// The record lines of a form panel: each field carries a line number in its binding, and
// line l shows the record at the group's top line + l. Preparing the lines binds and loads
// every field of the group; loading a line (or all, -2) shows its record again. An
// editing group's lines take new records and lose deleted ones, by keys and the panel's
// right-click menu.

#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_records.h"
#include "platform/base/cast_by_type.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/ui/menus.h"
#include "storage/tables/flat_table.h"

namespace zentra {

namespace {

// The form's fields bound to `group`, in component order.
std::vector<TEdit1*> GroupFields(TDForm* form, const TDataPanel* group)
{
    std::vector<TEdit1*> fields;
    if (!form || !group)
        return fields;
    for (TEdit1* field : form->DataFields())
        if (field->Source().Group == group)
            fields.push_back(field);
    return fields;
}

// Whether a record line has a record to show (a field not on a line always has).
bool LineHasRecord(TDataPanel& group, int line)
{
    if (line < 0)
        return true;
    db::Dataset* rows = group.MainRows();
    return rows && group.TopLine() + line < rows->recordCount();
}

// A line past the last record shows nothing.
void ClearField(TDSource& source)
{
    source.SetFieldText(QString());
    source.SetShownText(QString());
    source.ShowValue();
}

int HighestLine(const std::vector<TEdit1*>& fields)
{
    int highest = -1;
    for (const TEdit1* field : fields)
        highest = std::max(highest, field->Source().LineNumber);
    return highest;
}

// The first field, by tab number, on `line`.
TEdit1* firstFieldOn(const std::vector<TEdit1*>& fields, int line)
{
    TEdit1* first = nullptr;
    for (TEdit1* field : fields)
        if (field->Source().LineNumber == line && field->TabNumber >= 0
            && (!first || field->TabNumber < first->TabNumber))
            first = field;
    return first;
}

// Adds the record lines a detail zone lacks for its records, below its last line.
void GrowDetailZone(TDPanel& panel, std::vector<TEdit1*>& fields)
{
    db::Dataset* rows = panel.Group ? panel.Group->MainRows() : nullptr;
    const int highest = HighestLine(fields);
    const int records = rows ? rows->recordCount() : 0;
    if (highest < 1 || records <= highest + 1)
        return;
    // The last line's fields repeat downwards, each at the distance it stands below its
    // own field on the line before; a field alone on the last line is not repeated.
    constexpr size_t kMaxRepeated = 50;
    std::vector<std::pair<TEdit1*, int>> repeated;  // a field of the last line, its pitch
    for (TEdit1* last : fields) {
        const TDSource& source = last->Source();
        if (source.LineNumber != highest || repeated.size() == kMaxRepeated)
            continue;
        TEdit1* above = nullptr;
        for (TEdit1* field : fields)
            if (field->Source().LineNumber == highest - 1 && field->Source().FieldName == source.FieldName
                && field->Source().TableName == source.TableName) {
                above = field;
                break;
            }
        if (above && last->Top() > above->Top())
            repeated.emplace_back(last, last->Top() - above->Top());
        else if (repeated.empty())
            return;  // the first field of the last line sets the pitch: without it nothing grows
    }
    if (repeated.empty())
        return;
    const int added = records - 1 - highest;
    panel.LineExtraHeight = added * repeated.front().second;
    panel.SetHeight(panel.Height() + panel.LineExtraHeight);
    for (int i = 1; i <= added; ++i)
        for (const auto& [last, pitch] : repeated)
            fields.push_back(TEdit1::CloneForLine(*last, i, pitch - last->Height() + 1));
}

}  // namespace

std::vector<TEdit1*> TDPanel::Fields()
{
    std::vector<TEdit1*> fields;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* field = CastByType<TEdit1>(Controls(i)))
            fields.push_back(field);
    return fields;
}

bool TDPanel::EditsLines() const
{
    return Group && Group->Task == TTask::ptBrowseEdit && Group->DisplayType == 0 && Group->OfflineRows() && !List;
}

// The lines' right-click menu; its keys work wherever a field of the lines has the focus.
void TDPanel::addLinesMenu()
{
    if (PopupMenu() || !EditsLines() || Group->MaxLine() < 0)
        return;
    auto* menu = new TPopupMenu(this);
    const std::pair<const char*, TShortCut> items[] = {{"New line", TShortCut(VK_INSERT)},
                                                       {"Delete line", TShortCut(scCtrl | VK_DELETE)}};
    for (const auto& [caption, shortcut] : items) {
        auto* item = new TMenuItem(this);
        item->SetCaption(Group->Host().Translate(QLatin1String(caption)));
        item->SetShortCut(shortcut);
        const bool adds = shortcut == VK_INSERT;
        item->OnClick = [this, adds](TObject*) { adds ? AddLine() : DeleteLine(); };
        menu->Items()->Add(item);
    }
    SetPopupMenu(menu);
}

bool TDPanel::AddLine()
{
    TDForm* form = Form();
    if (!EditsLines() || !form)
        return false;
    const std::vector<TEdit1*> fields = GroupFields(form, Group);
    const int lines = HighestLine(fields) + 1;
    if (lines <= 0)
        return false;
    TZFlatTable& rows = *Group->OfflineRows();
    AppendEditedRecord(rows);
    // The new record shows on the lowest line that holds a record.
    const int count = rows.recordCount();
    Group->SetTopLine(std::max(count - lines, 0));
    LoadLines(-2);
    form->SetModified(true);
    if (TEdit1* first = firstFieldOn(fields, count - 1 - Group->TopLine()))
        form->FocusField(*first);
    return true;
}

bool TDPanel::DeleteLine()
{
    TDForm* form = Form();
    TEdit1* current = form ? form->CurrentEdit() : nullptr;
    if (!EditsLines() || !current || current->Source().Group != Group || current->Source().LineNumber < 0)
        return false;
    TZFlatTable& rows = *Group->OfflineRows();
    const int record = Group->TopLine() + current->Source().LineNumber + 1;
    if (record > rows.recordCount())
        return false;
    if (!UserAtScreen().Ask(QStringLiteral("DLG_ATTENTION"), QStringLiteral("QUESTION_TO_PROCEED_DELETION"), {},
                            QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO")))
        return false;
    rows.setRecNo(record);
    Group->DeleteRecord();
    Group->SetTopLine(Group->TopLine());  // fewer records may mean fewer lines down
    LoadLines(-2);
    form->SetModified(true);
    return true;
}

void TDPanel::PrepareLines(int expand)
{
    addLinesMenu();
    std::vector<TEdit1*> fields = GroupFields(Form(), Group);
    // A detail zone shows every record of its group: it grows by the lines it lacks.
    if (expand == 1 && DetailZone == 1)
        GrowDetailZone(*this, fields);
    LastTabNumber = -1;
    for (const TEdit1* field : fields)
        LastTabNumber = std::max(LastTabNumber, field->TabNumber);
    const int highest = HighestLine(fields);
    for (int line = -1; line <= highest; ++line) {
        for (TEdit1* field : fields) {
            TDSource& source = field->Source();
            if (source.LineNumber != line)
                continue;
            // A field that cannot be bound or loaded stays empty; the others still load.
            try {
                source.SetFieldText(QString());
                source.SetShownText(QString());
                if (source.TableEntry < 0)
                    source.Bind(-1, -1);
                if (!LineHasRecord(*Group, line)) {
                    ClearField(source);
                    continue;
                }
                source.LoadValue(true);
                source.ShowValue();
            } catch (const EFormData&) {
                throw;  // the form names what the schema lacks: it does not open
            } catch (const Exception& e) {
                LogError(e);
            }
        }
    }
}

void TDPanel::LoadLines(int line)
{
    const std::vector<TEdit1*> fields = GroupFields(Form(), Group);
    const int top = Group ? Group->TopLine() : 0;
    for (TEdit1* field : fields) {
        TDSource& source = field->Source();
        if (line != -2 && source.LineNumber + top != line)
            continue;
        try {
            // A browse shows its record lines without preparing them first.
            if (source.TableEntry < 0)
                source.Bind(-1, -1);
            if (!LineHasRecord(*Group, source.LineNumber)) {
                ClearField(source);
                continue;
            }
            source.LoadValue(true);
            source.ShowValue();
        } catch (const Exception& e) {
            LogError(e);
        }
    }
}

}  // namespace zentra
