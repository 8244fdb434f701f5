#pragma once
// The script texts the cube reports write: the cube script a design generates (its lines
// with their exact indents: the query, the facts, one line per dimension and measure, the
// build), the command lines that open a cube report or one of its saved views, and the
// design's select clause with its text measures read as numbers.
//
// Every value from a design or a view (title, field, option text, file name) goes into
// the text as a literal of the script language, so no value can end its literal or start
// another statement. The SQL lines go in as they are: they are the query's own text. A
// design with parameters gets one line "call TSetParam(q, NAME, value)" each, after the
// query is found and before it runs; without any the script is the template exactly.

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra::cube {

struct DesignDimension {
    QString field, display, type, wrapTo;
};
struct DesignMeasure {
    QString field, display, calcType, format;
};
struct CubeDesign {
    QString title;
    QStringList sql;
    std::vector<DesignDimension> dimensions;
    std::vector<DesignMeasure> measures;
    // Values of the query's ":NAME" marks, bound by the script before the query runs.
    std::vector<std::pair<QString, QString>> parameters;
};

// The name of the cube report form the script finds its form by.
inline const QString kCubeFormName = QStringLiteral("PivotCubeForm");
inline const QString kViewMode = QStringLiteral("VIEW_MODE");

QStringList CubeScriptLines(const CubeDesign& design);

// The "@NAME" parameters of a designer's SQL (a letter or "_", then letters, digits and
// "_"), each once in the order met; an "@" inside a quoted literal is no parameter.
QStringList SqlParameters(const QString& sql);
// The SQL with each "@NAME" parameter written as the mark ":NAME" its value is bound to.
QString SqlWithMarks(const QString& sql);

// The select clause of a design's query with each measure over a text column read as a
// number, where the session's dialect is "MSACCESS" (as the embedded SQLite databases'
// is): the clause is cut at "," into trimmed items (up to the first empty one; a clause
// of more than 100 items is left alone), and for each such measure the first item that
// contains its field name is replaced in the clause by "IIF(<item> IS NULL, 0,
// VAL(<item>)) AS <field>", wherever that text stands (an item "<expression> AS <name>"
// read by its expression). Other dialects keep the clause.
QString NumericTextMeasures(const QString& select, const QStringList& textMeasureFields, const QString& dialect);

// call OpenMISReport("<file>")
QString OpenCubeReportCommand(const QString& reportFile);
// call OpenMISReport("<file>","VIEW_MODE","<title>")
QString OpenCubeViewCommand(const QString& reportFile, const QString& viewTitle);
// The action catalogue's description of a published view: "<cube name> : <title>".
QString CubeViewDescription(const QString& cubeName, const QString& viewTitle);

}  // namespace zentra::cube
