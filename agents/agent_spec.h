#pragma once
// An agent the application object creates: kind (2 server, 1 terminal, 5 scheduler or
// planner), name, id, and whether its variables are stored in OV_STATUS.

#include <QString>

namespace zentra {

struct AgentSpec {
    int Kind = 0;
    QString Name;
    QString Id;
    bool Persistent = false;
};

}  // namespace zentra
