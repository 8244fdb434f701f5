#pragma once
// The chart of accounts as a tree coded by level: a code is segments joined by the
// application's separator (LOG_CODE_SEPAR in schema G, OV_ERP_ACCOUNT_CODE_SEPAR in A), and
// the code without its last segment is the parent's. Storing an account derives its
// level, parent and flags and refuses a tree that does not hold together: a sub-account
// needs its parent, and a parent takes no rows of its own. An account that stands for a
// partner (partner flag 1) keeps that partner's code, name and details in step with its
// own, and the two are linked both ways.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// The key of the parent account of a code, "0" when there is none. Raises when the
// application has no separator.
QString ParentAccountKey(PostingRun& run, const QString& code);

// 2004 on a chart record: level, parent, flags, company, and its partner made or updated.
void AccountBeforePost(PostingRun& run, TSTable& account);
// 2005 on a chart record: schema G notes it among the touched accounts; the partner whose
// code is the account's is linked back to it.
void AccountAfterPost(PostingRun& run, TSTable& account);

}  // namespace zentra::erp
