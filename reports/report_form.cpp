/*
 * Joins a form to the report engine. The definition read from the form's file sits in an invisible
 * element of the form; opening a report finds that element, looks for rows among the form code's
 * own queries and then in a saved query file, and wraps the form's code as the script of the new
 * document. When neither source gives rows, the document is opened with none. The script keeps a
 * reference to the form and a bare pointer to the rows the document owns, so the form must outlive
 * the document.
 */
#include "reports/report_form.h"

#include "builtins/appl_script_host.h"
#include "builtins/data/embedded_queries.h"
#include "core/config/appl_settings.h"
#include "core/context/process_context.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_elements.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "reports/report_records.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/query/zquery.h"
#include "storage/schema/form_record_schema.h"
#include "storage/sql/emb_sql.h"
#include "storage/tables/table_builtins.h"

#include <QRegularExpression>

namespace zentra::reports {

const TClassInfo* TReportPage::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TReportPage, TControl>("TReportPage", [](PropBuilder<TReportPage>&) {});
    return info;
}

TReportPage::TReportPage(TComponent* owner) : TControl(owner)
{
    SetVisible(false);
}

void TReportPage::LoadFromRes(TRes& res)
{
    // Under an owner that is not a TDForm the cast gives null: the page is still read, but with
    // the definition's own defaults and nowhere to append old event code.
    auto* form = dynamic_cast<TDForm*>(Owner());
    // A page without these tags takes the application's text page and date stamp.
    ReportDefinition defaults;
    if (form && form->Runtime()) {
        const ApplSettings& settings = form->Runtime()->Settings();
        // Zero or less counts as not set: with LinesPerPage 0 and ColumnsPerPage 132 only the
        // columns change.
        if (settings.LinesPerPage > 0)
            defaults.linesPerPage = settings.LinesPerPage;
        if (settings.ColumnsPerPage > 0)
            defaults.columnsPerPage = settings.ColumnsPerPage;
        defaults.printDateTime = settings.PrintDateTime;
    }
    Definition = ReadReportPage(res, form ? &form->Desc.CodeLines : nullptr, std::move(defaults));
}

TextOutputOptions ApplicationTextOptions(const ApplSettings& settings)
{
    TextOutputOptions options;
    // Any value but 1 and 2, 0 included, turns line ends off, so the LfCr default of the options
    // holds only when the setting is 1. The code page is not touched and keeps its default.
    options.lineEnd = settings.LineEnd == 1   ? TextOutputOptions::LineEnd::LfCr
                      : settings.LineEnd == 2 ? TextOutputOptions::LineEnd::Cr
                                              : TextOutputOptions::LineEnd::None;
    options.pageBreakAtDataEndOnly = settings.PageBreak == 1;
    return options;
}

void TReportPage::SaveToRes(TRes& res) const
{
    WriteReportPage(res, Definition);
}

void AddReportElements(FormElementKinds& kinds)
{
    kinds.AddClass<TReportPage>(form_kind::ReportPage, ElementOwner::Form, true);
}

TReportPage* FindReportPage(const TDForm& form)
{
    // The first page in component order wins; a second one in the same form is ignored.
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* page = dynamic_cast<TReportPage*>(form.Components(i)))
            return page;
    return nullptr;
}

// --- A data set's rows ---

DatasetReportData::DatasetReportData(db::Dataset& dataset, QString keyField)
    : m_dataset(dataset), m_keyField(std::move(keyField))
{}

void DatasetReportData::First()
{
    m_dataset.first();
}

void DatasetReportData::Next()
{
    m_dataset.next();
}

int DatasetReportData::MoveBy(int distance)
{
    return m_dataset.moveBy(distance);
}

bool DatasetReportData::Eof() const
{
    return m_dataset.eof();
}

QStringList DatasetReportData::FieldNames() const
{
    QStringList names;
    // ExportReportRows lays out its columns in this order.
    for (int i = 0; i < m_dataset.fieldCount(); ++i)
        names << m_dataset.field(i).fieldName();
    return names;
}

QString DatasetReportData::FieldText(const QString& name) const
{
    return m_dataset.fieldByName(name).asString();
}

