#include "controls/list_column_filter.h"

#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/config/appl_settings.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/field_format.h"
#include "forms/form_runtime.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "platform/db/iso_date.h"
#include "platform/db/parameters.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/ui/std_controls.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_text.h"

namespace zentra {

namespace {

constexpr int kMaxParts = 10;

struct Part {
    QString op, value, conjunction;
};

// A comparison at the very start of the text, tested longest first.
QString leadingOperator(const QString& text)
{
    for (const char* op : {">=", "<=", "<>", ">", "<", "="})
        if (text.startsWith(QLatin1String(op)))
            return QLatin1String(op);
    return {};
}

// The first conjunction of the first kind that occurs: its position, length and word.
bool findConjunction(const QString& text, qsizetype& at, qsizetype& length, QString& word)
{
    static const std::pair<QString, QString> kinds[] = {{QStringLiteral(" AND "), QStringLiteral("AND")},
                                                        {QStringLiteral(" ΑΝΔ "), QStringLiteral("AND")},
                                                        {QStringLiteral(" OR "), QStringLiteral("OR")},
                                                        {QStringLiteral(" ΟΡ "), QStringLiteral("OR")}};
    for (const auto& [spelled, conjunction] : kinds) {
        if (const qsizetype i = text.indexOf(spelled); i >= 0) {
            at = i;
            length = spelled.size();
            word = conjunction;
            return true;
        }
    }
    return false;
}

std::vector<Part> parseParts(QString text)
{
    std::vector<Part> parts;
    while (true) {
        if (int(parts.size()) == kMaxParts)
            throw ERangeError();
        Part part;
        part.op = leadingOperator(text);
        QString rest = part.op.isEmpty() ? text : text.mid(part.op.size());
        if (part.op.isEmpty())
            part.op = QStringLiteral("LIKE");
        qsizetype at = 0, length = 0;
        if (findConjunction(rest, at, length, part.conjunction)) {
            part.value = rest.left(at + 1);
            parts.push_back(part);
            text = rest.mid(at + length);
            continue;
        }
        part.value = rest;
        parts.push_back(part);
        return parts;
    }
}

bool isNumberType(int type)
{
    return type == 3 || type == 6 || type == 14;
}

bool isDateType(int type)
{
    return type == 9 || type == 11;
}

// The date a text reads as, as the database compares it; empty when it is no date.
QString isoDate(const QString& text)
{
    const double day = StrToDateApp(text.trimmed(), 0);
    return day > 0 ? db::isoDateText(db::datePartsOf(day)) : QString();
}

// A text value without the double quotes the filter dialog writes around it.
QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

TColumnFilterParts ColumnFilterParts(const TColumnFilterInput& input, const TColumnFilterSettings& settings)
{
    TColumnFilterParts out;
    QString text = input.text;
    text.replace(u'*', u'%');
    if (text.isEmpty())
        return out;
    std::vector<Part> parts = parseParts(text);
    if (parts.size() == 1 && parts[0].op == u"LIKE") {
        QString& value = parts[0].value;
        if (!isNumberType(input.type) && !isDateType(input.type)) {
            if (settings.progressiveSearch)
                value = u'%' + value + u'%';
            if (!value.contains(u'%'))
                value = settings.searchFromStart ? value + u'%' : u'%' + value + u'%';
        }
        if (input.holdsDates && isoDate(value).isEmpty()) {
            out.stop = true;
            return out;
        }
    }
    QString pendingConjunction;
    for (const Part& part : parts) {
        TColumnFilterPart compared;
        compared.op = part.op;
        if (isNumberType(input.type)) {
            const QString typed = part.value.trimmed();
            const std::optional<double> number = ReadFieldNumber(typed, AppFormatSettings());
            compared.value = number ? QString::number(*number, 'g', 17) : typed;
        } else if (isDateType(input.type)) {
            compared.value = isoDate(part.value);
            compared.isDate = true;
            if (compared.value.isEmpty()) {
                // A part that is no date adds nothing.
                continue;
            }
        } else {
            compared.value = isoDate(part.value);
            compared.isDate = !compared.value.isEmpty();
            if (!compared.isDate)
                compared.value = unquoted(part.value);
        }
        compared.conjunction = pendingConjunction;
        out.parts.push_back(compared);
        pendingConjunction = part.conjunction;
    }
    return out;
}

TColumnCondition ColumnCondition(const TColumnFilterInput& input, const TColumnFilterSettings& settings)
{
    TColumnCondition out;
    const TColumnFilterParts parsed = ColumnFilterParts(input, settings);
    out.stop = parsed.stop;
    QStringList pieces;
    for (const TColumnFilterPart& part : parsed.parts) {
        if (!part.conjunction.isEmpty())
            pieces << part.conjunction;
        pieces << QStringLiteral("(%1 %2 ?)").arg(input.field, part.op);
        out.params << part.value;
    }
    out.sql = pieces.join(u' ');
    return out;
}

// --- The list's filters ---

// The values a text's parameters take: a name used twice is one value of the query, as
// the query numbers its values (TZQuery::ParseParams).
int ParameterCount(const QString& text)
{
    QStringList distinct;
    for (const QString& name : db::parseParameters(text).names)
        if (!distinct.contains(name, Qt::CaseInsensitive))
            distinct << name;
    return int(distinct.size());
}

void TDList::takeFilterBase(TZQuery& query)
{
    if (Filters.BaseTaken)
        return;
    // What the form asked for, before any filter of the list.
    query.SplitSQL();
    Filters.BaseCondition = query.Parts().Where;
    Filters.BaseOrder = query.Parts().OrderBy;
    Filters.BaseParams = query.ParamValues;
    Filters.BaseTaken = true;
}

bool TDList::ApplyColumnFilters(const QString& extra, int code)
{
    TDataPanel* group = Group();
    if (group && group->LocalData == 1)
        return applyLocalFilters(code);
    auto* query = dynamic_cast<TZQuery*>(Rows());
    // "DisableLocators" switches the column filters off with the search fields.
    if (!group || !query || query->WrapsFlat() || !m_grid || m_locatorsOff)
        return false;
    Filters.Extra = extra;
    bool columnCondition = false;
    try {
        takeFilterBase(*query);
        const sql::TSqlParts& parts = query->Parts();
        const int before = ParameterCount(QStringLiteral("SELECT ") + parts.Select + QStringLiteral(" FROM ")
                                          + parts.From + u' ' + Filters.BaseCondition);

        QString where = Filters.BaseCondition.isEmpty() ? QString() : u'(' + Filters.BaseCondition + u')';
        QStringList params;
        const auto add = [&where](const QString& condition) {
            where = where.isEmpty() ? u'(' + condition + u')' : where + QStringLiteral(" AND (") + condition + u')';
        };
        if (!extra.isEmpty())
            add(extra);  // a condition of the form's own script

        TColumnFilterSettings settings;
        if (TDForm* form = Form(); form && form->Runtime()) {
            settings.searchFromStart = form->Runtime()->Settings().SearchFromStart == 1;
            settings.progressiveSearch = form->Runtime()->Settings().BrowserProgSearch == 1;
        }
        bool stopped = false;
        for (int c = 0; c < ColCount() && !stopped; ++c) {
            const TListColumn& column = Desc.Columns[size_t(c)];
            if (TEdit* field = SearchField(c))
                Desc.Columns[size_t(c)].SearchText = field->Text();
            if (column.SearchText.isEmpty() || column.DataField.isEmpty())
                continue;
            db::Field* field = query->findField(column.DataField);
            if (!field)
                continue;
            TColumnFilterInput input;
            input.text = column.SearchText;
            input.field = (column.Table.isEmpty() ? QString() : sql::Bracketed(column.Table) + u'.')
                          + sql::Bracketed(field->fieldName());
            input.type = int(field->dataType());
            input.holdsDates = db::isDateType(field->dataType());
            const TColumnCondition condition = ColumnCondition(input, settings);
            stopped = condition.stop;
            if (condition.sql.isEmpty())
                continue;
            add(condition.sql);
            params << condition.params;
            columnCondition = true;
        }
        if (stopped)
            return false;  // the rows stay as they are

        if (IsTree()) {
            // A tree filtered by a column shows the records under the current one.
            where = Filters.BaseCondition.isEmpty() ? QString() : u'(' + Filters.BaseCondition + u')';
            params.clear();
            if (columnCondition) {
                const int n = m_cursorRow - m_topDataRow;
                const QString code = n >= 0 && n < kMaxPageRows ? m_rowCodes[size_t(n)] : QString();
                add(sql::Bracketed(Tree.CodeField) + QStringLiteral(" LIKE ?"));
                params << code + u'%';
            }
            for (const QString& collapsed : Tree.Collapsed) {
                add(QStringLiteral("NOT (%1 LIKE ?)").arg(sql::Bracketed(Tree.CodeField)));
                params << collapsed + QStringLiteral("-%");
            }
        }
        // Marked records stay in the rows.
        if (group->MarkCount() > 0 && !where.isEmpty()) {
            // The field the rows record their keys by (as they are filled): the unique field,
            // else the main table's key, which a browse group has though it edits nothing.
            QString keyField = group->UniqueField;
            if (keyField.isEmpty())
                if (TSTable* main = group->TableAt(0); main && main->keyField)
                    keyField = main->keyField->name;
            const QString key = sql::Bracketed(keyField);
            QStringList marked;
            for (int i = 0; i < group->MarkCount(); ++i) {
                marked << QStringLiteral("(%1 = ?)").arg(key);
                params << group->MarkedKeys()[size_t(i)];
            }
            where = QStringLiteral("(%1) OR (%2 )").arg(where, marked.join(QStringLiteral(" OR ")));
        }

        // The form's own parameters keep their places around the filter's.
        QStringList values = Filters.BaseParams.mid(0, before);
        values << params << Filters.BaseParams.mid(before);
        query->ParamValues = values;
        query->SetWhere(where);
        if (!query->IsOpen())
            query->Activate(true);
        if (!query->IsOpen()) {
            LogTrace(QStringLiteral("the list %1 could not apply its filters: %2").arg(Name(), query->LastError));
            return false;
        }
    } catch (const std::exception& e) {
        // A filter that cannot apply leaves the list as it was.
        LogTrace(QStringLiteral("the list %1 could not apply its filters: %2").arg(Name(), ExceptionMessage(e)));
        return false;
    }
    m_filterOn = !IsTree() && (columnCondition || !extra.isEmpty());
    showFilterSign();
    // A reload keeps the page where it was (a tree record collapsed); any other code
    // starts it again.
    if (code != list_move::Reload) {
        m_recordOfRow.fill(0);
        m_grid->SetRow(m_topDataRow);
    }
    Navigate(code, true);
    return true;
}

// A filtered list says so: the columns that filter show their search field tinted, and
// the counter names the rows that match.
void TDList::showFilterSign()
{
    for (int c = 0; c < ColCount(); ++c)
        if (TEdit* field = SearchField(c))
            field->SetColor(m_filterOn && !Desc.Columns[size_t(c)].SearchText.isEmpty() ? kFilterColor : clWindow);
    RefreshCounter();
}

}  // namespace zentra
