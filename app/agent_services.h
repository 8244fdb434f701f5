#pragma once
// The server agent's service families and the terminal agent's actions, registered at
// start-up in one call: form data saves, the delivery of queued client messages, user
// messaging, the terminal agent's client side, the scheduler agent's run, the inbound SMS
// and response files, the publishing of agents' activities, the document store and the
// families registered with them.

namespace zentra {

class TDAppl;

void RegisterAgentServiceFamilies(TDAppl& appl);
void UnregisterAgentServiceFamilies();

}  // namespace zentra
