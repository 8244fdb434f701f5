/*
 * Reads what the web pages show, through the session of one request. A menu command is cut into a
 * form file and a data source; the form is then built under a lock shared by the process, just
 * long enough to take its title, its columns and its table or statement. The rows are read after
 * the form is gone and the lock is free, so a slow query does not hold up other forms. Each page
 * reads from the first row to one past its window and cuts the window out in memory.
 */
#include "web/web_page_data.h"

#include "controls/dlist.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/db/field.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"
#include "platform/ui/forms.h"
#include "script/rule_text.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/tables/table_builtins.h"

#include <algorithm>
#include <mutex>

namespace zentra {

namespace {

// A row as the page shows it: amounts and quantities (floating-point fields) with the
// application's thousands and decimal separators and two decimals, never the stored
// number's digits; every other value as it is stored.
ServiceRow shownRow(TZQuery& query)
{
    ServiceRow row;
    for (int i = 0; i < query.FieldCount(); ++i) {
        db::Field& field = query.Field(i);
        // A null amount goes the text way and never reaches the number format, so it is not shown
        // as 0.00. With a comma for thousands and a point for decimals, 1234.5 is shown as
        // 1,234.50.
        const bool amount = field.dataType() == db::FieldType::Float && !field.isNull();
        row.insert(field.fieldName().toUpper(),
                   amount ? FormatFloat(QStringLiteral("#,##0.00"), field.asFloat(), AppFormatSettings())
                          : field.asString());
    }
    return row;
}

// Takes off one pair of double quotes. The length test keeps a text that is a single quote mark
// from counting as both ends of a pair.
QString unquoted(QString text)
{
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        text = text.mid(1, text.size() - 2);
    return text;
}

// Goes through the whole tree, a component before its own parts, so fields inside panels are found
// too. The pointers belong to the form and must not outlive it; the order is that of the
// components, not of the screen.
void collectFields(const TComponent& owner, std::vector<TEdit1*>& fields)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        TComponent* component = owner.Components(i);
        if (auto* field = dynamic_cast<TEdit1*>(component))
            fields.push_back(field);
        collectFields(*component, fields);
    }
}

// Depth first: a list within an earlier component wins over a later one at this level. The list
// stays the property of the form.
TDList* firstList(const TComponent& owner)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        TComponent* component = owner.Components(i);
        if (auto* list = dynamic_cast<TDList*>(component))
            return list;
        if (TDList* inner = firstList(*component))
            return inner;
    }
    return nullptr;
}

// Forms are read one at a time: the component model of a form is not built by two
// threads at once.
std::mutex& formReading()
{
    // Made on the first call; C++ lets only one thread do that while others wait.
    static std::mutex lock;
    return lock;
}

}  // namespace

std::vector<TWebMenuItem> ReadActionMapMenu(TZThread& session)
{
    std::vector<TWebMenuItem> menu;
    // The system menu's rows (SYSTEM_FLAG "1", where the table has the column) belong to
    // the desktop's own menu, not to the application's.
    for (const ServiceRow& row : QueryRows(&session, QStringLiteral("SELECT * FROM OV_ACTMAP ORDER BY ADESCR"))) {
        // The query asks for all columns by "*" so that it also runs where SYSTEM_FLAG does not
        // exist; the value is then empty and the row stays.
        if (row.value(QStringLiteral("SYSTEM_FLAG")) == u"1")
            continue;
        // Links carry the key as a number, so an action whose key does not read as a whole number
        // is left out.
        bool ok = false;
        const int number = row.value(QStringLiteral("OV_ACTMAP")).toInt(&ok);
        if (ok)
            menu.push_back(
                TWebMenuItem{number, row.value(QStringLiteral("ADESCR")), row.value(QStringLiteral("ACOMMAND")), {}});
    }
    return menu;
}

// Goes from the user through OV_ORGAN to his positions and from there to their actions. Each
// action gives up to two commands, blank ones dropped. An action held by two positions comes
// twice, which does not matter to WebMenuOfCommands, as it puts them in a set.
QStringList ReadUserActionCommands(TZThread& session, const QString& userKey)
{
    QStringList commands;
    for (const ServiceRow& row :
         QueryRows(&session,
                   QStringLiteral(
                       "SELECT OV_ACTMAP.ACOMMAND, OV_ACTMAP.ACOMMAND1 FROM (OV_ACTMAP INNER JOIN OV_POS_ACTMAP ON "
                       "OV_ACTMAP.OV_ACTMAP = OV_POS_ACTMAP.OV_ACTMAP) INNER JOIN OV_ORGAN ON "
                       "OV_POS_ACTMAP.OV_POS = OV_ORGAN.OV_POS WHERE OV_ORGAN.KUSER = :KUSER"),
                   {userKey}))
        for (const char* column : {"ACOMMAND", "ACOMMAND1"})
            if (const QString command = row.value(QString::fromLatin1(column)).trimmed(); !command.isEmpty())
                commands << command;
    return commands;
}

