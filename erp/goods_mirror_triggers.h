#pragma once
// Assets, pieces of equipment and contracts are listed as goods too: each has one mirror
// row in OV_GOOD that points back to it (and a piece of equipment one in OV_ASSET), made on
// its first save and refreshed on every later one, placed in the goods tree under the
// owner's parent goods; assets and equipment also have a resource row. The goods type of
// the owner is set before it is stored.

namespace zentra {
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

// 2004 of OV_EQUIPMENT: its serial number is its code.
void EquipmentSerialNumber(TSTable& equipment, TZThread& session);

// 3013 of OV_ASSET, OV_EQUIPMENT and OV_CONTRACT.
void AssetMirrors(TSTable& asset, TZThread& session);
void EquipmentMirrors(TSTable& equipment, TZThread& session);
void ContractMirror(TSTable& contract, TZThread& session);

}  // namespace zentra::erp
