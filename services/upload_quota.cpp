/*
 * Keeps a day's upload byte counts in memory: Take books bytes before an upload, and GiveBack
 * undoes a booking under the same key and day.
 */
#include "services/upload_quota.h"

namespace zentra {

QString UploadQuotas::keyOf(const QString& application, const QString& user, const QString& kind)
{
    return application.toUpper() + u'\x1f' + user.toUpper() + u'\x1f' + kind.toUpper();
}

bool UploadQuotas::Take(const QString& application, const QString& user, const QString& kind, qint64 bytes,
                        qint64 limit, QDate day)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (day != m_day) {
        m_day = day;
        m_used.clear();
    }
    qint64& used = m_used[keyOf(application, user, kind)];
    // Comparing with what is left avoids an overflowing sum: with limit 100 and 70 used, 30 passes
    // and 31 is refused.
    if (bytes > limit - used)
        return false;
    used += bytes;
    return true;
}

void UploadQuotas::GiveBack(const QString& application, const QString& user, const QString& kind, qint64 bytes,
                            QDate day)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Take has already cleared that day's counts.
    if (day != m_day)
        return;
    qint64& used = m_used[keyOf(application, user, kind)];
    used = std::max<qint64>(0, used - bytes);
}

UploadQuotas& ServerUploadQuotas()
{
    static UploadQuotas quotas;
    return quotas;
}

}  // namespace zentra