int DatasetReportData::FieldType(const QString& name) const
{
    // A name the data lacks gives a null field and ends as text, where FieldText is expected to
    // raise. Types not listed below are text too.
    const db::Field* field = m_dataset.findField(name);
    switch (field ? field->dataType() : db::FieldType::Unknown) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::AutoInc:
    case db::FieldType::Float: return value_type::Number;
    case db::FieldType::Date: return value_type::Date;
    case db::FieldType::DateTime: return value_type::DateTime;
    default: return value_type::Text;
    }
}

int DatasetReportData::RecordCount() const
{
    return m_dataset.recordCount();
}

QString DatasetReportData::RecordKey() const
{
    // No key field and a key field the data lacks both give an empty key, which the interface
    // reads as "none".
    if (m_keyField.isEmpty())
        return {};
    const db::Field* field = m_dataset.findField(m_keyField);
    return field ? field->asString() : QString();
}

namespace {

// A query the report reads, kept alive as long as the report: one it opened itself, or one
// the form's code made and may free while the report still shows.
class QueryReportData : public DatasetReportData {
public:
    // The base is built before `m_query`, so it still sees a filled `query`; it binds to the
    // object itself, whose address the later move of the pointer does not change. The first column
    // serves as the record key, so a report's query should select its key first; a query without
    // columns gives no key.
    explicit QueryReportData(std::shared_ptr<TZQuery> query)
        : DatasetReportData(*query, query->fieldCount() > 0 ? query->field(0).fieldName() : QString()),
          m_query(std::move(query))
    {}

private:
    std::shared_ptr<TZQuery> m_query;
};

// The query the form's code made under the report's data name ("start_sql", AssignQuery).
std::unique_ptr<ReportData> formQuery(TDForm& form, const ReportDefinition& report)
{
    TApplScriptHost* host = form.Runtime() ? ApplScriptHost(form.Runtime()->Engine()) : nullptr;
    if (report.dataName.isEmpty() || !host)
        return nullptr;
    std::shared_ptr<TZQuery> query = host->Queries().Find(static_cast<TDForm*>(&form), report.dataName);
    // A query that exists but is closed counts as absent, so OpenForm goes on to the saved one.
    if (!query || !query->IsOpen())
        return nullptr;
    return std::make_unique<QueryReportData>(std::move(query));
}

// Opens the saved query named by the report. No name, no session, no lines in the file, or a
// failure to prepare or open all end in null, which the caller takes as a report without rows.
std::unique_ptr<ReportData> openSavedQuery(TDForm& form, const ReportDefinition& report)
{
    TZThread* session = form.Session();
    if (report.dataName.isEmpty() || !session)
        return nullptr;
    QStringList lines;
    LoadQueryFile(report.dataName, lines, session);
    if (lines.isEmpty())
        return nullptr;
    EmbSqlEnvironment env = ApplicationEmbSqlEnvironment();
    env.dialect = session->SqlFlavour;
    env.interactive = form.Runtime() && form.Runtime()->Engine().host().IsGuiMode();
    // With no window there is nobody to answer, so the question callback is taken out.
    if (!env.interactive)
        env.ask = nullptr;
    auto query = std::make_unique<TZQuery>(session);
    try {
        query->UseClientMode();
        PrepareQueryText(*query, lines, nullptr, env);
        // Parameters nobody is asked for come from the same-named fields of the form the
        // report was opened from (an order form printing its order).
        env.readField = [](void* from, const QString&, const QString& field, QString& value, int& type) {
            // `from` is the form passed to FillQueryParams below; the cast back is right only
            // while that call passes a TDForm.
            TEdit1* edit = static_cast<TDForm*>(from)->FindFieldEdit(field);
            if (!edit)
                return false;
            value = edit->Source().GetFieldText();
            type = 0;
            return true;
        };
        // A form opened on its own has no caller and supplies the parameters itself.
        FillQueryParams(*query, form.Caller() ? form.Caller() : &form, report.askParameters, env);
        query->Activate(true);
    } catch (const std::exception& e) {
        LogError(e);
        return nullptr;
    }
    // A query that fails to open leaves the report without data; its log says why.
    if (!query->IsOpen())
        return nullptr;
    return std::make_unique<QueryReportData>(std::move(query));
}

}  // namespace

