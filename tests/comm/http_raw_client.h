#pragma once
// A raw TCP client for the web daemon's tests: it sends exact bytes and reads back exact
// bytes, so that what the daemon writes is seen as a browser would get it.

#include <string>

namespace zentra::test {

class RawHttpClient {
public:
    explicit RawHttpClient(int port);
    ~RawHttpClient();
    RawHttpClient(const RawHttpClient&) = delete;
    RawHttpClient& operator=(const RawHttpClient&) = delete;

    bool Connected() const { return m_socket >= 0; }
    bool Send(const std::string& bytes);
    // Everything until the peer closes or `timeoutMs` passes without a byte.
    std::string ReadUntilClosed(int timeoutMs = 3000);
    // One reply: the head up to the empty line and as many body bytes as its
    // "Content-Length" says (in any case); empty when the connection ends first.
    std::string ReadReply(int timeoutMs = 3000);
    // Whether the peer has closed the connection (waits up to `timeoutMs` for it).
    bool ClosedByPeer(int timeoutMs = 3000);
    void Close();

private:
    bool fill(int timeoutMs);
    int m_socket = -1;
    std::string m_buffer;
    bool m_eof = false;
};

// The reply with its "Date" header's value replaced by "*", once the value has the form
// "Sun, 13 Dec 2026 18:44:00 GMT"; a malformed date is left as it was.
std::string WithoutDate(const std::string& reply);

}  // namespace zentra::test
