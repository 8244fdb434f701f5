/*
 * Slows down repeated failed logins. Failures are counted twice, per name from an address and per
 * address alone, so trying many names from one address still adds up. SecondsToWait only reports
 * the remaining wait; acting on it is up to the caller. One mutex guards the options and both
 * tables; waitOf and forgetStale do not lock it themselves and must be called with it held.
 */
#include "remote/login_services_throttle.h"

#include "comm/request_refusal_log.h"
#include "platform/base/log_sink.h"

#include <algorithm>

namespace zentra {

namespace {

// A name from an address. Names are compared as the login compares them: without regard
// to case.
QString keyOf(const QString& login, const QString& address)
{
    return login.toCaseFolded() + u'\n' + address;
}

// Tables beyond this many entries drop the ones whose wait is long over, so a guesser
// inventing names cannot make them grow without end.
constexpr qsizetype kPruneAbove = 4096;

}  // namespace

QString ShownLoginName(const QString& login)
{
    return ShownRequestText(login, 64);
}

void TLoginThrottle::SetOptions(const TLoginThrottleOptions& options)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_options = options;
}

qint64 TLoginThrottle::waitOf(const Entry& entry, const QDateTime& now) const
{
    const int beyond = entry.failures - m_options.freeFailures;
    if (beyond <= 0)
        return 0;
    // With freeFailures 3, firstWaitSeconds 2 and maxWaitSeconds 60, the fifth failure gives 2 <<
    // 1 = 4 seconds, and one second later 3 remain. Capping the shift at 30 keeps it valid for any
    // failure count.
    const qint64 wait = std::min<qint64>(qint64(m_options.maxWaitSeconds), qint64(m_options.firstWaitSeconds)
                                                                               << std::min(beyond - 1, 30));
    return std::max<qint64>(0, wait - entry.last.secsTo(now));
}

qint64 TLoginThrottle::SecondsToWait(const QString& login, const QString& address) const
{
    const QDateTime now = Clock();
    std::lock_guard<std::mutex> guard(m_lock);
    qint64 wait = 0;
    if (const auto it = m_namesFromAddresses.constFind(keyOf(login, address)); it != m_namesFromAddresses.cend())
        wait = waitOf(*it, now);
    if (const auto it = m_addresses.constFind(address); it != m_addresses.cend())
        wait = std::max(wait, waitOf(*it, now));
    return wait;
}

void TLoginThrottle::forgetStale(QHash<QString, Entry>& entries, const QDateTime& now)
{
    if (entries.size() <= kPruneAbove)
        return;
    // No wait exceeds maxWaitSeconds, so an entry twice that old holds nobody back; dropping it
    // also forgets its failure count.
    const qint64 stale = 2 * qint64(m_options.maxWaitSeconds);
    for (auto it = entries.begin(); it != entries.end();)
        it = it->last.secsTo(now) > stale ? entries.erase(it) : std::next(it);
}

void TLoginThrottle::RecordFailure(const QString& login, const QString& address)
{
    const QDateTime now = Clock();
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto* entries : {&m_namesFromAddresses, &m_addresses}) {
        // Pruned before the look-up, since erasing afterwards could invalidate the reference to
        // the entry.
        forgetStale(*entries, now);
        Entry& entry = (*entries)[entries == &m_addresses ? address : keyOf(login, address)];
        ++entry.failures;
        entry.last = now;
    }
}

void TLoginThrottle::RecordSuccess(const QString& login, const QString& address)
{
    // Other names that failed from this address keep their own counts.
    std::lock_guard<std::mutex> guard(m_lock);
    m_namesFromAddresses.remove(keyOf(login, address));
    m_addresses.remove(address);
}

void TLoginThrottle::LogRefusal(const QString& line)
{
    // What gets logged is the text Admit returns, not `line`; when it returns none, nothing is
    // written.
    if (const std::optional<QString> admitted = RefusalLines.Admit(line))
        LogNotice(*admitted);
}

}  // namespace zentra