// --- The form's code ---

FormReportScript::FormReportScript(TDForm& form, const ReportData* data) : m_form(form), m_data(data)
{
    // The names are taken once, so the data must keep its columns while the script lives. Without
    // data the list stays empty and field names go to the engine.
    if (m_data)
        m_fields = m_data->FieldNames();
}

// Tries three readings in order: a bare field name, the page number, then the form's script
// engine. "= Amount " reads the field Amount, ahead of anything the form's code calls by that
// name; "=Amount*2" fails the pattern and is evaluated by the engine.
QString FormReportScript::Evaluate(const QString& expression, int& dataType)
{
    static const QRegularExpression fieldName(QStringLiteral("^=\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*$"));
    const QRegularExpressionMatch match = fieldName.match(expression);
    if (match.hasMatch() && m_data && m_fields.contains(match.captured(1), Qt::CaseInsensitive)) {
        dataType = m_data->FieldType(match.captured(1));
        return m_data->FieldText(match.captured(1));
    }
    // The page being rendered, from 1, as the plain evaluator reads it.
    if (expression.mid(1).trimmed().compare(u"PageNumber()", Qt::CaseInsensitive) == 0) {
        dataType = value_type::Number;
        return QString::number(m_page + 1);
    }
    // Fields and page numbers are answered above without a runtime; only real expressions need
    // one.
    if (!m_form.Runtime())
        throw Exception(QStringLiteral("the report's form has no script engine"));
    QString result;
    // Set before the call so that the caller's old value does not pass for the result's type.
    dataType = value_type::Text;
    m_form.Runtime()->Engine().EvaluateExpression(m_form.Code(), expression, false, result, m_form.Session(),
                                                  static_cast<TDForm*>(&m_form), dataType);
    return result;
}

void FormReportScript::Fire(const QString& procedure, const QStringList& arguments)
{
    // Bands fire their events whether or not the form handles them, so a missing procedure is no
    // error.
    if (!Has(procedure))
        return;
    Arguments args;
    for (int i = 0; i < arguments.size(); ++i)
        args[i] = arguments[i];
    m_form.FireFormEvent(procedure, int(arguments.size()), args);
}

QString FormReportScript::Variable(const QString& name) const
{
    QString value;
    int type = 0;
    // A form without code answers like one without the variable: an empty text.
    if (TProcedure* code = m_form.Code(); code && code->GetVar(name, value, type, 0))
        return value;
    return {};
}

bool FormReportScript::Has(const QString& procedure) const
{
    const TProcedure* code = m_form.Code();
    return code && code->IndexOfSubProcedure(procedure) >= 0;
}

// --- Opening a form's report ---

std::unique_ptr<ReportDocument> ReportDocument::OpenForm(TDForm& form, std::unique_ptr<ReportData> data,
                                                         TextOutputOptions options)
{
    const TReportPage* page = FindReportPage(form);
    if (!page)
        throw Exception(QStringLiteral("%1 holds no report").arg(form.ResourceName()));
    // The script must take its pointer before `data` is moved on the next line; the other way
    // round it would hold null. The document gets its own copy of the definition, so later changes
    // to the page do not reach it.
    auto script = std::make_unique<FormReportScript>(form, data.get());
    return std::make_unique<ReportDocument>(page->Definition, std::move(data), std::move(script), options);
}

std::unique_ptr<ReportDocument> ReportDocument::OpenForm(TDForm& form, TextOutputOptions options)
{
    const TReportPage* page = FindReportPage(form);
    // Checked here as well as in the other overload, because the page's definition is needed to
    // look for the data.
    if (!page)
        throw Exception(QStringLiteral("%1 holds no report").arg(form.ResourceName()));
    // The form code's open query goes first, so the file is read only when there is none.
    std::unique_ptr<ReportData> data = formQuery(form, page->Definition);
    if (!data)
        data = openSavedQuery(form, page->Definition);
    return OpenForm(form, std::move(data), options);
}

}  // namespace zentra::reports
