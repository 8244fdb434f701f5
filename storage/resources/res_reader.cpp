#include "storage/resources/res_reader.h"

#include "platform/base/exception.h"
#include "storage/resources/res_stream.h"

namespace zentra {

namespace {

constexpr quint16 kFirstObjectTag = 10000;

// Depth of ReadResObject calls on this thread; a stream belongs to one thread.
thread_local int t_nesting = 0;

struct NestingGuard {
    NestingGuard()
    {
        if (t_nesting >= kMaxResNesting)
            throw EReadError(QStringLiteral("Stream read error: objects nested more than %1 deep").arg(kMaxResNesting));
        ++t_nesting;
    }
    ~NestingGuard() { --t_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

}  // namespace

void ReadResObject(TRes& res, const ResItemHandlers& handlers)
{
    NestingGuard guard;
    for (;;) {
        const quint16 tag = res.ReadWord();
        if (tag == 0)
            return;
        if (tag < kFirstObjectTag) {
            const qint32 size = res.ReadLongint();
            if (!handlers.record || !handlers.record(tag, size))
                SkipResRecord(res, size);
        } else if (!handlers.object || !handlers.object(tag)) {
            SkipResObject(res);
        }
    }
}

void SkipResRecord(TRes& res, qint32 size)
{
    const quint32 length = quint32(size);
    if (length <= 256 && res.Tracing()) {
        res.ReadString(size);  // the trace shows a short record skipped as the text it may be
        return;
    }
    const qint64 remaining = qMax<qint64>(0, res.Size() - res.Position());
    if (length > remaining)
        throw EReadError();
    res.SetPosition(res.Position() + length);
}

void SkipResObject(TRes& res)
{
    // A counter instead of recursion: hostile nesting costs no stack.
    qint64 open = 1;
    while (open > 0) {
        const quint16 tag = res.ReadWord();
        if (tag == 0)
            --open;
        else if (tag < kFirstObjectTag)
            SkipResRecord(res, res.ReadLongint());
        else
            ++open;
    }
}

}  // namespace zentra
