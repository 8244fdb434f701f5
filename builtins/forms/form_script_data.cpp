#include "builtins/forms/form_script_data.h"

#include "builtins/data/table_object_handles.h"
#include "builtins/forms/form_access.h"
#include "controls/dlist.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_runtime.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "storage/query/auto_num.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/table_builtins.h"

namespace zentra {

namespace {

// The text of a column of the group's rows, or of its SELECT when the rows it moves over
// are an offline copy that does not carry the column.
bool ReadColumn(TDataPanel& group, const QString& column, QString& value)
{
    for (db::Dataset* rows : {group.MainRows(), static_cast<db::Dataset*>(group.SqlQuery())}) {
        if (!rows || !rows->isActive())
            continue;
        if (db::Field* field = rows->findField(column)) {
            value = rows->eof() && rows->bof() ? QString() : field->asString();
            return true;
        }
    }
    return false;
}

// The data group a component stands for: a group itself, a form panel's group, a data
// list's group.
TDataPanel* GroupOf(TComponent* component)
{
    if (auto* group = dynamic_cast<TDataPanel*>(component))
        return group;
    if (auto* panel = dynamic_cast<TDPanel*>(component))
        return panel->Group;
    if (auto* list = dynamic_cast<TDList*>(component))
        return list->Group();
    return nullptr;
}

// The data group of a form panel (or of a group) a script names by address.
TDataPanel* PanelGroup(const QString& address)
{
    TComponent* component = ComponentAt(address);
    if (dynamic_cast<TDPanel*>(component) || dynamic_cast<TDataPanel*>(component))
        return GroupOf(component);
    return nullptr;
}

}  // namespace

TFormScriptData::~TFormScriptData()
{
    for (const Lent& lent : std::as_const(m_lent))
        storage_handles::Release(lent.handle);
}

QString TFormScriptData::lentHandle(const QString& key, TComponent* owner, const std::function<QString()>& lend)
{
    std::lock_guard lock(m_lentLock);
    // Handles of forms that have gone are let go, so the table follows the open forms.
    for (auto it = m_lent.begin(); it != m_lent.end();) {
        if (it->owner)
            ++it;
        else {
            storage_handles::Release(it->handle);
            it = m_lent.erase(it);
        }
    }
    const auto found = m_lent.constFind(key);
    if (found != m_lent.cend() && found->owner.get() == owner)
        return found->handle;
    if (found != m_lent.cend())
        storage_handles::Release(found->handle);
    const QString handle = lend();
    m_lent.insert(key, Lent{owner, handle});
    return handle;
}

TDataPanel* TFormScriptData::topFirstGroup() const
{
    TDForm* top = m_forms.FindTopForm();
    return top && !top->DataGroups().empty() ? top->DataGroups().front() : nullptr;
}

TDataPanel* TFormScriptData::tableRefGroup(const QString& table) const
{
    // A computed field of a record line reads its own line: its group's record is the
    // line's while the field is computed, and the first group is the header's.
    TDForm* top = m_forms.FindTopForm();
    const TEdit1* computing = top ? top->FieldUi().Computing.get() : nullptr;
    TDataPanel* own = computing ? computing->Source().Group : nullptr;
    for (int i = 0; own && i < own->TableCount(); ++i)
        if (const TSTable* entry = own->TableAt(i); entry && entry->name.toUpper() == table)
            return own;
    // A script a record line's button runs reads the line the user was on: the group of the
    // panel with the keyboard, when the table is its own.
    const TDPanel* panel = computing ? nullptr : m_forms.CurrentPanel();
    if (TDataPanel* current = panel ? panel->Group : nullptr)
        if (const TSTable* entry = current->TableAt(0); entry && entry->name.toUpper() == table)
            return current;
    return topFirstGroup();
}

bool TFormScriptData::TableFieldValue(const QString& table, const QString& field, QString& value, int& typeCode)
{
    TDataPanel* group = tableRefGroup(table);
    if (!group)
        return false;
    for (int i = 0; i < group->TableCount(); ++i) {
        const TSTable* entry = group->TableAt(i);
        if (!entry || entry->name.toUpper() != table)
            continue;
        // The table is found: its field reads as text, empty when the rows lack it.
        value.clear();
        typeCode = 1;
        if (i == 0) {
            ReadColumn(*group, field, value);
            return true;
        }
        // A related table's field reaches the group through its lookup column.
        for (const TLookupColumn& column : group->LookupColumns())
            if (column.tableEntry == i && column.fieldName.compare(field, Qt::CaseInsensitive) == 0
                && ReadColumn(*group, column.columnAlias, value))
                break;
        return true;
    }
    return false;
}

bool TFormScriptData::CurrentRecord(QString& table, QString& key)
{
    TDPanel* panel = m_forms.CurrentPanel();
    TDataPanel* group = panel ? panel->Group : nullptr;
    if (!group)
        group = topFirstGroup();
    const TSTable* main = group ? group->TableAt(0) : nullptr;
    if (!main)
        return false;
    table = main->name;
    key.clear();
    if (main->keyField) {
        ReadColumn(*group, main->keyField->name, key);
        return true;
    }
    // A list over a query of the form's own names its records by its first column (the
    // platform's lists select their rows' key first).
    db::Dataset* rows = group->MainRows();
    if (!rows || !rows->isActive() || rows->fieldCount() == 0)
        return false;
    key = rows->eof() && rows->bof() ? QString() : rows->field(0).asString();
    return true;
}

bool TFormScriptData::SumColumn(const QString& groupName, const QString& table, const QString& field,
                                const QString& format, const QString& defaultFormat, double& sum)
{
    TDForm* top = m_forms.FindTopForm();
    TDataPanel* group = top ? top->FindDataGroup(groupName) : nullptr;
    if (!group)
        return false;
    sum = group->SumColumn(table, field, format, defaultFormat) * 10000;
    return true;
}

QString TFormScriptData::FormSql(const QString& formHandle)
{
    bool number = false;
    const quintptr reference = formHandle.toULongLong(&number);
    TDForm* form = number ? LiveForm(reinterpret_cast<const void*>(reference)) : nullptr;
    if (!form || form->Mode() != TTask::ptBrowse || form->DataGroups().empty())
        return {};
    if (auto* query = dynamic_cast<TZQuery*>(form->DataGroups().front()->MainRows()))
        return query->SqlText();
    return {};
}

bool TFormScriptData::FieldsSum(void* control, const QString& name, int from, int to, double& sum)
{
    // The fields beside the computed field being evaluated; in a script procedure, every
    // field of its form (or of the top form).
    TDForm* form = LiveForm(control);
    if (!form)
        form = m_forms.FindTopForm();
    if (!form)
        return false;
    TEdit1* computing = form->FieldUi().Computing.get();
    const FormatSettings& settings = m_forms.Engine().format();
    sum = 0;
    for (TEdit1* field : form->DataFields()) {
        if (computing && field->Parent() != computing->Parent())
            continue;
        const QString dataName = field->Source().FieldName.isEmpty() ? field->Name() : field->Source().FieldName;
        const qsizetype open = dataName.indexOf(u'[');
        if (open < 0 || dataName.left(open) != name)
            continue;
        const qsizetype close = dataName.indexOf(u']', open);
        const qint64 index = StrToInt64Safe(dataName.mid(open + 1, close < 0 ? -1 : close - open - 1), 0);
        if (index < from || index > to)
            continue;
        QString text = field->ShownValue();
        if (field->Source().DisplayFormat.contains(settings.thousandSeparator))
            text.remove(settings.thousandSeparator);
        sum += StrToFloatApp(text, 0, settings);
    }
    return true;
}

bool TFormScriptData::DataField(const QString& name, QString& caption, QString& value)
{
    TDForm* top = m_forms.FindTopForm();
    TEdit1* field = top ? top->FindFieldEdit(name) : nullptr;
    if (!field)
        return false;
    caption = field->LCaption;
    value = field->Source().GetFieldText();
    return true;
}

QString TFormScriptData::ComponentDataSet(const QString& name)
{
    TDForm* top = m_forms.FindTopForm();
    if (!top || name.isEmpty())
        return {};
    TDataPanel* group = GroupOf(FindOwnedComponent(*top, name));
    if (!group)
        group = GroupNamed(*top, name);
    if (!group)
        return {};
    const TRef<TDataPanel> alive = group;
    return lentHandle(QStringLiteral("rows:") + AddressOf(group), group, [alive] {
        return LendRows({{}, [alive]() -> db::Dataset* { return alive ? alive->MainRows() : nullptr; }});
    });
}

QString TFormScriptData::PanelTable(const QString& panelHandle, const QString& table)
{
    TDataPanel* group = PanelGroup(panelHandle);
    if (!group || !group->FindTable(table))
        return {};
    const TRef<TDataPanel> alive = group;
    return lentHandle(QStringLiteral("table:%1:%2").arg(AddressOf(group), table), group, [alive, table] {
        return LendRows({[alive, table]() -> TSTable* { return alive ? alive->FindTable(table) : nullptr; }, {}});
    });
}

bool TFormScriptData::ClearSelection(const QString& panelHandle)
{
    TDataPanel* group = PanelGroup(panelHandle);
    if (!group)
        return false;
    // A mark toggled again goes; a key that does not go (an empty one reads the current
    // record instead) ends the loop rather than spinning.
    while (group->MarkCount() > 0) {
        const int before = group->MarkCount();
        group->ToggleMark(group->MarkedKeys().front());
        if (group->MarkCount() >= before)
            break;
    }
    if (auto* panel = dynamic_cast<TDPanel*>(group->View()))
        if (TDataListPort* list = FindGroupList(*panel))
            list->ReloadRows();
    return true;
}

bool TFormScriptData::FieldPanelRow(void* owner, int& row)
{
    // A field's expression is evaluated for its form, with the field as the one being
    // computed; a field may also be named directly.
    TEdit1* field = nullptr;
    if (TDForm* form = LiveForm(owner))
        field = form->FieldUi().Computing.get();
    else
        field = dynamic_cast<TEdit1*>(ComponentAt(AddressOf(static_cast<const TComponent*>(owner))));
    if (!field || field->Source().LineNumber < 0)
        return false;
    auto* panel = dynamic_cast<TDPanel*>(field->Parent());
    if (!panel || !panel->Group)
        return false;
    row = panel->Group->TopLine() + field->Source().LineNumber + 1;
    return true;
}

bool TFormScriptData::AdjustPanelRow(const QString& panelHandle, const QString& queryHandle, int& row)
{
    TDataPanel* group = PanelGroup(panelHandle);
    db::Dataset* rows = group ? group->MainRows() : nullptr;
    if (!rows)
        return false;
    const TableObject query = RequireTableObject(queryHandle, QStringLiteral("AdjustPanelRow"));
    row = rows->recNo();
    if (db::Dataset* target = query.Rows(); target && row > 0)
        target->setRecNo(row);
    return true;
}

QString TFormScriptData::EventAutoNum()
{
    TDForm* top = m_forms.FindTopForm();
    TDataPanel* group = top ? top->FindDataGroup(QStringLiteral("OV_EVENT")) : nullptr;
    TZTable* events = group ? group->MainTable() : nullptr;
    if (!events)
        return {};
    return zentra::EventAutoNum(*events, top->Mode() == TTask::ptAppend, top->Session());
}

}  // namespace zentra
