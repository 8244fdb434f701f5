#pragma once
// The server's storing of a drawn tree, the actions "organogram_save" (the organisation
// chart as positions in OV_POS) and "project_save" (a project as tasks in OV_STEP). Both
// take the user name, the sender's address, the root key ("0" or empty for a new tree),
// the layout file and the diagram text; insert, update and delete the nodes' rows, give
// new nodes their keys and codes, keep the drawing and a cleaned layout (the nodes not
// marked deleted, renumbered) on the root row, and answer "ok" and the root key.
//
// Everything a call writes is one transaction: a failure leaves the stored tree and its
// layout as they were, and the cleaned working file ("My Edits/_ini_<root>.ini") is
// written only once the rows are. Keys from the client are checked as integers and bound;
// a project's task keys must lie in that project, and the user must be one who may change
// it. The user is the request's, whatever the command names.

#include "agents/agent_execute.h"

namespace zentra::diagrams {

CommandReply OrganogramSaveEvent(TActionCall& call);
CommandReply ProjectSaveEvent(TActionCall& call);

}  // namespace zentra::diagrams
