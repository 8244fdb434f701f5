#pragma once
// The outgoing command queue of an application on its hosting instance: commands waiting
// for a client to collect them with its next request ("get_client_messages"). Slots are
// never removed; an emptied slot is reused by the next queued command.

#include "comm/comm_log.h"
#include "comm/command.h"

#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace zentra {

class TOutgoingCommandQueue {
public:
    explicit TOutgoingCommandQueue(TCommLog log = {});

    // The queued path of SendCommand: stores a copy of the command's parameters for
    // `targetName` in the first free slot (or a new one) and traces "To Client : " with
    // the first 200 characters of the payload. The caller keeps its command. What waits
    // for one target is bounded (16 MB, 2000 commands): beyond, the command is dropped
    // with a trace line under the limit of refusals.
    void Push(const QString& targetName, const TCommand& command);

    // The first waiting command for `targetName` (compared without regard to case), which
    // leaves the queue; nothing when none waits.
    std::optional<TCommand> Collect(const QString& targetName);

    int SlotCount() const;

private:
    struct Slot {
        QString target;
        TCommand command;  // an empty payload marks the slot free
    };
    static TCommand copyParameters(const TCommand& command);

    TCommLog m_log;
    mutable std::mutex m_lock;
    std::vector<Slot> m_slots;
};

}  // namespace zentra
