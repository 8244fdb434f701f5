#pragma once
// The default forms: a table of the dictionary or a SELECT becomes a working screen
// without design work. Three generators write form files through the form runtime's own
// writer into the application's resource folder:
// - a browse form (its rows in a grid over the query "DATA" that its code declares),
// - a record form (one data-entry field per column of a table, on record line 1),
// - a report form (a title, a bold heading per field and a detail line of the fields).
// The SQL executor, the MIS designer, the database manager, the new-form commands and the
// built-in "CreateEditForm" all make their forms here.
//
// The code a generator writes is compiled by the script engine before the file is
// written: a form whose code the engine refuses is never saved. Table and field names go
// into the SQL bracketed, the form the query layer rewrites for each dialect, so names
// that are reserved words or hold blanks stay one name; a table the schema does not know
// is refused. Every value from outside the SQL (caption, file names, parameter values) is
// written as a literal of the script language, so no value can end its literal.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace zentra {

class FormRuntime;
class TSTable;
class TZThread;

namespace reports {

struct DefaultFormQuery {
    QString table;         // a table of the session's schema, or empty for a bare SELECT
    QString formFile;      // the file to write; empty: named after the table, else the fallback
    QString editFormFile;  // browse: the record form a double click on a row opens
    QStringList sql;       // the SQL's lines ("@NAME" parameters allowed); empty: every row of the table
    std::vector<std::pair<QString, QString>> parameters;  // name (no "@") and value
    QString caption;                                      // empty: the table's name
    QStringList titles;                                   // column titles; a missing one is the field's name
    bool prepare = true;                                  // the browse code prepares its query
    bool recordProcedures = false;                        // browse: "my_new_record" and "my_del_record" for the table
    bool useTableQuery = false;  // report: the report reads the table itself, not the code's query
    // The query's field names, in order, and which of them hold fractional numbers; found by
    // opening the query on the session when empty.
    QStringList fields;
    std::vector<bool> fractional;
    std::vector<int> displayWidths;  // each field's display width in characters (missing: found by its type)
};

// A field's display width in characters, by its type code (the data-access framework's) and
// declared size: a text its size, numbers, dates and times the width of their usual text.
int DisplayWidth(int typeCode, int size);

// What the report wizard built: the resource name, the title, the SELECT (as sorted), and
// per displayed field its name, caption and display width.
struct WizardReport {
    QString name, title;
    QStringList sql;
    QStringList fields, captions;
    std::vector<int> displayWidths;
};

// The wizard's report form: a red title in a 100-pixel report header, a bold 14-point
// caption per field in a 150-pixel page header and the fields' values in a 30-pixel detail
// band, each cell as wide as its field's display width; the code declares the wizard's
// SELECT as "DATA". Written under the wizard's name and opened with `open`; answers the name.
QString GenerateWizardReport(FormRuntime& runtime, TZThread& session, const WizardReport& report, bool open);

inline const QString kGeneratedBrowseFile = QStringLiteral("_EXECUTEQUERY.FM");
inline const QString kGeneratedReportFile = QStringLiteral("_EXECUTEQUERY.RT");

// The generated code (the names are taken as the schema spells them).
QStringList BrowseFormScript(const DefaultFormQuery& query, const TSTable* table);
QStringList ReportFormScript(const DefaultFormQuery& query);

// The table as the schema knows it; raises zentra::Exception naming it when unknown.
const TSTable& SchemaTable(TZThread& session, const QString& name);

// Each writes its file and returns its name ("" when nothing was written), opening it on
// the session with `open`. Raise zentra::Exception when the table is unknown, the query
// gives no fields, the code does not compile or the file cannot be written.
QString GenerateBrowseForm(FormRuntime& runtime, TZThread& session, const DefaultFormQuery& query, bool open);
QString GenerateReportForm(FormRuntime& runtime, TZThread& session, const DefaultFormQuery& query, bool open);
// The record form of a table: opens in append mode on "WORK.<table>", one field a column
// (the key left to the database when it numbers its rows). Named "<table>_E.FM" without
// a file name.
QString CreateEditForm(FormRuntime& runtime, TZThread& session, const QString& table, const QString& formFile);

// The name of a form file that stays inside the resource folder: a plain file name with
// the extension ("FM" or "RT") added when missing; empty when the name is not plain.
QString GeneratedFileName(const QString& name, const QString& extension);

}  // namespace reports
}  // namespace zentra
