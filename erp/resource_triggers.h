#pragma once
// The resource rows scheduling and costing plan with: one OV_RESOURCE row per activity,
// user, job type, goods item, position, asset and piece of equipment, found by the owning
// table's name (RTYPE) and record key (RECID), and for every user a resource group of its
// own that holds the user's resource at 100 %. Made when the owner is saved; some kinds
// keep their title in step with the owner's.

#include <QString>

namespace zentra {
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

// The resource of (`ownerTable`, `ownerKey`) named `kind` ("Associate", "Asset", ...),
// made when missing, retitled when `retitle`; its key.
QString StoreResource(const QString& ownerTable, const QString& ownerKey, const QString& kind, const QString& title,
                      bool retitle, TZThread& session);

// 3013 of OV_ACTIVITY, OV_USER, OV_JOB_TYPE, OV_GOOD and OV_POS: the record's resource (and
// a user's own group).
void ResourceOfRecord(TSTable& table, TZThread& session);

}  // namespace zentra::erp
