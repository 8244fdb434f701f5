/*
 * Turns the bytes of a THttpByteSource into a THttpRequest and writes the text that goes before a
 * reply body. ReadHttpRequest takes the request line, the header lines and the body in that order
 * and leaves at the first failure, so a request is complete only with the result Request. Its
 * protocol and close fields then decide in FormatReplyHead which lines the reply gets. The
 * functions keep no state between calls.
 */
#include "comm/http_request.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cctype>

namespace zentra {

namespace {

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The word of `line` that starts at `from` (blanks before it skipped) and where it ends.
std::string nextWord(const std::string& line, std::size_t& from)
{
    while (from < line.size() && line[from] == ' ')
        ++from;
    // Without a further blank, find gives npos, and the minimum makes the word run to the end of
    // the line.
    const std::size_t end = std::min(line.find(' ', from), line.size());
    std::string word = line.substr(from, end - from);
    from = end;
    return word;
}

// The declared length: the text after the line's first blank, -1 when it is no number.
std::int64_t contentLength(const std::string& line)
{
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return -1;
    std::string digits = line.substr(blank + 1);
    while (!digits.empty() && digits.back() == ' ')
        digits.pop_back();
    // Eighteen digits always fit 64 bits, so stoll below cannot overflow and throw; a sign fails
    // the digit test.
    if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return -1;
    return std::stoll(digits);
}

}  // namespace

std::string THttpRequest::Header(const std::string& name) const
{
    const std::string wanted = upper(name) + ':';
    for (const std::string& line : headers) {
        if (upper(line.substr(0, wanted.size())) != wanted)
            continue;
        std::string value = line.substr(wanted.size());
        const std::size_t first = value.find_first_not_of(' ');
        if (first == std::string::npos)
            return {};
        value.erase(0, first);
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        return value;
    }
    return {};
}

bool ParseRequestLine(const std::string& line, THttpRequest& request)
{
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0 || blank + 1 >= line.size())
        return false;
    request.method = line.substr(0, blank);
    std::size_t at = blank + 1;
    request.target = nextWord(line, at);
    // Two blanks after the method and nothing more pass the check above but leave no word here.
    if (request.target.empty())
        return false;
    request.protocol = nextWord(line, at);
    return request.protocol.empty() || startsWith(request.protocol, "HTTP/");
}

THttpReadResult ReadHttpRequest(THttpByteSource& source, const THttpLimits& limits, THttpRequest& request)
{
    // Headers are appended below, and without a protocol close is not assigned, so a reused object
    // must start fresh.
    request = THttpRequest{};
    std::string line;
    if (!source.ReadLine(line, limits.maxLineBytes) || line.empty())
        return THttpReadResult::End;
    if (!ParseRequestLine(line, request))
        return THttpReadResult::End;
    if (!request.protocol.empty()) {
        // HTTP/1.0 closes after the reply; no header line below sets close back to false.
        request.close = !startsWith(request.protocol, "HTTP/1.1");
        for (;;) {
            if (!source.ReadLine(line, limits.maxLineBytes))
                return THttpReadResult::End;
            if (line.empty())
                break;
            // Tested before storing: with the default of 64, the 64th line is kept and the 65th
            // refused, while the closing empty line is not counted.
            if (int(request.headers.size()) >= limits.maxHeaderLines)
                return THttpReadResult::Refused;
            const std::string head = upper(line.substr(0, 17));
            if (startsWith(head, "CONTENT-LENGTH:"))
                request.contentLength = contentLength(line);
            else if (startsWith(head, "CONNECTION: CLOSE"))
                request.close = true;
            request.headers.push_back(std::move(line));
            line.clear();
        }
    }
    // Stands before the read, so an oversized body is refused without taking a byte of it; -1 and
    // 0 pass and read nothing.
    if (request.contentLength > limits.maxBodyBytes)
        return THttpReadResult::Refused;
    if (request.contentLength > 0 && !source.ReadBytes(request.body, request.contentLength))
        return THttpReadResult::End;
    return THttpReadResult::Request;
}

std::string Rfc822Date(const QDateTime& time)
{
    // The C locale keeps day and month names English on every machine, and toUTC makes the fixed
    // GMT true.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString();
}

std::string FormatReplyHead(const THttpRequest& request, int status, const std::vector<std::string>& headers,
                            std::size_t bodySize, const QDateTime& now)
{
    std::string head = request.protocol + ' ' + std::to_string(status) + "\r\n";
    if (request.protocol.empty())
        return head;
    // Each entry is one line without its CR LF; an empty one would end the head early.
    for (const std::string& line : headers)
        head += line + "\r\n";
    head += "Content-length: " + std::to_string(bodySize) + "\r\n";
    if (request.close)
        head += "Connection: close\r\n";
    head += "Date: " + Rfc822Date(now) + "\r\n";
    head += "Server: zentra/VEL server\r\n\r\n";
    return head;
}

bool IsAcceptableTarget(const std::string& target)
{
    if (target.empty() || target[0] != '/')
        return false;
    // Unsigned, so that bytes from 0x80 up do not count as below 0x20.
    if (std::any_of(target.begin(), target.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return false;
    if (target.find("..") != std::string::npos || target.find('\\') != std::string::npos)
        return false;
    // Hex digits may come in either case, so "%2f" and "%2F" are both caught; the query part is
    // searched as well.
    const std::string upperTarget = upper(target);
    for (const char* encoded : {"%2F", "%5C", "%2E", "%00"})
        if (upperTarget.find(encoded) != std::string::npos)
            return false;
    return true;
}

}  // namespace zentra
