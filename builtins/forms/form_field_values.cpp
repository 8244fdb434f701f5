/*
 * Resolves a field name to its current text on the open forms, edits the item lists of drop-down
 * fields, and picks apart option strings and display values. A lookup starts at one form, tries
 * fields without a table binding, then the columns of the main dataset, and moves on to the
 * calling form when nothing matches. The script functions and commands registered at the end work
 * on whichever form is on top at the moment of the call. They hold references to the engine and
 * the form runtime, so both must outlive the registrations.
 */
#include "builtins/forms/form_field_values.h"

#include "builtins/appl_script_host.h"
#include "builtins/data/embedded_queries.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/form_runtime.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/text_format.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"

#include <QRegularExpression>

namespace zentra {

namespace {

// Only these three modes let a form answer a field lookup; a form in another mode is passed over
// and its caller is asked.
bool isFormMode(TTask task)
{
    return task == TTask::ptBrowse || task == TTask::ptEdit || task == TTask::ptAppend;
}

// A field counts as unbound when its source has no schema field, even if it carries a data name.
bool unbound(const TEdit1& field)
{
    return !field.Source().SchemaField;
}

// The form's field of that data name that no table binds; its value is its text.
TEdit1* unboundField(TDForm& form, const QString& name)
{
    // Either the data name or the control name may match, ignoring case, and the first match in
    // the order of DataFields wins.
    for (TEdit1* field : form.DataFields())
        if (unbound(*field)
            && (field->Source().FieldName.compare(name, Qt::CaseInsensitive) == 0
                || field->Name().compare(name, Qt::CaseInsensitive) == 0))
            return field;
    return nullptr;
}

// The newest open form whose first data group shows `table`.
TDForm* formByTable(const QString& table)
{
    TDForm* found = nullptr;
    // The loop runs to the end and overwrites earlier hits, so the match with the highest screen
    // index is returned.
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i));
            form && !form->DataGroups().empty()
            && form->DataGroups().front()->Table.compare(table, Qt::CaseInsensitive) == 0)
            found = form;
    return found;
}

// Tries one form only. False means that the form does not hold the field and the search may go on;
// true ends it, even with an empty value.
bool readOwnForm(TDForm& form, const QString& name, QString& value, int& type)
{
    if (!isFormMode(form.Mode()) || form.DataGroups().empty())
        return false;
    TDataPanel* group = form.DataGroups().front();
    const TSTable* main = group->TableAt(0);
    TEdit1* field = unboundField(form, name);
    // Without a main table, or with PARAMV as the main table, only unbound fields can answer. An
    // unbound field also hides a column of the same name, because it is taken before the dataset
    // is looked at.
    if (!main || main->name.compare(QLatin1String("PARAMV"), Qt::CaseInsensitive) == 0 || field) {
        if (!field)
            return false;
        value = field->ShownValue();
        type = 0;
        return true;
    }
    db::Dataset* rows = group->MainRows();
    db::Field* column = rows && rows->isActive() ? rows->findField(name) : nullptr;
    if (!column)
        return false;
    // A null column or a dataset without rows still counts as found, with an empty text, so the
    // calling forms are not asked for it.
    value = column->isNull() || (rows->eof() && rows->bof()) ? QString() : column->asString();
    type = column->typeCode();
    return true;
}

// Decides whether the climb may step up to a calling form. The form the search starts with is not
// put to this test.
bool mainTableActive(TDForm& form)
{
    if (form.DataGroups().empty())
        return false;
    db::Dataset* rows = form.DataGroups().front()->MainRows();
    return rows && rows->isActive();
}

