#pragma once
// Master data mirroring: the platform's own work (processes, documents, mail) refers to
// goods, partners and contacts through its OV_ tables, so an application keeping its
// master data in schema G's tables gets a mirror record there when it first stores a
// goods item, a partner or a person, and the master remembers its mirror's key. Partners
// that are own companies (marker 2) keep a company record in step, in either schema. A
// new goods item or partner without a code is coded by the time it is stored.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// 2004 and 2005 on a goods item.
void GoodsBeforePost(PostingRun& run, TSTable& goods);
void GoodsAfterPost(PostingRun& run, TSTable& goods);
// 2004 on a goods series: colour and size make its serial number.
void GoodsSeriesBeforePost(PostingRun& run, TSTable& series);
// 2004 and 2005 on a partner.
void PartnerBeforePost(PostingRun& run, TSTable& partner);
void PartnerAfterPost(PostingRun& run, TSTable& partner);
// 2004 on a schema G person.
void PersonBeforePost(PostingRun& run, TSTable& person);

}  // namespace zentra::erp
