// The record lines of a form panel: each field carries a line number in its binding, and
// line l shows the record at the group's top line + l. Preparing the lines binds and loads
// every field of the group; loading a line (or all, -2) shows its record again.

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/base/log_sink.h"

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

int HighestLine(const std::vector<TEdit1*>& fields)
{
    int highest = -1;
    for (const TEdit1* field : fields)
        highest = std::max(highest, field->Source().LineNumber);
    return highest;
}

}  // namespace

std::vector<TEdit1*> TDPanel::Fields()
{
    std::vector<TEdit1*> fields;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* field = dynamic_cast<TEdit1*>(Controls(i)))
            fields.push_back(field);
    return fields;
}

void TDPanel::PrepareLines(int expand)
{
    Q_UNUSED(expand);  // detail zones keep the lines they were designed with
    const std::vector<TEdit1*> fields = GroupFields(Form(), Group);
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
            source.LoadValue(true);
            source.ShowValue();
        } catch (const Exception& e) {
            LogError(e);
        }
    }
}

}  // namespace zentra