// The first field of the form that the name names (bound field or data name).
TEdit1* namedField(TDForm& form, const QString& name)
{
    for (TEdit1* field : form.DataFields())
        if (field->Source().FieldName.compare(name, Qt::CaseInsensitive) == 0
            || field->Name().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

// Puts args first to last into the drop-down list, skipping empty texts. An empty first text
// starts a new list, otherwise the items are appended: with the list A, B, the texts "C", "D" give
// A, B, C, D, while "", "D" give just D.
void fillItems(TEdit1& field, const Arguments& args, int first, int last)
{
    QStringList items = args.at(first).isEmpty() ? QStringList() : field.DropDownItems();
    for (int i = first; i <= last; ++i)
        if (!args.at(i).isEmpty())
            items << args.at(i);
    field.SetDropDownItems(items);
}

}  // namespace

QString FormFieldValue(FormRuntime& forms, TDForm* form, const QString& formName, const QString& field, int& type)
{
    type = 0;
    if (formName.compare(QLatin1String("VADOD"), Qt::CaseInsensitive) == 0)
        return {};
    if (!form)
        form = formName.isEmpty() ? forms.FindTopForm() : formByTable(formName);
    // The depth limit ends the search after 64 forms, even if the chain of callers runs in a
    // circle.
    QString value;
    // Climbs to the forms that called it while their main table is open.
    for (int depth = 0; form && depth < 64; ++depth) {
        try {
            if (readOwnForm(*form, field, value, type))
                return value;
        } catch (...) {
            // A form whose rows cannot be read now does not hold the value: its caller
            // is asked next.
        }
        // A caller whose main table is closed ends the climb; the forms above it are not tried.
        TDForm* caller = form->Caller();
        form = caller && mainTableActive(*caller) ? caller : nullptr;
    }
    type = 0;
    return {};
}

QString GetOptionValue(const QString& options, const QString& key)
{
    QString value;
    const QString upper = key.toUpper();
    if (upper.isEmpty() || upper == u"N" || upper == u"RS") {
        value = options.section(u';', 0, 0);
    } else {
        // The key is searched together with its equals sign, ignoring case. For "RS=x;D=ab  ;Q=1"
        // and key D the match is at 5, the text from 7 up to the next semicolon is "ab  ", and the
        // blank trimming below makes it "ab".
        const qsizetype at = options.indexOf(key + u'=', 0, Qt::CaseInsensitive);
        if (at < 0)
            return {};
        value = options.mid(at + key.size() + 1).section(u';', 0, 0).left(1000);
    }
    if (upper == u"D" || upper == u"N")
        while (value.endsWith(u' '))
            value.chop(1);
    return value;
}

QString TextBeforeLastChar(const QString& text, QChar c)
{
    const qsizetype at = text.lastIndexOf(c);
    return at < 0 ? QString() : text.left(at);
}

bool FormatValueText(const QString& value, const QString& format, int fieldType, const FormatSettings& settings,
                     QString& text)
{
    // The raw value is stored first, so a date that does not convert leaves the caller with the
    // text as it came in.
    text = value;
    if (fieldType == ftype::DateTime) {
        double day = 0;
        if (!TryStrToDateTime(value, day, settings))
            return false;
        text = DateTimeToStr(day, settings);
    }
    if (value.isEmpty() || !format.contains(u'%'))
        return true;
    QString number = value;
    // Thousand separators have to go before parsing: with a comma as separator, "1,234.5" is
    // parsed as "1234.5".
    number.remove(settings.thousandSeparator);
    double parsed = 0;
    if (!TryStrToFloatApp(number, parsed, settings))
        return false;
    text = FormatNumberFmt(format, parsed, settings);
    return true;
}

void RegisterFormFieldValueBuiltins(ScriptEngine& engine, FormRuntime& forms)
{
    using namespace builtin_kinds;
    // The dataset is handed out as a plain pointer; the host's query collection keeps its own hold
    // on it, so the receiver must not delete it.
    forms.FormQueries = [&engine](TDForm& form, const QString& name) -> db::Dataset* {
        TApplScriptHost* host = ApplScriptHost(engine);
        return host ? host->Queries().Find(&form, name).get() : nullptr;
    };
    engine.functions().add(
        QStringLiteral("getfprevfield"), Takes(Text).Optional({Text}).Returns(Text), [&forms](FunctionCall& call) {
            call.result.clear();
            if (!IsGuiMode())
                return;
            int type = 0;
            if (call.count == 1) {
                call.result = FormFieldValue(forms, nullptr, QString(), call.args.at(0), type);
            } else if (call.count == 2) {
                // The first argument is a form address if the whole text is a number and a live
                // form has it. Otherwise the same text is used as a table name, which also covers
                // a number that matches no live form.
                bool number = false;
                const quintptr reference = call.args.at(0).toULongLong(&number);
                TDForm* form = number ? LiveForm(reinterpret_cast<const void*>(reference)) : nullptr;
                call.result = FormFieldValue(forms, form, form ? QString() : call.args.at(0), call.args.at(1), type);
            }
        });
    engine.commands().add(QStringLiteral("CbLoad"), UpTo(Takes(Text), Text, 8), [&forms](CommandCall& call) {
        TDForm* top = forms.FindTopForm();
        if (!top)
            return;
        const QString& name = call.args.at(0);
        // When the field being edited has a multi-select separator, it receives the items whatever
        // name was passed, and the search by name is skipped.
        if (TEdit1* current = top->CurrentEdit(); current && !current->MultiSelectSep.isEmpty()) {
            fillItems(*current, call.args, 1, 8);
            return;
        }
        // No break here: fields that share the name are all filled, unlike in the two commands
        // below, which take the first match.
        for (TEdit1* field : top->DataFields())
            if (field->Source().FieldName.compare(name, Qt::CaseInsensitive) == 0
                || field->Name().compare(name, Qt::CaseInsensitive) == 0)
                fillItems(*field, call.args, 1, 8);
    });
    engine.commands().add(QStringLiteral("CbLoadDataFields"), Takes(Text, Text), [&forms](CommandCall& call) {
        TDForm* top = forms.FindTopForm();
        db::Dataset* rows = top ? top->FormDataset(call.args.at(1)) : nullptr;
        TEdit1* field = top && rows ? namedField(*top, call.args.at(0)) : nullptr;
        if (!field)
            return;
        // The column names replace the former list instead of being added to it.
        QStringList names;
        for (int i = 0; i < rows->fieldCount(); ++i)
            names << rows->field(i).fieldName();
        field->SetDropDownItems(names);
    });
    engine.commands().add(QStringLiteral("CbLoadFromTBL"), Takes(Text, Text), [&forms](CommandCall& call) {
        TDForm* top = forms.FindTopForm();
        TEdit1* field = top ? namedField(*top, call.args.at(0)) : nullptr;
        if (!field)
            return;
        // Emptied before the checks, so that a missing session, table or row leaves an empty list
        // and not the items of an earlier call.
        field->SetDropDownItems({});
        TZThread* session = call.session;
        if (!session || !session->Application || !session->Application->Schema
            || !session->Application->Schema->FindTable(QStringLiteral("TBL")))
            return;
        TZQuery query(session);
        query.UseClientMode();
        query.Silent = true;
        query.SQL = QStringList{QStringLiteral("SELECT VALUES1 FROM TBL WHERE TBL_C = :CODE")};
        query.ParamValues = QStringList{call.args.at(1)};
        query.Activate(true);
        if (!query.IsOpen() || query.recordCount() == 0)
            return;
        query.first();
        const QString lines = query.FieldByName(QStringLiteral("VALUES1")).asString();
        // The two-character line break stands first in the pattern so that it counts as one break;
        // split singly, it would put an empty item between two lines.
        QStringList items = lines.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        // Only empty lines at the end are dropped. "A", "", "B", "" becomes "A", "", "B", so gaps
        // inside the list survive.
        while (!items.isEmpty() && items.last().isEmpty())
            items.removeLast();
        field->SetDropDownItems(items);
    });
}

}  // namespace zentra
