/*
 * Keeps saved cube views in a table where form name and title together find a view, and registers
 * commands in the action map. Reading and saving both start from openView, and an empty result
 * means that the view does not exist yet. SaveView then adds a row or reuses the one found, and
 * StoreSavedView fills in the payload and posts it.
 */
#include "cube/cube_saved_views.h"

#include "platform/base/exception.h"
#include "platform/db/dataset.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"

namespace zentra::cube {

namespace {

// Turns a missing column into an exception that names it, so callers can use the reference without
// a check.
db::Field& fieldOf(db::Dataset& rows, const char* name)
{
    db::Field* field = rows.findField(QString::fromLatin1(name));
    if (!field)
        throw Exception(QStringLiteral("The saved views' table has no column %1").arg(QString::fromLatin1(name)));
    return *field;
}

void openView(TZQuery& query, const QString& formName, const QString& title)
{
    query.SQL = {QStringLiteral("SELECT * FROM OV_FORM_BR_SQL WHERE FRMNAME = :FRMNAME AND FTITLE = :FTITLE")};
    // The values follow the order of the marks in the statement: form name, then title.
    query.ParamValues = {formName, title};
    query.Activate(true);
}

}  // namespace

QStringList SavedViewTitles(TZThread& session, const QString& formName)
{
    QStringList titles;
    for (const ServiceRow& row : QueryRows(
             &session, QStringLiteral("SELECT FTITLE FROM OV_FORM_BR_SQL WHERE FRMNAME = :FRMNAME ORDER BY FTITLE"),
             {formName}))
        titles << row.value(QStringLiteral("FTITLE"));
    return titles;
}

std::optional<SavedViewPayload> ReadSavedView(TZThread& session, const QString& formName, const QString& title)
{
    TZQuery query(&session);
    openView(query, formName, title);
    if (query.eof())
        return std::nullopt;
    SavedViewPayload view;
    view.map = fieldOf(query, "FBLOB").asBytes();
    const db::Field& size = fieldOf(query, "FSIZE");
    // FSIZE cuts off bytes the column returns beyond the stored map: with FSIZE 400 and 512 bytes
    // read, the first 400 remain. A null, negative or larger size leaves the bytes as they are.
    if (!size.isNull() && size.asInteger() >= 0 && size.asInteger() < view.map.size())
        view.map.truncate(qsizetype(size.asInteger()));
    view.settings = fieldOf(query, "FCODE").asString().toLatin1();
    return view;
}

// Expects `row` to stand on the record to fill. SaveView also calls it straight after append(), so
// the key fields set there have to survive edit().
void StoreSavedView(db::Dataset& row, const SavedViewPayload& view)
{
    row.edit();
    // The INI text holds key names and digits only.
    fieldOf(row, "FCODE").setAsString(QString::fromLatin1(view.settings));
    fieldOf(row, "FBLOB").setValue(view.map);
    fieldOf(row, "FSIZE").setAsInteger(view.map.size());
    row.post();
}

void SaveView(TZThread& session, const QString& formName, const QString& title, const SavedViewPayload& view)
{
    TZQuery query(&session);
    openView(query, formName, title);
    // Only a new row gets its form name and title; an existing one was found by them.
    if (query.eof()) {
        query.append();
        fieldOf(query, "FRMNAME").setAsString(formName);
        fieldOf(query, "FTITLE").setAsString(title);
    }
    StoreSavedView(query, view);
}

// The description identifies an entry: publishing it again with another command updates the row
// instead of adding a second one. The key column bears the same name as its table.
void PublishToActionMap(TZThread& session, const QString& description, const QString& command)
{
    const QString key =
        QueryValue(&session, QStringLiteral("SELECT OV_ACTMAP FROM OV_ACTMAP WHERE ADESCR = :ADESCR"), {description});
    if (key.isEmpty())
        ExecuteStatement(
            &session,
            QStringLiteral("INSERT INTO OV_ACTMAP (ACODE, ADESCR, ACOMMAND, ACOMMAND1, AATTENTION, SYSTEM_FLAG) "
                           "VALUES ('', :ADESCR, :ACOMMAND, '', '0', '0')"),
            {description, command});
    else
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_ACTMAP SET ACOMMAND = :ACOMMAND WHERE OV_ACTMAP = :KEY"),
                         {command, key});
}

}  // namespace zentra::cube