// Only an item without sub-items can be found; a menu that bears the number is passed over and its
// sub-items are searched. The result points into `menu`, which has to outlive it.
const TWebMenuItem* FindWebMenuItem(const std::vector<TWebMenuItem>& menu, int number)
{
    for (const TWebMenuItem& item : menu) {
        if (item.items.empty() && item.number == number)
            return &item;
        if (const TWebMenuItem* found = FindWebMenuItem(item.items, number))
            return found;
    }
    return nullptr;
}

TWebFormOpen FormOfMenuCommand(ScriptEngine& engine, const QString& command)
{
    // In call OpenFormTop(mode, "CUST.FM;X", "WORK.CUSTOMER") the tokens are call 0, the name 1,
    // the bracket 2, the mode 3, a comma 4, the form 5, a comma 6 and the source 7. The form thus
    // needs six tokens and the source eight, and the mode must be a single token for the places to
    // fit.
    const QStringList tokens = SplitTokens(engine, command.trimmed());
    if (tokens.size() < 6 || tokens[1].toUpper() != u"OPENFORMTOP" || tokens[2] != u"(")
        return {};
    TWebFormOpen open;
    open.form = unquoted(tokens[5]).section(u';', 0, 0).trimmed();
    if (tokens.size() > 7 && tokens[6] == u",")
        open.source = unquoted(tokens[7]).trimmed();
    return open;
}

