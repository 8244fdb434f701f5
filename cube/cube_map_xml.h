#pragma once
// The map of a saved cube view as an XML document: the declaration (version 1.0, encoding
// UTF-16), then the root element "PivotMap." that holds where each dimension stands, how
// deep each side is open, the filters, the measures shown and the totals. The document is
// written in UTF-16 (little-endian, with its byte order mark) as its declaration says.
//
// Dimensions and measures are named by their fields (a measure also by its display name,
// since one field may feed several measures), so a view still applies after the report's
// script adds or reorders them; a name the cube no longer has is passed over.
//
//   <PivotMap.>
//     <Rows levels="-1"><Dimension field="COUNTRY"/></Rows>
//     <Columns levels="1"><Dimension field="ODATE"/></Columns>
//     <Filters><Dimension field="KIND" item="Retail"/></Filters>
//     <Measures><Measure field="TOTAL" display="Sales"/></Measures>
//     <Totals show="1"/>
//   </PivotMap.>

#include "cube/cube_grid.h"

#include <QByteArray>

namespace zentra::cube {

inline const char* const kPivotMapRoot = "PivotMap.";

QByteArray WriteMapXml(const Cube& cube, const CubeMap& map);
// Raises zentra::Exception for bytes that are not such a document.
CubeMap ReadMapXml(const Cube& cube, const QByteArray& xml);

}  // namespace zentra::cube
