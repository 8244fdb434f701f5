#include "tests/comm/http_raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

namespace zentra::test {

RawHttpClient::RawHttpClient(int port)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Close();
}

RawHttpClient::~RawHttpClient()
{
    Close();
}

void RawHttpClient::Close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

bool RawHttpClient::Send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the test process.
        const ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

// False means either a timeout or the end, and of these the end alone sets m_eof. The timeout
// covers one wait, so callers that loop start it anew with each piece.
bool RawHttpClient::fill(int timeoutMs)
{
    if (m_eof || m_socket < 0)
        return false;
    pollfd p{m_socket, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char chunk[65536];
    const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
    if (n <= 0) {
        m_eof = true;
        return false;
    }
    m_buffer.append(chunk, std::size_t(n));
    return true;
}

std::string RawHttpClient::ReadUntilClosed(int timeoutMs)
{
    while (fill(timeoutMs)) {
    }
    std::string all;
    all.swap(m_buffer);
    return all;
}

std::string RawHttpClient::ReadReply(int timeoutMs)
{
    std::size_t headEnd;
    while ((headEnd = m_buffer.find("\r\n\r\n")) == std::string::npos)
        if (!fill(timeoutMs))
            return {};
    headEnd += 4;
    std::size_t length = 0;
    std::smatch match;
    const std::string head = m_buffer.substr(0, headEnd);
    // For "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello" headEnd is 38 and the reply 43
    // bytes. Without a length the reply ends with its head.
    if (std::regex_search(head, match, std::regex("\r\nContent-length: ([0-9]+)\r\n", std::regex::icase)))
        length = std::stoul(match[1]);
    while (m_buffer.size() < headEnd + length)
        if (!fill(timeoutMs))
            return {};
    std::string reply = m_buffer.substr(0, headEnd + length);
    m_buffer.erase(0, headEnd + length);
    return reply;
}

bool RawHttpClient::ClosedByPeer(int timeoutMs)
{
    // Bytes drained here stay in m_buffer, so a later read still returns them.
    while (fill(timeoutMs)) {
    }
    return m_eof;
}

std::string WithoutDate(const std::string& reply)
{
    static const std::regex date("\r\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} "
                                 "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                                 "[0-9]{2}:[0-9]{2}:[0-9]{2} GMT\r\n");
    return std::regex_replace(reply, date, "\r\nDate: *\r\n", std::regex_constants::format_first_only);
}

}  // namespace zentra::test
