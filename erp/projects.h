#pragma once
// Schema G's projects: the project line of an event of a project kind (20 registration,
// 21 award, 22 execution) moves its project through its states and keeps one ledger row
// of the project, the latest line's.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// 2004 on a project: a project without a code is coded by the time it is stored.
void ProjectBeforePost(PostingRun& run, TSTable& project);
// 2004, 2005 and 2003 on a project line.
void ProjectLineBeforePost(PostingRun& run, TSTable& line);
void ProjectLineAfterPost(PostingRun& run, TSTable& line);
void ProjectLineBeforeDelete(PostingRun& run, TSTable& line);

}  // namespace zentra::erp
