#pragma once
// The query-design file (".QD") of the MIS designer: a resource file of the script-holder
// kind that keeps a design whole: its title, the designed and the final SQL, four switches
// (graph, report, SQL mode, full schema), the dimensions and measures with their four
// texts each, the query builder's layout, and the names and published flags of the browse
// form, report form and cube report made from it.
//
// Records in the order written: 1 title; 2 designed SQL; 3 final SQL; 4 to 7 the switches
// (a byte each); 10 the count of dimensions, then per dimension 11 field, 12 display,
// 13 type, 14 wrap-to; 20 the count of measures, then per measure 21 field, 22 display,
// 23 calculation type, 24 format; 25 the layout; 26 to 28 the browse, report and cube
// report names; 29 to 31 their published flags. Short texts (all but 2, 3 and 25) keep at
// most 255 characters.

#include "cube/cube_script.h"

#include <QString>

#include <map>
#include <vector>

namespace zentra::cube {

struct QueryDesign {
    QString title;
    QString designedSql;  // the visual query's SQL; empty in SQL mode
    QString finalSql;     // the SQL that runs
    bool graph = false, report = true, sqlMode = false, fullSchema = false;
    std::vector<DesignDimension> dimensions;
    std::vector<DesignMeasure> measures;
    QString layout;
    QString browseName, reportName, cubeName;
    bool browsePublished = false, reportPublished = false, cubePublished = false;
    // The values given to the final SQL's "@NAME" parameters; not kept in the file.
    std::map<QString, QString> parameterValues;
};

// Writes the design whole; in SQL mode its designed SQL is written empty. Raises
// zentra::Exception when the file cannot be written.
void WriteQueryDesign(const QString& path, const QueryDesign& design);
// Reads the file into `design`, replacing its lists. Raises zentra::Exception for a
// missing, unreadable or cut file, and for a dimension or measure beyond the count the
// file announced; `design` then keeps what was read before.
void ReadQueryDesign(const QString& path, QueryDesign& design);

// The cube script's design: the title, the final SQL's lines with its "@NAME" parameters
// as marks bound to their values (empty when none was given), the dimensions and measures.
CubeDesign CubeDesignOf(const QueryDesign& design);

}  // namespace zentra::cube
