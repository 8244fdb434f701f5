#pragma once
// Publishing to the application's action catalogue (OV_ACTMAP): an entry is found by its
// description and added, updated or removed with the command it runs. The catalogue feeds every
// user's menus and tool bars, so the server takes a publication from developers and
// administrators only ("publish_to_action_map"); the values are bound, never spliced into
// the statements.

#include <QString>

namespace zentra {

class TZThread;

// The command an agent is started by from the catalogue.
QString AgentStartCommand(const QString& agentName);

// Sends the entry to the server; the server's reason when it refused, empty when the
// entry is stored. With `linkPositions` the entry is also offered, marked new, to every
// position the session's user holds (OV_POS_ACTMAP), once more at each publication.
QString PublishToActionMap(TZThread& session, const QString& description, const QString& command,
                           bool linkPositions = false);
// Removes the entry of that description and its links to positions; nothing when there is
// none. The server's reason when it refused, else empty.
QString DeleteFromActionMap(TZThread& session, const QString& description);

// The server's side of "publish_to_action_map" and "delete_from_action_map".
void RegisterActionCatalogueActions();

}  // namespace zentra
