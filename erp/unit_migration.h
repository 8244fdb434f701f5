#pragma once
// Units of measure of goods. `fixabc` brings schema G's master data into the platform
// tables the cost calculations read: the units (MONMET into OV_UNITMEAS, under their own
// keys), each mirrored goods item's main unit and code, a resource per such item with a
// valid cost, and every resource named after its kind. Run again it adds only what is
// missing and updates the rest. Every statement runs on the calling session's own
// connection, so the explicit unit keys and the identity read after a resource insert are
// that connection's.
// `GetUnitRelation` converts a quantity of a goods item between two of its units through
// the relation each unit has for that item.

#include <QString>

namespace zentra {
class TZThread;
}

namespace zentra::erp {

void FixAbc(TZThread& session);

// quantity × relation(to) / relation(from); raises "No Relation defined in UOM!" when
// either unit has no relation for the item. A unit is named by its key or its code.
double GetUnitRelation(TZThread& session, const QString& goods, const QString& fromUnit, const QString& toUnit,
                       double quantity);

}  // namespace zentra::erp
