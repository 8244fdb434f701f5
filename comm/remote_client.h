#pragma once
// TROClient: the sending end of the remote method Send, and TROClientPool, the pool of
// clients every direct send takes one from. A call POSTs the encoded command to "/BIN" of
// the receiving instance, with the session token in a header, and returns the response
// body: the encoded reply, empty when none was wanted or given. A client keeps its
// connection for the next call to the same place, but only briefly: one idle for
// kClientIdleCloseMs is closed (by the pool, or before the next call), well before the
// server's own limit for kept connections, so a call never races the server's close and
// an idle client holds none of the server's connections for long.

#include "comm/comm_log.h"
#include "platform/base/exception.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

// Where a call goes.
struct TRemoteEndpoint {
    TRemoteEndpoint() = default;
    TRemoteEndpoint(QString host_, int port_, bool useTls_ = false, QString caCertificateFile_ = {})
        : host(std::move(host_)), port(port_), useTls(useTls_), caCertificateFile(std::move(caCertificateFile_))
    {}

    QString host;
    int port = 0;
    // HTTPS; the server's certificate is verified against `caCertificateFile` (PEM: its
    // issuer, or the server's own certificate, pinned) when given, else against the
    // system's trusted certificates, and must name `host`.
    bool useTls = false;
    QString caCertificateFile;

    bool operator==(const TRemoteEndpoint&) const = default;
};

// A call that got no usable answer: no connection, a time-out, a peer that closed early,
// a refusal by the receiver (the message carries its HTTP status and reason).
class ERemoteServiceError : public Exception {
public:
    using Exception::Exception;
};

// The time-out of a call when the caller gives none: FetchTimeout's default.
inline constexpr int kDefaultFetchTimeoutSeconds = 30;
// A reply beyond this is refused rather than held in memory.
inline constexpr qint64 kMaxReplyBytes = 64 * 1024 * 1024;
// A connection unused this long is closed rather than used again.
inline constexpr int kClientIdleCloseMs = 500;

class TROClient {
public:
    explicit TROClient(QString number);
    ~TROClient();
    TROClient(const TROClient&) = delete;
    TROClient& operator=(const TROClient&) = delete;

    // Its position in the pool, in decimal.
    const QString& Number() const { return m_number; }
    // The endpoint of the last call (an idle client is handed out again for the same one).
    TRemoteEndpoint LastEndpoint() const;
    // Closes its connection when it has been idle for kClientIdleCloseMs; only while no
    // call is running (the pool calls it for free clients).
    void CloseIfIdle();

    // One call of Send. The whole call, from connecting to the last byte of the reply,
    // ends within `timeoutSeconds` (kDefaultFetchTimeoutSeconds when not positive). Without
    // a reply wanted the receiver's answer is awaited the same way but its body dropped.
    // Raises ERemoteServiceError.
    QByteArray Call(const TRemoteEndpoint& endpoint, const QByteArray& request, bool replyWanted, int timeoutSeconds,
                    const QString& sessionToken = {});

private:
    struct Impl;
    QString m_number;
    std::unique_ptr<Impl> d;
};

class TROClientPool {
public:
    // The trace line written whenever every client is busy and the pool grows.
    static const QString kGrowthTrace;

    explicit TROClientPool(int initialCount = 50, TCommLog log = {});
    ~TROClientPool();
    TROClientPool(const TROClientPool&) = delete;
    TROClientPool& operator=(const TROClientPool&) = delete;

    // A client held by one caller; given back when the lease ends.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease() { Release(); }
        explicit operator bool() const { return m_client != nullptr; }
        TROClient* operator->() const { return m_client; }
        TROClient& operator*() const { return *m_client; }
        void Release();

    private:
        friend class TROClientPool;
        Lease(TROClientPool* pool, size_t index, TROClient* client) : m_pool(pool), m_index(index), m_client(client) {}
        TROClientPool* m_pool = nullptr;
        size_t m_index = 0;
        TROClient* m_client = nullptr;
    };

    // A free client, marked busy: one whose last call went to `endpoint` when there is
    // one, else the first free one. When all are busy the pool grows by one client
    // (numbered by its position) and the growth is traced; it never blocks or shrinks.
    Lease Acquire(const TRemoteEndpoint& endpoint = {});
    // Adds `count` idle clients, numbered on from the last.
    void AddClients(int count);
    int Count() const;
    int BusyCount() const;

private:
    struct Slot {
        std::unique_ptr<TROClient> client;
        bool busy = false;
    };
    void release(size_t index);

    TCommLog m_log;
    mutable std::mutex m_lock;
    // Slots never move once made: a lease keeps its index.
    std::vector<std::unique_ptr<Slot>> m_slots;
};

}  // namespace zentra
