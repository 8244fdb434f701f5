#pragma once
// Publishing to the application's action catalogue (OV_ACTMAP): an entry is found by its
// description and added or updated with the command it runs. The catalogue feeds every
// user's menus and tool bars, so the server takes a publication from developers and
// administrators only ("publish_to_action_map"); the values are bound, never spliced into
// the statements.

#include <QString>

namespace zentra {

class TZThread;

// The command an agent is started by from the catalogue.
QString AgentStartCommand(const QString& agentName);

// Sends the entry to the server; the server's reason when it refused, empty when the
// entry is stored.
QString PublishToActionMap(TZThread& session, const QString& description, const QString& command);

// The server's side of "publish_to_action_map".
void RegisterActionCatalogueActions();

}  // namespace zentra
