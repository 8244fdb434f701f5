#pragma once
// The requests of the web pages' HTTP daemon and the head of its replies. A request is a
// line "METHOD TARGET [PROTOCOL]", then, when a protocol is given, header lines up to an
// empty one and a body of the declared length. The reply head is written byte for byte:
// the protocol, a blank and the status without a reason phrase; then (with a protocol)
// the handler's headers, "Content-length", "Connection: close" only when the connection
// closes, "Date" and "Server". A request without a protocol is answered by a status line
// that starts with the blank and carries no headers.
//
// The reader takes its lines and bytes from a source (a socket with time-outs, or a buffer
// in tests and the fuzz target) and holds every request to the limits below; a request
// that breaks one ends the connection without a reply.

#include <QDateTime>

#include <cstdint>
#include <string>
#include <vector>

namespace zentra {

struct THttpLimits {
    // A request line or a header line, CR LF excluded.
    int maxLineBytes = 8 * 1024;
    int maxHeaderLines = 64;
    // The body of a request (no page uses one but the login form).
    std::int64_t maxBodyBytes = 64 * 1024;
};

struct THttpRequest {
    std::string method;
    std::string target;
    std::string protocol;  // empty: an old-style request without headers
    std::vector<std::string> headers;
    std::int64_t contentLength = -1;
    bool close = false;  // the connection ends after the reply
    std::string body;

    // The value of the first header of that name (compared without regard to case),
    // blanks around it removed; empty when there is none.
    std::string Header(const std::string& name) const;
};

// Where the reader gets its bytes. Both calls answer false on an error, a time-out or the
// end of the stream.
class THttpByteSource {
public:
    virtual ~THttpByteSource() = default;
    // One line without its CR LF (a bare LF ends a line too). A line longer than
    // `maxBytes` is an error.
    virtual bool ReadLine(std::string& line, int maxBytes) = 0;
    virtual bool ReadBytes(std::string& bytes, std::int64_t count) = 0;
};

enum class THttpReadResult {
    Request,  // a whole request was read
    End,      // the peer ended the connection, or sent an empty or malformed request
    Refused,  // a line, the headers or the body broke a limit
};

// Reads the next request of a connection.
THttpReadResult ReadHttpRequest(THttpByteSource& source, const THttpLimits& limits, THttpRequest& request);

// Splits a request line: the method before the first blank, the target and the protocol
// as the next two blank-separated words. False when the method or the target is missing,
// or when a protocol is given that is not HTTP.
bool ParseRequestLine(const std::string& line, THttpRequest& request);

// The bytes before the reply body: status line and, with a protocol, the headers.
std::string FormatReplyHead(const THttpRequest& request, int status, const std::vector<std::string>& headers,
                            std::size_t bodySize, const QDateTime& now);

// The time as RFC 822 writes it, in GMT: "Sun, 13 Dec 2026 18:44:00 GMT".
std::string Rfc822Date(const QDateTime& time);

// Whether the target can name a page: no NUL or control byte, no "..", no encoded slash,
// backslash, dot or NUL, and it starts with "/".
bool IsAcceptableTarget(const std::string& target);

}  // namespace zentra
