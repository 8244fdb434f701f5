// The web daemon's request reader on arbitrary bytes, read as one connection's stream:
// every request it yields keeps to the limits (header count and length, body length as
// declared) and has a method and a target, and its reply head can be written.

#include "comm/http_request.h"

#include <cstdint>
#include <cstdlib>

using namespace zentra;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Holds the whole input in memory. Both readers advance the one cursor m_at, so a body starts
// right after its header lines and the next request right after that body.
class BufferSource : public THttpByteSource {
public:
    BufferSource(const char* data, std::size_t size) : m_bytes(data, size) {}
    bool ReadLine(std::string& line, int maxBytes) override
    {
        const std::size_t end = m_bytes.find('\n', m_at);
        // The extra byte leaves room for a carriage return: with maxBytes 256, up to 257 bytes may
        // precede the newline. A line without one may also be 257 long, hence the same + 1 in the
        // header check below. A last line with no newline is refused and m_at stays put.
        if (end == std::string::npos || end - m_at > std::size_t(maxBytes) + 1)
            return false;
        line.assign(m_bytes, m_at, end - m_at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_at = end + 1;
        return true;
    }
    bool ReadBytes(std::string& bytes, std::int64_t count) override
    {
        if (std::int64_t(m_bytes.size() - m_at) < count)
            return false;
        bytes.assign(m_bytes, m_at, std::size_t(count));
        m_at += std::size_t(count);
        return true;
    }

private:
    std::string m_bytes;
    std::size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    THttpLimits limits;
    limits.maxLineBytes = 256;
    limits.maxHeaderLines = 8;
    limits.maxBodyBytes = 512;
    BufferSource source(reinterpret_cast<const char*>(data), size);
    THttpRequest request;
    // The same request object is refilled each round, so headers or a close flag left over from an
    // earlier request would trip the checks for one without a protocol.
    while (ReadHttpRequest(source, limits, request) == THttpReadResult::Request) {
        check(!request.method.empty() && !request.target.empty());
        check(request.protocol.empty() || request.protocol.rfind("HTTP/", 0) == 0);
        check(int(request.headers.size()) <= limits.maxHeaderLines);
        for (const std::string& header : request.headers)
            check(!header.empty() && int(header.size()) <= limits.maxLineBytes + 1);
        check(request.contentLength <= limits.maxBodyBytes);
        // A zero or negative contentLength must come with an empty body.
        check(std::int64_t(request.body.size()) == (request.contentLength > 0 ? request.contentLength : 0));
        if (request.protocol.empty())
            check(request.headers.empty() && !request.close);
        const std::string head =
            FormatReplyHead(request, 200, {"Content-type: Text/Html"}, 3, QDateTime::currentDateTimeUtc());
        // With rfind, position 0 makes this a prefix test; an empty protocol expects a head
        // starting with " 200".
        check(head.rfind(request.protocol + " 200\r\n", 0) == 0);
        check(request.close == (head.find("\r\nConnection: close\r\n") != std::string::npos));
        IsAcceptableTarget(request.target);
    }
    return 0;
}
