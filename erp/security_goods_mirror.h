#pragma once
// Schema A keeps, for every stored security not handed on, an item of its own in the
// goods table (found again by its OV_SECUR column), so a security can be listed and moved
// like an itemized good. A transferred security (status 4) and a delete write nothing.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// 2005 on OV_SECUR.
void MirrorSecurityAsGood(PostingRun& run, TSTable& security);

}  // namespace zentra::erp
