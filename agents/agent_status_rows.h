#pragma once
// The rows of OV_STATUS (and its backup twin OV_STATUS2) that hold the variables of
// persistent agents, read and written through the session's dialect-aware query and its
// nested transactions. Every value reaches the database bound, never written into the
// statement.

#include "agents/agent.h"

namespace zentra {

class TZQueryAgentStatusStore final : public AgentStatusStore {
public:
    void Begin(TZThread& session) override;
    void Commit(TZThread& session) override;
    void Rollback(TZThread& session) override;
    // Raises when the database refuses the row or gives no key for it.
    QString Insert(TZThread& session, const QString& aname, const QString& avo, const QString& value) override;
    // Raises for an ID that is not a row key.
    void Update(TZThread& session, const QString& id, const QString& value) override;
    // Raises when the table cannot be read.
    QList<Row> Load(TZThread& session, const QString& aname, bool backup) override;
};

}  // namespace zentra
