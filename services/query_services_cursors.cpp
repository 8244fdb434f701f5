#include "services/query_services_cursors.h"

#include "platform/base/codepage.h"

#include <algorithm>
#include <charconv>

namespace zentra {

void QueryResultTexts::AddValue(const QString& text)
{
    const qsizetype at = bytes.size();
    cp1253::encodeAppend(bytes, text);
    lengths.push_back(qint32(bytes.size() - at));
}

namespace {

// UTF-8 as the code page holds it, character by character as encodeAppend does: false,
// with nothing written, for bytes whose decoding is not plain (invalid or overlong
// sequences, surrogates), which the text's own decoding then settles.
bool appendUtf8AsCodePage(QByteArray& out, std::string_view utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    const qsizetype at = out.size();
    out.resize(at + qsizetype(n));
    char* dst = out.data() + at;
    size_t written = 0;
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            dst[written++] = char(b);
            ++i;
            continue;
        }
        char32_t ch = 0;
        size_t length = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            ch = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            ch = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            ch = b & 0x07u;
        }
        if (length == 0 || i + length > n) {
            out.truncate(at);
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0u) != 0x80u) {
                out.truncate(at);
                return false;
            }
            ch = (ch << 6) | (p[i + k] & 0x3Fu);
        }
        const bool overlong = (length == 3 && ch < 0x800) || (length == 4 && ch < 0x10000);
        if (overlong || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
            out.truncate(at);
            return false;
        }
        // A character beyond the 16-bit range is one outside the code page: one "?".
        dst[written++] = ch > 0xFFFF ? '?' : cp1253::encodeChar(char16_t(ch));
        i += length;
    }
    out.truncate(at + qsizetype(written));
    return true;
}

}  // namespace

void QueryResultTexts::AddUtf8(std::string_view utf8)
{
    const qsizetype at = bytes.size();
    if (!appendUtf8AsCodePage(bytes, utf8))
        cp1253::encodeAppend(bytes, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    lengths.push_back(qint32(bytes.size() - at));
}

void QueryResultTexts::AddInteger(qint64 value)
{
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    const qsizetype length = error == std::errc() ? qsizetype(end - digits) : 0;
    bytes.append(digits, length);
    lengths.push_back(qint32(length));
}

QueryCursors::QueryCursors(Limits limits) : m_limits(limits), m_clock([] { return Clock::now(); }) {}

void QueryCursors::SetClock(std::function<Clock::time_point()> clock)
{
    std::lock_guard guard(m_lock);
    m_clock = std::move(clock);
}

int QueryCursors::Count() const
{
    std::lock_guard guard(m_lock);
    return int(m_cursors.size());
}

void QueryCursors::dropIdle(Clock::time_point now)
{
    std::erase_if(m_cursors, [&](const Cursor& c) { return now - c.used >= m_limits.idle; });
}

std::shared_ptr<const KeptResult> QueryCursors::Continue(const QString& session, const QString& statement, int firstRow,
                                                         int pageSize)
{
    std::lock_guard guard(m_lock);
    const Clock::time_point now = m_clock();
    dropIdle(now);
    for (Cursor& c : m_cursors) {
        if (c.session != session || c.statement != statement)
            continue;
        if (firstRow != c.lastSent + 1 || firstRow > c.result->rowCount)
            return nullptr;
        c.lastSent =
            int(std::min<std::int64_t>(std::int64_t(firstRow) + std::max(pageSize, 0) - 1, c.result->rowCount));
        c.used = now;
        return c.result;
    }
    return nullptr;
}

bool QueryCursors::WouldKeep(std::int64_t values) const
{
    // A result may take at most half of what all cursors may hold, so that one client
    // cannot push every other cursor out at once.
    return values <= m_limits.valuesInAll / 2;
}

void QueryCursors::DropEnded(const std::function<bool(const QString& token)>& ended)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_cursors, [&](const Cursor& c) { return !c.token.isEmpty() && ended(c.token); });
}

void QueryCursors::Keep(const QString& session, const QString& statement, std::shared_ptr<const KeptResult> result,
                        int lastSent, const QString& token)
{
    if (!result || !WouldKeep(result->values))
        return;
    std::lock_guard guard(m_lock);
    const Clock::time_point now = m_clock();
    dropIdle(now);
    std::erase_if(m_cursors, [&](const Cursor& c) { return c.session == session && c.statement == statement; });
    m_cursors.push_back(Cursor{session, statement, token, std::move(result), lastSent, now});
    enforceBounds(session);
}

void QueryCursors::enforceBounds(const QString& session)
{
    const auto leastRecent = [&](auto&& counts) {
        auto oldest = m_cursors.end();
        for (auto it = m_cursors.begin(); it != m_cursors.end(); ++it)
            if (counts(*it) && (oldest == m_cursors.end() || it->used < oldest->used))
                oldest = it;
        return oldest;
    };
    const auto ofSession = [&](const Cursor& c) { return c.session == session; };
    while (std::count_if(m_cursors.begin(), m_cursors.end(), ofSession) > m_limits.perSession)
        m_cursors.erase(leastRecent(ofSession));
    const auto any = [](const Cursor&) { return true; };
    const auto held = [&] {
        std::int64_t values = 0;
        for (const Cursor& c : m_cursors)
            values += c.result->values;
        return values;
    };
    while (int(m_cursors.size()) > m_limits.inAll || held() > m_limits.valuesInAll)
        m_cursors.erase(leastRecent(any));
}

}  // namespace zentra