TWebFormPage ReadWebFormPage(FormRuntime& forms, TZThread& session, const TWebFormOpen& open,
                             const TWebRowWindow& window)
{
    const QString& formFile = open.form;
    if (!session.Application)
        throw Exception(QStringLiteral("The web page of %1 needs a session of the application").arg(formFile));
    TWebFormPage page;
    // The start comes from the request: -5 becomes 0 and 250000 becomes 100000.
    page.from = std::clamp(window.from, 0, kWebPageMaxFrom);
    QString table;
    QStringList querySql;  // the statement of a group over a query, which names no table
    {
        // Declared before the form, so it is released only after the form is destroyed at the end
        // of this block. Whatever is needed later is copied to the variables outside.
        std::lock_guard guard(formReading());
        TDForm form(&forms, session);
        form.SetMode(TTask::ptBrowse);
        LoadFormResource(form, FormFileLocation{session.Application->ResourceFolder, formFile});
        LinkReadGroups(form, {}, {});
        CompileReadFormCode(form);
        // The form's code is compiled before these events run, and the data groups are looked at
        // only afterwards, so a change the events make to them counts.
        form.RunPageStartEvents();
        if (form.DataGroups().empty())
            throw Exception(QStringLiteral("The form %1 has no data group").arg(formFile));
        const TDataPanel* group = form.DataGroups().front();
        table = group->Table;
        // The open's source decides as it does on the desktop: a query opens as one.
        const bool overQuery = open.source.startsWith(QLatin1String("QRY."), Qt::CaseInsensitive)
                               || (open.source.isEmpty() && group->SourceKind == TGroupSource::Query);
        // "QRY.CUSTLOCAL" gives the name CUSTLOCAL; without a source the group's own table entry
        // names the query. A query on the form is taken before a saved one of the same name.
        if (overQuery) {
            const QString name = open.source.isEmpty() ? table : open.source.mid(4);
            if (const auto* query = dynamic_cast<const TZQuery*>(form.FormDataset(name)))
                querySql = query->SQL;
            else
                LoadQueryFile(name, querySql, &session);
            if (querySql.join(QString()).trimmed().isEmpty())
                throw Exception(QStringLiteral("The query %1 of the form %2 has no statement").arg(name, formFile));
        }
        page.title = form.Desc.FormTitle;
        std::vector<TEdit1*> fields;
        collectFields(form, fields);
        // Gives the columns the reading order of the screen: by top, then by left, so a field at
        // top 10, left 200 comes before one at top 30, left 5. Fields at the same place keep the
        // order of the components.
        std::stable_sort(fields.begin(), fields.end(), [](const TEdit1* a, const TEdit1* b) {
            return std::pair(a->Top(), a->Left()) < std::pair(b->Top(), b->Left());
        });
        for (const TEdit1* field : fields) {
            const TDSource& source = field->Source();
            // A field tied to a group belongs here only if it is this very group; one without a
            // group is matched by its table's name, in any case of letters.
            const bool ours =
                source.Group ? source.Group == group : source.TableName.compare(table, Qt::CaseInsensitive) == 0;
            const bool shown = std::any_of(page.columns.begin(), page.columns.end(),
                                           [&](const TWebFormColumn& c) { return c.field == source.FieldName; });
            // A field repeated on record lines is one column; lookups through links are not.
            if (!ours || shown || !IsWebFieldName(source.FieldName)
                || source.TableName.compare(table, Qt::CaseInsensitive) != 0)
                continue;
            page.columns.push_back(
                TWebFormColumn{source.FieldName, field->LCaption.isEmpty() ? source.FieldName : field->LCaption});
        }
        // A browse shown as a data list has its columns in the list, not in fields.
        if (page.columns.empty())
            if (const TDList* list = firstList(form))
                for (const TListColumn& column : list->Desc.Columns) {
                    // Columns computed by a function or taken from another table are left out,
                    // because the statement below reads this one table; a column that names no
                    // table counts as the group's.
                    const bool shown =
                        std::any_of(page.columns.begin(), page.columns.end(),
                                    [&](const TWebFormColumn& c) { return c.field == column.DataField; });
                    if (shown || !IsWebFieldName(column.DataField) || !column.Function.isEmpty()
                        || (!column.Table.isEmpty() && column.Table.compare(table, Qt::CaseInsensitive) != 0))
                        continue;
                    page.columns.push_back(
                        TWebFormColumn{column.DataField, column.Caption.isEmpty() ? column.DataField : column.Caption});
                }
    }
    ui::ProcessReleases();  // what the form let go of on this thread, which runs no event loop
    // The table's name is written into the statement below, so it has to be an identifier.
    // Otherwise, or without columns, the page has its title and no rows.
    if ((querySql.isEmpty() && !IsWebFieldName(table)) || page.columns.empty())
        return page;

    // The field comes from the request and is written into the statement as a name, so it must
    // equal one of the page's columns. Any other field counts as no search and all rows are shown.
    const bool searched = !window.text.isEmpty()
                          && std::any_of(page.columns.begin(), page.columns.end(),
                                         [&](const TWebFormColumn& c) { return c.field == window.field; });
    // One row past the window tells whether a next page follows.
    const int wanted = page.from + kWebPageRows + 1;
    QList<ServiceRow> rows;
    if (!querySql.isEmpty()) {
        // The application's own statement, run as it stands; the window is cut from its rows,
        // read only as far as the window (a search looks at most kWebPageMaxFrom rows).
        TZQuery query(&session);
        query.SQL = querySql;
        query.Activate(true);
        if (!query.IsOpen())
            throw Exception(QStringLiteral("The query of the form %1 could not be read").arg(formFile));
        // Counts the rows looked at, whether they match or not, so a search with few matches also
        // ends: for a first page after 100021 rows.
        int scanned = 0;
        for (query.First(); !query.Eof() && rows.size() < wanted && scanned < kWebPageMaxFrom + wanted;
             query.Next(), ++scanned) {
            const ServiceRow row = shownRow(query);
            if (!searched || row.value(window.field).contains(window.text, Qt::CaseInsensitive))
                rows << row;
        }
    } else {
        QStringList names;
        for (const TWebFormColumn& column : page.columns)
            names << u'[' + column.field + u']';
        // For a search in NAME on the first page this reads: SELECT TOP 21 [NAME], [CITY] FROM
        // [CUSTOMER] WHERE [NAME] LIKE :TITLE ORDER BY [NAME]. The names passed IsWebFieldName
        // above, so none can hold a bracket.
        QString sql = QStringLiteral("SELECT TOP %1 %2 FROM [%3]").arg(wanted).arg(names.join(u", "), table);
        QStringList values;
        if (searched) {
            sql += QStringLiteral(" WHERE [%1] LIKE :TITLE").arg(window.field);
            // The text travels as a parameter and never becomes part of the statement; the percent
            // signs let it match anywhere in the value.
            values << u'%' + window.text + u'%';
        }
        // Each page runs a query of its own, and without an order the database may return the rows
        // differently each time.
        sql += QStringLiteral(" ORDER BY ") + names.first();
        TZQuery query(&session);
        query.SQL = QStringList{sql};
        query.ParamValues = values;
        query.Activate(true);
        if (!query.IsOpen())
            throw Exception(QStringLiteral("The rows of %1 could not be read").arg(table));
        for (query.First(); !query.Eof(); query.Next())
            rows << shownRow(query);
    }
    // From 40, up to 61 rows are read: 0 to 39 are passed over, 40 to 59 are shown and the last
    // one only proves that more follow. A start past the end shows none.
    page.more = rows.size() == wanted;
    for (qsizetype r = page.from; r < rows.size() && r < page.from + kWebPageRows; ++r) {
        QStringList cells;
        for (const TWebFormColumn& column : page.columns)
            cells << rows[r].value(column.field);
        page.rows.push_back(cells);
    }
    return page;
}

}  // namespace zentra
