#pragma once
// The default browse form and the default report form the MIS designer makes of its query
// ("Create Browser", "Create Report"): each a form file over the query "DATA" that the
// form's own code declares with the SQL's lines, saved as "_EXECUTEQUERY.FM" (the browse:
// its rows in a grid) or "_EXECUTEQUERY.RT" (the report: a title, a bold heading per
// field and a detail line of the fields) in the application's resource folder, and opened.
//
// The SQL's "@NAME" parameters become marks whose values the code binds with one
// "call TSetParam(q, NAME, value)" line each, every value a literal of the script
// language; nothing typed is written into the SQL text.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace zentra {

class FormRuntime;
class TZThread;

namespace cube {

struct DefaultFormQuery {
    QStringList sql;                                      // the SQL's lines as typed, "@NAME" parameters and all
    std::vector<std::pair<QString, QString>> parameters;  // name (no "@") and value
    QString caption;
    QStringList fields;  // the query's field names, in order
    QStringList titles;  // the columns' titles; a field without one is titled by its name
    // The fields that hold fractional numbers: shown right-aligned with two decimals.
    std::vector<bool> fractional;
};

inline const QString kGeneratedBrowseFile = QStringLiteral("_EXECUTEQUERY.FM");
inline const QString kGeneratedReportFile = QStringLiteral("_EXECUTEQUERY.RT");

// The code of the generated forms: the query declared (in the browse form when its panels
// start, in the report when the form starts), its parameters bound, the caption set.
QStringList BrowseFormScript(const DefaultFormQuery& query);
QStringList ReportFormScript(const DefaultFormQuery& query);

// Write the form file and, with `open`, open it on the session. Raise zentra::Exception
// when the file cannot be written or the query has no fields.
void GenerateBrowseForm(FormRuntime& runtime, TZThread& session, const DefaultFormQuery& query, bool open);
void GenerateReportForm(FormRuntime& runtime, TZThread& session, const DefaultFormQuery& query, bool open);

}  // namespace cube
}  // namespace zentra
