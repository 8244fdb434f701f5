#pragma once
// Units of measure of goods. `fixabc` brings schema G's master data into the platform
// tables the cost calculations read: the units (MONMET into OV_UNITMEAS, under their own
// keys), each mirrored goods item's main unit and code, a resource per such item with a
// valid cost, and every resource named after its kind. Run again it adds only what is
// missing and updates the rest. Every statement runs on the calling session's own
// connection, so the explicit unit keys and the identity read after a resource insert are
// that connection's.
// `GetUnitRelation` converts a quantity of a goods item between two of its units through
// the relation each unit has for that item; work without a goods item (a job type's
// hours) converts through the relations kept without one.

#include <QString>

namespace zentra {
class TZThread;
}

namespace zentra::erp {

void FixAbc(TZThread& session);

// The relation of one unit of the item (without an item: of no item); 0 when it has none.
double GoodsUnitRelation(TZThread& session, const QString& goods, const QString& unit);

// quantity × relation(to) / relation(from), the quantity itself when both name one unit;
// raises "No Relation defined in UOM!" when
// either unit has no relation for the item. A unit is named by its key or its code.
double GetUnitRelation(TZThread& session, const QString& goods, const QString& fromUnit, const QString& toUnit,
                       double quantity);

}  // namespace zentra::erp
