#pragma once
// The chart of accounts as a tree coded by level: a code is segments joined by the
// application's separator (LOG_CODE_SEPAR in schema G, OV_ERP_ACCOUNT_CODE_SEPAR in A), and
// the code without its last segment is the parent's. Storing an account derives its
// level, parent and flags and refuses a tree that does not hold together: a sub-account
// needs its parent, and a parent takes no rows of its own.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// The key of the parent account of a code, "0" when there is none. Raises when the
// application has no separator.
QString ParentAccountKey(PostingRun& run, const QString& code);

// 2004 on a chart record.
void AccountBeforePost(PostingRun& run, TSTable& account);
// 2005 on a chart record (schema G notes it among the touched accounts).
void AccountAfterPost(PostingRun& run, TSTable& account);

}  // namespace zentra::erp
