/*
 * Keeps commands for named targets in one vector of slots that Push fills and Collect empties,
 * both under m_lock and both scanning from the front. The payload alone tells whether a slot is in
 * use. Commands go in and come out as copies, and no reference to a slot leaves the class.
 */
#include "comm/outgoing_queue.h"

#include "comm/request_refusal_log.h"
#include "platform/base/codepage.h"

namespace zentra {

namespace {

// What waits for one client at most: a client that never collects (a request's sender who
// never polls) cannot make the host hold more for him.
constexpr qint64 kMaxBytesPerTarget = 16ll * 1024 * 1024;
constexpr int kMaxCommandsPerTarget = 2000;

}  // namespace

TOutgoingCommandQueue::TOutgoingCommandQueue(TCommLog log) : m_log(std::move(log)) {}

TCommand TOutgoingCommandQueue::copyParameters(const TCommand& command)
{
    // Only the parameters travel: the queued copy names no encoding and no application.
    TCommand copy;
    copy.payload = command.payload;
    copy.payloadLength = command.payloadLength;
    copy.count = command.count;
    // Parameters are numbered from 1, so index 0 stays unused: a count of 3 needs 4 entries.
    copy.starts.assign(size_t(command.count) + 1, 0);
    copy.lengths.assign(size_t(command.count) + 1, 0);
    // Stops at the source's capacity() too; entries beyond it keep the zeros assigned above.
    for (qint32 i = 1; i <= command.count && qsizetype(i) < command.capacity(); ++i) {
        copy.starts[size_t(i)] = command.starts[size_t(i)];
        copy.lengths[size_t(i)] = command.lengths[size_t(i)];
    }
    return copy;
}

void TOutgoingCommandQueue::Push(const QString& targetName, const TCommand& command)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Slot* free = nullptr;
        // The new command is counted from the start: with 2000 waiting the count reaches 2001 and
        // it is dropped, and the trace shows 2000.
        qint64 waitingBytes = command.payload.size();
        int waiting = 1;
        for (Slot& slot : m_slots) {
            if (slot.command.payload.isEmpty()) {
                if (!free)
                    free = &slot;
            } else if (slot.target.compare(targetName, Qt::CaseInsensitive) == 0) {
                waitingBytes += slot.command.payload.size();
                ++waiting;
            }
        }
        if (waitingBytes > kMaxBytesPerTarget || waiting > kMaxCommandsPerTarget) {
            LimitedRequestTrace(QStringLiteral("To Client : a command for %1 dropped: %2 commands wait for a client "
                                               "that does not collect them")
                                    .arg(ShownRequestText(targetName))
                                    .arg(waiting - 1),
                                m_log);
            return;
        }
        if (!free)
            free = &m_slots.emplace_back();
        free->target = targetName;
        free->command = copyParameters(command);
    }
    // Reads the caller's command, as the slot may already be collected or reused once the lock is
    // gone.
    m_log.trace(QStringLiteral("To Client : ") + cp1253::decode(command.payload.left(200)));
}

std::optional<TCommand> TOutgoingCommandQueue::Collect(const QString& targetName)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (Slot& slot : m_slots) {
        if (!slot.command.payload.isEmpty() && slot.target.compare(targetName, Qt::CaseInsensitive) == 0) {
            TCommand taken = copyParameters(slot.command);
            // Frees the slot, so it must come after the copy; the old target stays until Push
            // overwrites it.
            slot.command.payload.clear();
            return taken;
        }
    }
    return std::nullopt;
}

int TOutgoingCommandQueue::SlotCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Counts free slots too, so the number never falls.
    return int(m_slots.size());
}

}  // namespace zentra
