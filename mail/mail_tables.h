#pragma once
// The mail manager's tables, as data-definition texts of the Access flavour that every
// provider runs (the same form as the process tables, workflow/workflow_tables.h): the
// accounts and their mailboxes, the mails with their addresses, the known addresses and
// their contacts' ties, the campaign queue and the campaigns, and the bounce types.

#include "workflow/workflow_tables.h"

#include <span>

namespace zentra {

std::span<const WorkflowTable> MailTables();

}  // namespace zentra
