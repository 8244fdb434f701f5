/*
 * Keeps the table of logged-in sessions, keyed by token, under one mutex. Issue adds an entry, a
 * successful Check renews its time of last use, and an entry idle for longer than m_idleSeconds
 * counts as ended even while it is still in the table.
 */
#include "remote/session_tokens.h"

#include <QRandomGenerator>

#include <algorithm>

namespace zentra {

QString TSessionTokens::Issue(const TSessionIdentity& identity)
{
    // Four 32-bit words are 16 bytes, so a token is 32 hex digits.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QString token = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    const QDateTime now = Clock();
    Entry entry{identity, now};
    // The stored identity carries its own token, so what Check returns names the session too.
    entry.identity.token = token;
    std::lock_guard<std::mutex> guard(m_lock);
    // Sessions that ended without a logout lapse here, so the table never grows without end.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->lastUse.secsTo(now) > m_idleSeconds ? m_entries.erase(it) : std::next(it);
    m_entries.insert(token, std::move(entry));
    return token;
}

std::optional<TSessionIdentity> TSessionTokens::Check(const QString& token, const QString& application)
{
    if (token.isEmpty())
        return std::nullopt;
    const QDateTime now = Clock();
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_entries.find(token);
    if (it == m_entries.end())
        return std::nullopt;
    // The limit itself still counts as alive: with 600 idle seconds, a session last used 600
    // seconds ago passes and one at 601 is removed.
    if (it->lastUse.secsTo(now) > m_idleSeconds) {
        m_entries.erase(it);
        return std::nullopt;
    }
    // A token presented for another application is refused without ending the session or renewing
    // it.
    if (it->identity.application.compare(application, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    it->lastUse = now;
    return it->identity;
}

// Only looks: unlike Check, it neither renews the session nor removes a lapsed one.
bool TSessionTokens::Holds(const QString& token) const
{
    if (token.isEmpty())
        return false;
    const QDateTime now = Clock();
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_entries.constFind(token);
    return it != m_entries.cend() && it->lastUse.secsTo(now) <= m_idleSeconds;
}

bool TSessionTokens::UsedWithin(const QString& token, qint64 seconds) const
{
    if (token.isEmpty())
        return false;
    const QDateTime now = Clock();
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_entries.constFind(token);
    // The idle limit caps the question: asked for 3600 seconds with a limit of 600, it tests 600.
    return it != m_entries.cend() && it->lastUse.secsTo(now) <= std::min(seconds, m_idleSeconds);
}

void TSessionTokens::Revoke(const QString& token)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.remove(token);
}

void TSessionTokens::RevokeUser(const QString& application, const QString& userName)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The application matches in any case, the user name only exactly.
        if (it->identity.application.compare(application, Qt::CaseInsensitive) == 0
            && it->identity.userName == userName)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

bool TSessionTokens::HoldsUser(const QString& application, const QString& userName) const
{
    const QDateTime now = Clock();
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry& entry) {
        return entry.identity.application.compare(application, Qt::CaseInsensitive) == 0
               && entry.identity.userName == userName && entry.lastUse.secsTo(now) <= m_idleSeconds;
    });
}

// Includes lapsed sessions that no Issue or Check has removed yet.
int TSessionTokens::Count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_entries.size());
}

}  // namespace zentra
